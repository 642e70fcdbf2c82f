// UI component: a button whose state texts come from the button templates, filled with its
// `value` (and `value2` for a check button's checked states); registered as "ui.comp.common.button".
#pragma once

#include "ui/toolkit/ui_button.h"
#include "ui/toolkit/ui_common_text.h"

class ui_common_button_t : public ui_button_t {
public:
    i32 look = 0;
    char value[ui_value_size];
    char value2[ui_value_size];

    ui_common_button_t();
    const evalue_def_t* get_evalue_root() const override;
    void apply_template();
    void handler() override;
};
