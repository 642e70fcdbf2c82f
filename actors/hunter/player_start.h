// A spawn marker of the hunter ("player_start"): a point with a heading that a level or mission
// places. At its init it joins the bridge's list of player starts, where the level controller
// finds it, and sleeps for the rest of the level; the editor can drop it onto the ground.
#pragma once

#include "module/base/object_e.h"

constexpr f32 player_start_drop_reach = 50000.0f;   // world units searched above and below
constexpr u32 player_start_rotation_flags = 0x40;   // editor flag of the heading value

class player_start_t : public object_e {
public:
    bool drop_to_ground = false;   // exposed; every change of it drops the marker once

    // Exposed values, newest first: "drop_to_ground", "rotation" (the angles), then object_e's.
    static const evalue_def_t defs[];
    // The single init stage -10.
    static const entity_stages_t init_stages;

    // Unturned and off the world's draw list.
    player_start_t();

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "player_start"; }
    // Stage -10: registers with the bridge (which keeps a reference) and goes to sleep.
    i32 init(i32 stage) override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // "drop_to_ground": traces straight down through the marker and moves it to the ground when
    // the trace hits; true for that value whether or not it hit, false for every other.
    bool edit_val_changed(const char* value_name, i32 index, const char* old_text, const char* new_text,
                          edit_trace_fn trace, edit_move_fn move) override;
};
