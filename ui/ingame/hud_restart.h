// What the HUD's menu asks of the level to play the same hunt again from its start. The level
// controller implements it; the HUD finds it on the entity of the bridge's level-controller
// slot, the one place it is looked up.
#pragma once

class hud_restart_t {
public:
    hud_restart_t(const hud_restart_t&) = delete;
    hud_restart_t& operator=(const hud_restart_t&) = delete;

    // Puts the last hunt's set-up back and starts it; false when there is none to start.
    virtual bool restart_last_mission() = 0;

protected:
    hud_restart_t() = default;
    ~hud_restart_t() = default;   // the level controller is destroyed as the entity it is
};
