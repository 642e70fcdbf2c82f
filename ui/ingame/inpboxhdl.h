// Handler of the input box window; registered as "ui.handler.generic.inputbox". The box's answer
// and text are kept by the module's box state (game_inputbox and its poll): the handler fills the
// box, holds the input line to its filter, reports the button pressed with the line's text and
// hands the pointer back when the box goes.
#pragma once

#include "ui/toolkit/toolkit.h"

constexpr u32 inpbox_ok_view = 1;
constexpr u32 inpbox_cancel_view = 2;
constexpr u32 inpbox_caption_view = 10;
constexpr u32 inpbox_line_view = 11;       // a ui_inputline_t

// What the input line accepts.
constexpr u32 inpbox_filter_name = 2;      // letters, digits and "_"
constexpr u32 inpbox_filter_digits = 3;    // the digits 0 to 9; any other mode: any text

class inpboxhdl_t : public basehdl_t {
public:
    i32 saved_pointer = -1;        // the pointer shown before the box opened
    u8 freeze = 0;                 // the world is frozen while the box is shown
    u32 filter = 0;                // inpbox_filter_name, inpbox_filter_digits, else any text

    inpboxhdl_t();
    // Fills a freshly inserted box: the caption into view 10, the initial text (null shows as
    // empty) into the input line with the cursor at its start, the freeze flag and the filter.
    void setup(const char* caption, const char* text, u8 freeze_world, u32 filter_mode);
    // Whether the filter lets the whole text stand.
    bool accepts(const char* text) const;

    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;

private:
    ui_view_t* find(u32 view_id) const;
    const char* line_text() const;
};

// The opener's hook: sets up the input box handler of a window item; false when the window holds
// no input box handler.
bool inpboxhdl_setup_window(c_item_t* window, const char* caption, const char* text, u8 freeze, u32 filter);
