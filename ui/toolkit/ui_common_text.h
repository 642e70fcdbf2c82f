// UI component: a text whose look comes from the text templates and whose `value` fills the
// template's placeholders; registered as "ui.comp.common.text". The hint line is one.
#pragma once

#include "ui/toolkit/ui_text.h"

constexpr u32 ui_value_size = 1024;
constexpr u32 ui_mark_look = 0x100;
constexpr u32 ui_mark_value = 0x200;

class ui_common_text_t : public ui_text_t {
public:
    i32 look = 0;                  // template index
    char value[ui_value_size];     // parts apart by "|"

    bool instanced = false;        // counted in the template set

    ui_common_text_t();
    const evalue_def_t* get_evalue_root() const override;
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    void apply_template();
    void handler() override;
    void get_bounds(ui_rect_t* out) override;
};
