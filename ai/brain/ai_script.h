// The mission script of an animal: a numbered list of commands that the animal carries out in
// order instead of choosing from its drives, each with conditions that end it and factors that
// retune its perception while it runs, and exit conditions and factors of the whole script.
#pragma once

#include "tolv/types.h"

class ai_animal_t;
class ai_brain_t;
class def_obj_t;
struct ai_command_t;
struct c_item_t;

// Bits of the script flags.
constexpr u8 ai_script_running = 0x1;     // the script runs
constexpr u8 ai_script_alerted = 0x2;     // an alert reaction happened; cleared only by reset()
constexpr u8 ai_script_hit = 0x4;         // the animal was hit
// Bit of the second flag word.
constexpr u8 ai_script_pending = 0x1;     // the current command has not been started yet

constexpr u32 ai_script_max_number = 20;  // highest command number of a "cmd" entry
constexpr u32 ai_script_empty = 19;       // code of an empty slot, skipped
constexpr f32 ai_script_unset_real = 3.37e38f;
constexpr i32 ai_script_unset_int = 0x7fffffff;
constexpr i32 ai_script_unset_navigation = 22;
constexpr u32 ai_script_condition_count = 12;
constexpr u32 ai_script_factor_count = 23;

// Conditions that end a command or the script: met when any set one is met. Positions 0-6 are
// the drives (food, drink, rest, fight, sex, flee as "val_danger", mate), 7 "navigation", 8
// "time", 9 "total_time", 10 "hit", 11 "alert".
struct ai_script_conditions_t {
    f32 drives[7] = {ai_script_unset_real, ai_script_unset_real, ai_script_unset_real, ai_script_unset_real,
                     ai_script_unset_real, ai_script_unset_real, ai_script_unset_real};
    i32 navigation = ai_script_unset_navigation;   // movement state at least this
    f32 time = ai_script_unset_real;               // s since the command started
    f32 total_time = ai_script_unset_real;         // s since the script started
    i32 hit = ai_script_unset_int;                 // 1: met once the hit bit is set
    i32 alert = ai_script_unset_int;               // 1: met once the alert bit is set
};

// Factors applied when a command starts or the script ends: 7 fades and 7 facts (x 0.1),
// 8 perception factors (x 2), then "status_stress"; unset keeps the brain's value.
struct ai_script_factors_t {
    f32 values[ai_script_factor_count] = {
        ai_script_unset_real, ai_script_unset_real, ai_script_unset_real, ai_script_unset_real, ai_script_unset_real,
        ai_script_unset_real, ai_script_unset_real, ai_script_unset_real, ai_script_unset_real, ai_script_unset_real,
        ai_script_unset_real, ai_script_unset_real, ai_script_unset_real, ai_script_unset_real, ai_script_unset_real,
        ai_script_unset_real, ai_script_unset_real, ai_script_unset_real, ai_script_unset_real, ai_script_unset_real,
        ai_script_unset_real, ai_script_unset_real, ai_script_unset_real};
};

// One command of the script.
struct ai_script_command_t {
    u32 code = ai_script_empty;     // command code 0-18; ai_script_empty is skipped
    u32 phase = 0;                  // 0 when loaded
    u32 argument = 0;               // script point index, appetite kind (0 food, 1 sexual) or
                                    //   behaviour index; 0x7fffffff unresolved
    c_item_t* target = nullptr;     // the animal named by "param"; borrowed from the AI
                                    //   environment's list, null for none
    ai_script_conditions_t conditions;
    ai_script_factors_t factors;
};

class ai_script_t {
public:
    u8 flags = 0;                           // ai_script_running, ai_script_alerted, ai_script_hit
    ai_script_command_t* commands = nullptr;   // [count]; owned (host memory)
    u32 count = 0;
    u32 current = 0;                        // index of the current command
    u8 pending = ai_script_pending;         // ai_script_pending
    f64 command_start = 0.0;                // world timer s when the current command started
    f64 script_start = 0.0;                 // world timer s when the script started
    ai_script_factors_t exit_factors;       // applied when the script stops
    ai_script_conditions_t exit_conditions; // stop the script when met
    ai_brain_t* brain = nullptr;            // the brain holding the script; borrowed (its owner)

    ai_script_t();
    ~ai_script_t();
    ai_script_t(const ai_script_t&) = delete;
    ai_script_t& operator=(const ai_script_t&) = delete;

    // Count 0, no array, pending set, flag bits 0-2 cleared.
    void reset();
    // The script runs (flag bit 0).
    bool running() const { return (flags & ai_script_running) != 0; }
    // Reads the script definition of the animal ("cmd" entries, "exit_conditions",
    // "exit_factors"); faults are logged and loading goes on. mate_script is the mate's, or null.
    void load(const def_obj_t* script, ai_animal_t* animal, const ai_script_t* mate_script);
    // The brain's command choice: true when the script has set or kept the command.
    bool step(ai_command_t* command);
    // The "restart script" command: back to the first command, times from now.
    void restart();
};
