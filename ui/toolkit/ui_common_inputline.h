// UI component: an input line whose style and cursor come from the input templates
// ("/defs/ui/inp.def"); registered as "ui.comp.common.inputline".
#pragma once

#include "ui/toolkit/ui_common_base.h"
#include "ui/toolkit/ui_inputline.h"

// Its template applies again only when the look changes: it takes no `value`.
class ui_common_inputline_t
    : public ui_common_base_t<ui_common_inputline_t, ui_inputline_t, ui_templates_inputline, ui_mark_look> {
public:
    static const evalue_def_t* values_chain();
    void init_template();
    void apply_template();
};
