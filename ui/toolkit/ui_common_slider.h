// UI component: a slider whose knob and track come from the slider templates
// ("/defs/ui/sld.def"), the "_vert" or "_horiz" keys by its shape; registered as
// "ui.comp.common.slider".
#pragma once

#include "ui/toolkit/ui_common_base.h"
#include "ui/toolkit/ui_slider.h"

class ui_common_slider_t : public ui_common_base_t<ui_common_slider_t, ui_slider_t, ui_templates_slider> {
public:
    char value[ui_value_size] = "";   // parts apart by "|"

    static const evalue_def_t* values_chain();
    void apply_template();
    void changed(u32 bits) override;
};
