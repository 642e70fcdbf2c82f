// UI component: a group that hosts a whole child window, loaded from a layout file, inside its
// own area, scrolled by up to two sliders elsewhere in the same window; registered as
// "ui.comp.portal". Events, drawing and the per-frame handler pass to the child window.
#pragma once

#include "tolv/ui_view.h"
#include "ui/toolkit/ui_border.h"

constexpr u32 ui_mark_portal_child = 0x4;
constexpr i32 ui_portal_layer = 128;

class ui_portal_t : public ui_group_t {
public:
    bool fitting = false;
    c_item_t* child_window = nullptr;   // counted: the spawned child window, or null
    f32 scroll_x = 0.0f;                // the child's left edge from the portal's left edge
    f32 scroll_y = 0.0f;                // the child's bottom edge from the portal's bottom edge
    u32 layout_request = 0;             // 0 none, 1 lay out, 2 lay out and show the child
    char child[ui_path_size];           // layout file of the child window
    i32 hslider_id = -1;                // view id of the horizontal slider; -1 none
    i32 vslider_id = -1;
    i32 hslider_seen = 0;               // the sliders' values the portal scrolled to last
    i32 vslider_seen = 0;

    ui_portal_t();
    ~ui_portal_t() override;
    const evalue_def_t* get_evalue_root() const override;
    const char* get_default_name() const override { return "portal"; }

    ui_window_t* get_child() const;
    void request_layout();
    void spawn_child();
    void show_child(bool on);
    void scroll_to(f32 x, f32 y);
    void lay_out();

    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    void handler() override;
    bool handle_event(ui_event_t* event) override;
    bool action(ui_view_t* source, i32 code, ui_act_param_t* param) override;
    void changed(u32 bits) override;
    void draw_view(ui_draw_list_t* list) override;

private:
    void remove_child();
    void follow_sliders();
};
