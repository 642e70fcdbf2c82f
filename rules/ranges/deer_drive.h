// The deer drive mini game, registered as "mini_games.deer_drive": each wave drives three to five
// deer along their courses; a buck scores its abnormal tines, a doe costs 50 points, and a wave ends
// when its count is done, sending more deer while it is not.
#pragma once

#include "rules/ranges/course_game.h"

// Deer of a wave: the least, and how many more may be drawn on top of it (below this).
constexpr u32 deer_drive_least = 3;
constexpr u32 deer_drive_extra = 3;

class deer_drive_t : public course_game_t {
public:
    deer_drive_t();

    const char* get_default_name() const override { return "deer_drive"; }
    // A doe that leaves its course counts off; a buck that escapes must be driven again.
    void on_target_removed(c_item_t* target) override;
    // A hit worth p scores p; a doe's -50 costs time too.
    void on_minigame_hit(c_item_t* target, f32 points, f32 distance, const vec3* position) override;

    // Out of the idle state or a pause: a new wave of three to five deer.
    void leave_state() override;
};
