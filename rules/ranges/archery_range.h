// The archery range mini game, registered as "mini_games.archery_range": one archery target shows
// itself again and again; two finished showings with a hit make a wave, and every level-up cuts
// the time the target stands still by a second, down to five.
#pragma once

#include "rules/ranges/mini_game.h"

class archery_target_t;

// Time per showing the level-ups give the target: 12 s less one per level, never below 5 s.
constexpr f32 archery_showing_base = 12.0f;   // s
constexpr f32 archery_showing_least = 5.0f;   // s
// Showings with a hit that end a wave.
constexpr u32 archery_wave_showings = 2;

class archery_range_t : public mini_game_t {
public:
    u32 finished_count = 0;   // showings with a hit that ended in the current wave

    archery_range_t();

    const char* get_default_name() const override { return "archery_range"; }

    // Counts a finished showing.
    void on_target_finished(c_item_t* target) override;
    // A ring worth p scores p and buys time: nothing below 25, a unit from 25, two from 50, three
    // from 100.
    void on_minigame_hit(c_item_t* target, f32 points, f32 distance, const vec3* position) override;
    // The first registered target's close-up window; nothing without a target.
    void draw_closeup(void* context) override;

    void enter_state() override;
    void update_state() override;
    void leave_state() override;

    // Time units of a hit worth points.
    static i32 time_units(i32 points);
};
