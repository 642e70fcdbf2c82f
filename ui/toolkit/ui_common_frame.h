// UI component: a border frame whose images, colour and text come from the frame templates
// ("/defs/ui/frm.def"), the text filled with its `value`; registered as "ui.comp.common.frame".
#pragma once

#include "ui/toolkit/ui_border.h"
#include "ui/toolkit/ui_common_text.h"

class ui_common_frame_t : public ui_border_t {
public:
    i32 look = 0;                  // template index
    char value[ui_value_size];     // parts apart by "|"
    bool instanced = false;        // counted in the template set

    ui_common_frame_t();
    const evalue_def_t* get_evalue_root() const override;
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    void apply_template();
    void handler() override;
};
