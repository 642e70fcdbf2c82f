// UI component: a list whose item buttons are common buttons with the list's `look`; registered
// as "ui.comp.common.list".
#pragma once

#include "ui/toolkit/ui_list.h"

class ui_common_list_t : public ui_list_t {
public:
    i32 look = 0;                  // template index in the button templates
    bool instanced = false;        // counted in the template set

    ui_common_list_t();
    const evalue_def_t* get_evalue_root() const override;
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    c_item_t* spawn_item_button() override;
    void style_item_button(ui_button_t* button, const char* text) override;
    void handler() override;
};
