// The words an animal's settings are written in: the base factor table that every animal of a
// mission or of a population carries, and the brain's command names as mission scripts spell them.
#pragma once

#include "tolv/types.h"

// One base factor of an animal: the key it has on the animal's record and how a control position
// (a slider step) becomes the stored value.
struct factor_def_t {
    const char* key;  // key of the animal record; null ends a table
    f32 scale;        // stored value of the full range; 0 stores the position itself
    i32 min;          // lowest position
    i32 max;          // highest position
    i32 def;          // position of a key nobody set
};

// The stored value of a position: (position - min) x scale / (max - min), or the position itself
// when the scale is 0.
constexpr f32 factor_value(const factor_def_t& row, i32 position)
{
    if (row.scale == 0.0f || row.max == row.min) return static_cast<f32>(position);
    return static_cast<f32>(position - row.min) * row.scale / static_cast<f32>(row.max - row.min);
}

// The base factors, in their fixed order: seven stimuli (hunter, enemy, prey, mate, partner, rival,
// pain) with a perception, a reaction factor and its fade each, the call's perception alone, then
// the needs. The row index is also the control id in the editor's dialogs (600 + row).
constexpr u32 animal_factor_count = 29;
inline constexpr factor_def_t animal_factor_table[animal_factor_count + 1] = {
    {"fact_hunter_perception", 1.0f, 0, 100, 50},
    {"fact_hunter", 2.0f, 0, 200, 160},
    {"fade_hunter", 2.0f, 0, 200, 0},   // the hunter's fright does not fade by itself
    {"fact_enemy_perception", 1.0f, 0, 100, 50},
    {"fact_enemy", 2.0f, 0, 200, 160},
    {"fade_enemy", 2.0f, 0, 200, 60},
    {"fact_prey_perception", 1.0f, 0, 100, 50},
    {"fact_prey", 2.0f, 0, 200, 160},
    {"fade_prey", 2.0f, 0, 200, 60},
    {"fact_mate_perception", 1.0f, 0, 100, 50},
    {"fact_mate", 2.0f, 0, 200, 160},
    {"fade_mate", 2.0f, 0, 200, 60},
    {"fact_partner_perception", 1.0f, 0, 100, 50},
    {"fact_partner", 2.0f, 0, 200, 160},
    {"fade_partner", 2.0f, 0, 200, 60},
    {"fact_rival_perception", 1.0f, 0, 100, 50},
    {"fact_rival", 2.0f, 0, 200, 160},
    {"fade_rival", 2.0f, 0, 200, 60},
    {"fact_pain_perception", 1.0f, 0, 100, 50},
    {"fact_pain", 2.0f, 0, 200, 160},
    {"fade_pain", 2.0f, 0, 200, 60},
    {"fact_call_perception", 1.0f, 0, 100, 50},
    {"val_hunger", 1.0f, 0, 100, 20},
    {"val_thirst", 1.0f, 0, 100, 10},
    {"val_tiredness", 1.0f, 0, 100, 10},
    {"val_sex", 1.0f, 0, 100, 15},
    {"val_aggression", 1.0f, 0, 100, 0},
    {"val_stress", 1.0f, 0, 100, 85},
    {"val_attack_probability", 1.0f, 0, 100, 85},   // a species' presets name their own
    {nullptr, 0.0f, 0, 0, 0},
};

// The brain's commands, by code; the names hold blanks ("pursue animal") and are stored as they
// stand. "undefined" follows the commands: what a script shows for an action it does not know.
constexpr i32 ai_cmd_count = 19;
constexpr i32 ai_cmd_undefined = 19;
inline constexpr const char* ai_command_names[ai_cmd_count + 1] = {
    "move", "wander", "feed", "appetite", "pursue animal", "drink", "rest", "hide", "sex", "scrape",
    "search mate", "flee from hunter", "flee", "attack hunter", "fight animal", "fight tree", "serious injury",
    "play behavior", "restart script", "undefined",
};
