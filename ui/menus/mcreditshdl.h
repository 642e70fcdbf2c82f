// Handler of the credits screen ("menu"/"credits" from "/ui/mcredits.esc", layer 2, over the
// running menu scene), registered as "ui.handler.menu.credits": a long text view slides
// continuously at a speed in reference units, standing on whole window pixels, wraps when it has
// run past the screen and starts again from its beginning at every showing. A key or mouse
// release returns to the main menu.
#pragma once

#include <climits>

#include "ui/toolkit/toolkit.h"

constexpr u32 mcredits_text_view = 10;
constexpr f32 mcredits_speed = 50.0f;   // reference units a second

class mcreditshdl_t : public basehdl_t {
public:
    c_item_t* text_item = nullptr;   // counted: view 10's item, held while the window exists
    i32 last_step = INT_MAX;         // the position last applied, in whole window pixels
    f32 travelled = 0.0f;            // the text's exact screen position (its top edge, reference
                                     //   units, downward): what the whole-pixel position rounds

    mcreditshdl_t();

    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_whide() override;

private:
    ui_view_t* text_view() const;
    // Puts the text back above the screen's top edge, where it begins.
    void restart();
};
