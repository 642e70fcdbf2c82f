// UI component: a slider whose knob and track come from the slider templates
// ("/defs/ui/sld.def"), the "_vert" or "_horiz" keys by its shape; registered as
// "ui.comp.common.slider".
#pragma once

#include "ui/toolkit/ui_common_text.h"
#include "ui/toolkit/ui_slider.h"

class ui_common_slider_t : public ui_slider_t {
public:
    i32 look = 0;                  // template index
    char value[ui_value_size];     // parts apart by "|"
    bool instanced = false;        // counted in the template set

    ui_common_slider_t();
    const evalue_def_t* get_evalue_root() const override;
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    void apply_template();
    void handler() override;
    void changed(u32 bits) override;
};
