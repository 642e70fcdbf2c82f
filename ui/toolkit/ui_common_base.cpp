/*
 * Fills the `look` record: an integer, default 0, handled through ui_look_ops.
 */
#include "ui/toolkit/ui_common_base.h"

evalue_def_t ui_common_look_value(evalue_field_fn field, ui_template_set_t& (*set)(), const evalue_def_t* next)
{
    return {"look", "0", ev_int, 0, sizeof(i32), field, ui_look_ops(set), nullptr, next};
}
