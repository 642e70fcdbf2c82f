// UI component: a material drawn as a quad turned about a pivot by an angle derived from a
// value (a pointer or gauge); registered as "ui.comp.arrow".
#pragma once

#include "tolv/ui_view.h"
#include "ui/toolkit/ui_border.h"

constexpr u32 ui_mark_arrow_material = 0x4;

class ui_arrow_t : public ui_view_t {
public:
    f32 min = -90.0f;              // angle at value 0, degrees
    f32 max = 90.0f;               // angle at value range
    f32 value = 0.0f;              // 0 to range
    f32 range = 100.0f;
    char material[ui_path_size];   // material path; empty draws nothing
    bool material_known = false;   // the material's size is known
    i32 material_w = 0;            // texels
    i32 material_h = 0;
    i32 xref_pos = 0;              // the pivot inside the material, texels from its top-left
    i32 yref_pos = 0;
    u32 color = 0xFFFFFFFFu;       // vertex colour

    ui_arrow_t();
    const evalue_def_t* get_evalue_root() const override;
    const char* get_default_name() const override { return "arrow"; }

    // The turn now: -((value / range) x (max - min) + min), degrees counter-clockwise.
    f32 angle() const;
    // Each stores clamped (angles to 0..360, the value to 0..range) and returns the old value.
    virtual f32 set_min(f32 v);
    virtual f32 set_max(f32 v);
    virtual f32 set_value(f32 v);
    virtual f32 set_range(f32 v);
    virtual void set_color(u32 c);
    virtual void material_changed(u32 bits);

    i32 init(i32 stage) override;
    void handler() override;
    void draw_view(ui_draw_list_t* list) override;
};
