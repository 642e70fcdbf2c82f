// UI component: a button whose state texts come from the button templates ("/defs/ui/btn.def"),
// filled with its `value` (and `value2` for a check button's checked states); registered as
// "ui.comp.common.button".
#pragma once

#include "ui/toolkit/ui_button.h"
#include "ui/toolkit/ui_common_text.h"

class ui_common_button_t : public ui_button_t {
public:
    i32 look = 0;                  // template index
    char value[ui_value_size];     // parts apart by "|"
    char value2[ui_value_size];
    bool instanced = false;        // counted in the template set

    ui_common_button_t();
    const evalue_def_t* get_evalue_root() const override;
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    void apply_template();
    void handler() override;
    void changed(u32 bits) override;
};
