// UI component: a drop-down whose drop button is a common button with the drop-down's `look`;
// registered as "ui.comp.common.dropdown".
#pragma once

#include "ui/toolkit/ui_dropdown.h"

class ui_common_dropdown_t : public ui_dropdown_t {
public:
    i32 look = 0;                  // template index in the button templates
    bool instanced = false;        // counted in the template set

    ui_common_dropdown_t();
    const evalue_def_t* get_evalue_root() const override;
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    c_item_t* make_button() override;
    void set_button_text(ui_button_t* target, const char* text) override;
    void handler() override;
};
