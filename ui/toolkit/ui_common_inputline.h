// UI component: an input line whose style and cursor come from the input templates
// ("/defs/ui/inp.def"); registered as "ui.comp.common.inputline".
#pragma once

#include "ui/toolkit/ui_inputline.h"

class ui_common_inputline_t : public ui_inputline_t {
public:
    i32 look = 0;                  // template index
    bool instanced = false;        // counted in the template set

    ui_common_inputline_t();
    const evalue_def_t* get_evalue_root() const override;
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    void apply_template();
    void handler() override;
};
