// Handler of the teaser, the closing page ("menu"/"teaser" from "/ui/mteaser.esc"), registered
// as "ui.handler.menu.teaser": once it has been shown for five seconds a key or mouse press
// quits the game; a press before then is remembered and quits as soon as they are over.
#pragma once

#include "ui/toolkit/toolkit.h"

constexpr f32 mteaser_time = 5.0f;   // s the page stands before a press quits

class mteaserhdl_t : public basehdl_t {
public:
    f32 time_left = mteaser_time;   // s until a press may quit
    u8 quit_requested = 0;          // a key or mouse button went down
    u8 quitting = 0;                // "quit" was queued: it is queued once

    mteaserhdl_t();

    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
};
