// The records every part of the UI shares: rectangles in reference coordinates, input events,
// the parameter records of UI actions, the action codes and the view kind bits.
#pragma once

#include "tolv/types.h"

// Reference screen the layouts are written for; y grows upward, so a rectangle's top is above
// its bottom.
constexpr f32 ui_ref_width = 1024.0f;
constexpr f32 ui_ref_height = 768.0f;

// Two conventions meet in the UI. Rectangles (layouts, views, hit tests, PML, the draw list)
// have y growing upward from the bottom of the reference screen. Screen positions, which the
// screens place views by (ui_view_t::move_to, ui_view_t::position, ui_view_t::screen_rect), are
// the left edge and the top edge with y growing downward from the top of the reference screen.
// This is the one conversion between the two (it is its own inverse); only the view's position
// operations call it.
constexpr f32 ui_screen_y(f32 y)
{
    return ui_ref_height - y;
}

struct ui_rect_t {
    f32 left = 0.0f;
    f32 right = 0.0f;
    f32 top = 0.0f;
    f32 bottom = 0.0f;

    f32 width() const { return right > left ? right - left : left - right; }
    f32 height() const { return top > bottom ? top - bottom : bottom - top; }
    // Edges included.
    bool contains(f32 x, f32 y) const { return left <= x && x <= right && bottom <= y && y <= top; }
    void offset(f32 dx, f32 dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
};

// Action codes a view reports upward to its window's handler.
constexpr i32 ui_act_enter = 0;
constexpr i32 ui_act_leave = 1;
constexpr i32 ui_act_activate = 2;
constexpr i32 ui_act_validate = 3;
constexpr i32 ui_act_text_changed = 4;
constexpr i32 ui_act_drag_start = 5;
constexpr i32 ui_act_drag_end = 6;
constexpr i32 ui_act_key_down = 7;
constexpr i32 ui_act_key_up = 8;
constexpr i32 ui_act_joy_button = 10;   // a joystick button went down (param: joy)
constexpr i32 ui_act_mouse_down = 12;
constexpr i32 ui_act_mouse_up = 13;
constexpr i32 ui_act_click = 14;
constexpr i32 ui_act_mouse_move = 15;
constexpr i32 ui_act_cancel_press = 17;
constexpr i32 ui_act_scroll_back = 18;
constexpr i32 ui_act_scroll_forward = 19;
constexpr i32 ui_act_item_enter = 20;
constexpr i32 ui_act_item_leave = 21;
constexpr i32 ui_act_item_selected = 22;
constexpr i32 ui_act_item_deselected = 23;
constexpr i32 ui_act_item_click = 24;

// Kind bits of ui_view_t::kind.
constexpr u32 ui_kind_button = 0x2;
constexpr u32 ui_kind_border = 0x4;
constexpr u32 ui_kind_text = 0x8;
constexpr u32 ui_kind_slider = 0x10;
constexpr u32 ui_kind_logview = 0x20;
constexpr u32 ui_kind_list = 0x100;
constexpr u32 ui_kind_dropdown = 0x200;
constexpr u32 ui_kind_window = 0x400;
constexpr u32 ui_kind_historyline = 0x800;
constexpr u32 ui_kind_inputline = 0x1000;
constexpr u32 ui_kind_portal = 0x2000;
constexpr u32 ui_kind_group = 0x10000;   // the engine's own: the view holds children

// Mouse button bits.
constexpr u8 ui_mouse_first = 0x1;                 // the left button (MOUSE1)
constexpr u8 ui_mouse_third = 0x2;                 // the middle button (MOUSE3)
constexpr u8 ui_mouse_second = 0x4;                // the right button (MOUSE2)
constexpr u8 ui_mouse_drag = ui_mouse_second;      // the button that drags and steps choices back

// Input event types.
constexpr u32 ui_ev_none = 0;
constexpr u32 ui_ev_key_down = 1;
constexpr u32 ui_ev_key_up = 2;
constexpr u32 ui_ev_mouse_down = 3;
constexpr u32 ui_ev_mouse_up = 4;
constexpr u32 ui_ev_mouse_move = 5;
constexpr u32 ui_ev_joy_down = 6;
constexpr u32 ui_ev_joy_up = 7;

// Modifier bits of ui_event_t::modifiers.
constexpr u8 ui_mod_shift = 0x3;
constexpr u8 ui_mod_control = 0x30;

// Key codes (DirectInput scan-code numbering) the UI itself reads.
constexpr u16 ui_key_escape = 1;
constexpr u16 ui_key_backspace = 14;
constexpr u16 ui_key_tab = 15;
constexpr u16 ui_key_enter = 28;
constexpr u16 ui_key_c = 46;
constexpr u16 ui_key_v = 47;
constexpr u16 ui_key_space = 57;
constexpr u16 ui_key_pad_delete = 83;
constexpr u16 ui_key_pad_enter = 156;
constexpr u16 ui_key_home = 199;
constexpr u16 ui_key_up = 200;
constexpr u16 ui_key_page_up = 201;
constexpr u16 ui_key_left = 203;
constexpr u16 ui_key_right = 205;
constexpr u16 ui_key_end = 207;
constexpr u16 ui_key_down = 208;
constexpr u16 ui_key_page_down = 209;
constexpr u16 ui_key_insert = 210;
constexpr u16 ui_key_delete = 211;

// One input event as the window system hands it to views; type 0 marks it used.
struct ui_event_t {
    u32 type = ui_ev_none;   // ui_ev_*
    f32 x = 0.0f;            // pointer, reference coordinates
    f32 y = 0.0f;
    u16 key = 0;             // scan code of key events
    u8 modifiers = 0;        // ui_mod_* bits
    u8 buttons = 0;          // ui_mouse_* bits: the button that changed (down, up) or held (move)
    u32 character = 0;       // the character a key press types; 0 for none
    u32 repeat = 0;          // non-zero for a key the keyboard repeats
    u32 joy_buttons = 0;     // joystick events: the button that changed, bit n for button n
};

// Bits the control callback answers for an event.
constexpr u32 ui_ctrl_activate_down = 0x1;
constexpr u32 ui_ctrl_activate_up = 0x2;
constexpr u32 ui_ctrl_left = 0x4;
constexpr u32 ui_ctrl_right = 0x8;
constexpr u32 ui_ctrl_up = 0x10;
constexpr u32 ui_ctrl_down = 0x20;
constexpr u32 ui_ctrl_cancel = 0x100;

// Parameter records of the actions (ui_act_param_t, read in the layout the code names).
struct ui_mouse_param_t {
    u8 buttons;     // ui_mouse_* bits
    u32 reserved;   // not read
    f32 x, y;       // pointer, reference coordinates
    i32 index;      // list item index a list writes before passing a mouse action on
};
struct ui_key_param_t {
    u16 key;        // scan code
    u8 modifiers;
    u32 character;
};
struct ui_item_param_t {
    const char* pml;    // the item's mark-up; valid during the call only
    const char* text;   // the item's text; valid during the call only
    u32 data;           // the item's user word
    i32 index;          // the item's index in its list
};
struct ui_joy_param_t {
    u32 buttons;        // bit n: joystick button n went down
};
struct ui_text_param_t {
    const char* text;   // the proposed or new text; valid during the call only
    bool accept;        // cleared by a handler that refuses the text
};
union ui_act_param_t {
    u8 checked;               // button: the new checked state
    i32 value;                // slider: its integer value
    ui_mouse_param_t mouse;
    ui_key_param_t key;
    ui_item_param_t item;
    ui_text_param_t text;
    ui_joy_param_t joy;
};
