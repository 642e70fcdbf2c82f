// Handler of the message box window; registered as "ui.handler.generic.messagebox". The box's
// answer is kept by the module's box state (game_messagebox and its poll): the handler lays the
// box out, reports the button pressed and hands the pointer back when the box goes.
#pragma once

#include "ui/toolkit/toolkit.h"

constexpr u32 msgbox_first_view = 1;     // OK or Yes
constexpr u32 msgbox_second_view = 2;    // Cancel or No
constexpr u32 msgbox_single_view = 3;    // the single button; keeps the layout's label
constexpr u32 msgbox_caption_view = 10;
constexpr u32 msgbox_text_view = 11;

class msgboxhdl_t : public basehdl_t {
public:
    i32 saved_pointer = -1;        // the pointer shown before the box opened
    u8 freeze = 0;                 // the world is frozen while the box is shown
    u8 remove_on_hide = 0;         // the single-button set: the window goes when it is hidden
    ui_rect_t saved_single;        // view 3's screen rectangle (ui_view_t::screen_rect) when the window was made
    ui_rect_t saved_second;        // view 2's screen rectangle when the window was made

    msgboxhdl_t();
    // Fills a freshly inserted box: the caption into view 10 and the text into view 11 (null
    // shows as empty), the buttons by the set's bits (2 a single button, else 1 OK and Cancel,
    // else 4 Yes and No, else as the layout has them).
    void setup(const char* caption, const char* text, i32 buttons, u8 freeze_world);

    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wshow() override;
    void on_whide() override;

private:
    void set_view_text(u32 view_id, const char* text);
    void place_button(u32 view_id, const ui_rect_t& slot, const char* label);
};

// The opener's hook: sets up the message box handler of a window item; false when the window
// holds no message box handler.
bool msgboxhdl_setup_window(c_item_t* window, const char* caption, const char* text, i32 buttons, u8 freeze);
