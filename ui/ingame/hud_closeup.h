// What the HUD asks of a level's shooting range when it draws: the range's own overlay, drawn
// into the UI's render context under the HUD's views. The test range implements it; the HUD
// finds it on the entity of the bridge's test-range slot, the one place it is looked up.
#pragma once

class hud_closeup_t {
public:
    hud_closeup_t(const hud_closeup_t&) = delete;
    hud_closeup_t& operator=(const hud_closeup_t&) = delete;

    // Draws the close-up of the HUD's target window into the UI render context (a
    // ui_context_t, borrowed for the call).
    virtual void draw_closeup(void* context) = 0;

protected:
    hud_closeup_t() = default;
    ~hud_closeup_t() = default;   // the range is destroyed as the entity it is
};
