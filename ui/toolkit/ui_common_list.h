// UI component: a list whose item buttons are common buttons with the list's `look`; registered
// as "ui.comp.common.list".
#pragma once

#include "ui/toolkit/ui_common_base.h"
#include "ui/toolkit/ui_list.h"

class ui_common_list_t : public ui_common_base_t<ui_common_list_t, ui_list_t, ui_templates_list> {
public:
    static const evalue_def_t* values_chain();
    c_item_t* spawn_item_button() override;
    void style_item_button(ui_button_t* button, const char* text) override;
    // Empties the button's value, which its look draws from.
    void blank_item_button(ui_button_t* button) override;
    void handler() override;
};
