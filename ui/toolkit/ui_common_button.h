// UI component: a button whose state texts come from the button templates ("/defs/ui/btn.def"),
// filled with its `value` (and `value2` for a check button's checked states); registered as
// "ui.comp.common.button".
#pragma once

#include "ui/toolkit/ui_button.h"
#include "ui/toolkit/ui_common_base.h"

class ui_common_button_t : public ui_common_base_t<ui_common_button_t, ui_button_t, ui_templates_button> {
public:
    char value[ui_value_size] = "";    // parts apart by "|"
    char value2[ui_value_size] = "";

    static const evalue_def_t* values_chain();
    void apply_template();
    void changed(u32 bits) override;
};
