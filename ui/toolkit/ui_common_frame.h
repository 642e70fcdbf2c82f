// UI component: a border frame whose images, colour and text come from the frame templates
// ("/defs/ui/frm.def"), the text filled with its `value`; registered as "ui.comp.common.frame".
#pragma once

#include "ui/toolkit/ui_border.h"
#include "ui/toolkit/ui_common_base.h"

class ui_common_frame_t : public ui_common_base_t<ui_common_frame_t, ui_border_t, ui_templates_frame> {
public:
    char value[ui_value_size] = "";   // parts apart by "|"

    static const evalue_def_t* values_chain();
    void apply_template();
};
