// UI component: a text whose look comes from the text templates and whose `value` fills the
// template's placeholders; registered as "ui.comp.common.text". The hint line is one.
#pragma once

#include "ui/toolkit/ui_common_base.h"
#include "ui/toolkit/ui_text.h"

class ui_common_text_t : public ui_common_base_t<ui_common_text_t, ui_text_t, ui_templates_text> {
public:
    char value[ui_value_size] = "";   // parts apart by "|"

    static const evalue_def_t* values_chain();
    void apply_template();
    void get_bounds(ui_rect_t* out) override;
};
