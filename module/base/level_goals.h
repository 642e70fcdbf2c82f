// The level's bonus table: the mission keys of the bonuses, their icons and labels, and where
// mission files live. The level controller scores by the table, every screen that summarises a
// mission lists by it and the editor writes the files the missions screen lists, so it stands in
// the ground where all of them reach it.
#pragma once

#include "tolv/types.h"

constexpr i32 level_goal_row_count = 11;       // rows of the bonus table

// Where the mission files live, and the bytes of a mission file's path, terminator included
// ("/missions/<name>.def"): the editor refuses a name whose path would not fit, the missions
// screen skips such a file.
constexpr const char* mission_folder = "/missions";
constexpr u32 mission_path_size = 64;

// Rows of the bonus table, in table order.
enum level_goal_row_t : i32 {
    goal_row_sniper,
    goal_row_stealth,
    goal_row_sharpshooter,
    goal_row_timelimit,
    goal_row_vitalhit,
    goal_row_vitalhead,
    goal_row_vitalheart,
    goal_row_vitallungs,
    goal_row_vitalspine,
    goal_row_tagged_animal,
    goal_row_checkpoint,
};

// Rows 0 to 8 are switched by the mission ("bonus_<key>" and "bonus_<key>_param"); the last two
// stand for the tagged animals and the checkpoints and have the key "-".
constexpr i32 level_mission_bonus_rows = goal_row_vitalspine + 1;

// A row of the bonus table: the mission key ("bonus_<key>", "-" for the rows the mission does
// not switch), its icon and its label.
struct level_goal_def_t {
    const char* key;
    const char* icon;     // material path
    const char* label;    // localisation key
};
extern const level_goal_def_t level_goal_table[level_goal_row_count];
