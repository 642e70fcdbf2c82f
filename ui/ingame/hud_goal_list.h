// What the HUD asks of the level when its prompt shows the goal list: the rows of the goal
// slots, written into the HUD's list view. The level controller implements it; the HUD finds it
// on the entity of the bridge's level-controller slot, the one place it is looked up.
#pragma once

class ui_list_t;

class hud_goal_list_t {
public:
    hud_goal_list_t(const hud_goal_list_t&) = delete;
    hud_goal_list_t& operator=(const hud_goal_list_t&) = delete;

    // Clears the list and writes one row per goal slot in use, open slots first.
    virtual void fill_goal_list(ui_list_t* list) const = 0;

protected:
    hud_goal_list_t() = default;
    ~hud_goal_list_t() = default;   // the level controller is destroyed as the entity it is
};
