// UI component: a block of mark-up text rendered into its own buffer inside its rectangle;
// registered as "ui.comp.text". The base of labels, the hint line and the tooltip.
#pragma once

#include "tolv/pml.h"
#include "tolv/ui_view.h"

class ui_draw_list_t;

constexpr u32 ui_text_size = 2048;   // mark-up of a text view, terminator included
constexpr u32 ui_mark_text = 0x1;

// The first record of the text's exposed values, for derived classes' chains.
const evalue_def_t* ui_text_values();

class ui_text_t : public ui_view_t {
public:
    pml_buffer_t buffer;         // the rendered mark-up
    bool was_shown = false;      // visible at the last frame
    char text[ui_text_size];     // exposed "text": the mark-up
    bool built = false;          // buffer matches text and rectangle
    u32 renders = 0;             // renderings so far (tests count them)

    ui_text_t();
    const evalue_def_t* get_evalue_root() const override;
    const char* get_default_name() const override { return "text"; }

    // Renders when the text or rectangle changed; true when it rendered.
    bool build();
    // Builds, then the bounds of the rendered mark-up.
    virtual void get_bounds(ui_rect_t* out);
    void handler() override;
    void changed(u32 bits) override;
    void notify(i32 code) override;
    void offset(f32 dx, f32 dy, u32 flags) override;
    bool deposits() const override { return true; }
    void draw_view(ui_draw_list_t* list) override;
};
