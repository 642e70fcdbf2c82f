// UI component: a drop-down whose drop button is a common button with the drop-down's `look`;
// registered as "ui.comp.common.dropdown".
#pragma once

#include "ui/toolkit/ui_common_base.h"
#include "ui/toolkit/ui_dropdown.h"

class ui_common_dropdown_t : public ui_common_base_t<ui_common_dropdown_t, ui_dropdown_t, ui_templates_dropdown> {
public:
    static const evalue_def_t* values_chain();
    c_item_t* make_button() override;
    void set_button_text(ui_button_t* target, const char* text) override;
    void handler() override;
};
