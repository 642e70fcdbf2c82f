// The vocabulary of an animal's behaviour settings as the animal dialog and the script editor offer
// and write them: the factor, exit and action tables, where each value lives on the animal's
// record, the conversions between a control's position and the stored value, and the parameter
// choices of each action.
#pragma once

#include "ai/ai.h"
#include "tolv/types.h"

class def_obj_t;
class def_pool_t;

// ---- Base factors (animal_factor_table, shared with the population) ----------------------------

// The row kinds of animal_factor_table. Rows below factor_stimulus_rows come in triples of
// perception, reaction factor and its fade; the call's perception (row 21) stands alone.
enum class factor_kind_t : u8 {
    perception,        // a slider
    reaction_factor,   // a button showing the pair; it opens the fact and fade pop-up
    reaction_fade,     // no view of its own: edited with the factor before it
    need,              // a slider
};
constexpr u32 factor_stimulus_rows = 22;      // rows 0 to 21: the stimuli's perceptions and reactions
constexpr u32 factor_condition_first = 22;    // a command's "conditions": rows 22 to 26
constexpr u32 factor_condition_end = 27;      // rows 27 and 28 are set in the animal dialog only
constexpr u32 factor_view_base = 600;         // value control of factor row k: view 600 + k
constexpr u32 factor_set_box_base = 300;      // the script editor's "set" box of factor row k: 300 + k

// The kind of factor row k (k below animal_factor_count).
factor_kind_t factor_kind_of(u32 row);
// The perception row of the stimulus group holding row k: k - (k mod 3); for the fact and fade
// pop-up, whose fact and fade rows are the next two.
constexpr u32 factor_group_row(u32 row) { return row - row % 3; }

// ---- Exit settings (exit_condition_table) --------------------------------------------------------

// How an exit row is edited and written.
enum class exit_control_t : u8 {
    slider,      // a real, through the row's scale
    digits,      // an input line taking digits only; its text is written
    check_box,   // an int 0 or 1
    dropdown,    // an int: item i stores i + 1
};
struct exit_def_t {
    factor_def_t row;         // key, scale, range and default position
    const char* child;        // the child of "script" holding the key
    exit_control_t control;   // how it is edited and written
};
constexpr u32 exit_condition_count = 7;
constexpr u32 exit_view_base = 650;           // control of exit row k: view 650 + k
constexpr u32 exit_set_box_base = 350;        // its "set" box: 350 + k
extern const exit_def_t exit_condition_table[exit_condition_count + 1];   // a null key ends it

// ---- Actions --------------------------------------------------------------------------------------

// What an action takes as its parameter.
enum class param_kind_t : u8 {
    none,           // nothing
    script_point,   // a record of the mission's "script_points"
    other_animal,   // another record of "animals"
    appetite,       // one of appetite_kinds
    behaviour,      // a labelled behaviour of the species' model
};
// One action as the mission file stores it ("action"), with its label key shown in lists.
struct action_name_t {
    const char* name;     // the brain's command name; blanks kept
    const char* label;    // localisation key
    param_kind_t param;   // what "param" holds
};
constexpr u32 action_name_count = 20;         // the brain's commands and "undefined" (id 19)
extern const action_name_t action_name_table[action_name_count];

// An action the script editor offers: its hint key and the id it stores.
struct script_action_t {
    const char* hint;   // localisation key of the hint
    i32 id;             // index of action_name_table; its name is stored
};
constexpr u32 script_action_count = 15;
extern const script_action_t script_action_table[script_action_count];

// The two kinds the "appetite" action takes.
struct appetite_kind_t {
    const char* name;    // stored under "param"
    const char* label;   // localisation key shown
};
constexpr u32 appetite_kind_count = 2;
extern const appetite_kind_t appetite_kinds[appetite_kind_count];

// The id of a stored action name, compared without regard to case; ai_cmd_undefined (19) for a
// name that is none of the 20, and for null.
i32 action_id_of(const char* name);
// The label shown for a stored action name: "@@aa_undefined@@" for one it does not know.
const char* action_label_of(const char* name);
// What the parameter of an action id is; none for an id out of range.
param_kind_t param_kind_of(i32 action_id);

// ---- Where the values live on the animal record ------------------------------------------------

constexpr const char* script_key = "script";                    // child of the animal record
constexpr const char* script_command_key = "cmd";               // indexed children of "script"
constexpr u32 script_command_count = 19;                        // commands 0 to 18
constexpr const char* script_action_key = "action";             // on a command
constexpr const char* script_param_key = "param";               // on a command
constexpr const char* script_factors_key = "factors";           // child of a command: rows 0 to 21
constexpr const char* script_conditions_key = "conditions";     // child of a command: rows 22 to 26
constexpr const char* exit_factors_key = "exit_factors";        // child of "script": exit row 0
constexpr const char* exit_conditions_key = "exit_conditions";  // child of "script": exit rows 1 to 6
constexpr const char* param_none_label = "@@e_gr_na@@";         // the one item of an empty choice list

// ---- Positions and stored values ----------------------------------------------------------------

// A control position as the stored value: (position - min) x scale / (max - min); the position
// itself when the scale is 0.
f32 position_to_value(const factor_def_t& row, i32 position);
// A stored value as the control position: (max - min) x value / scale + min, rounded to the
// nearest integer (the value rounded when the scale is 0), clamped to [min, max].
i32 value_to_position(const factor_def_t& row, f32 value);
// The position of the row's key on holder: the row's default when holder or the key is missing.
i32 stored_position(const factor_def_t& row, const def_obj_t* holder);
// Writes the position's stored value (a real) under the row's key. False when the host had no
// memory (reported by the engine) or holder is null.
bool write_position(def_obj_t* holder, const factor_def_t& row, i32 position);

// The position of an exit row's key on its holder ("exit_factors" or "exit_conditions"), clamped
// and defaulted as above; a drop-down shows item position - min.
i32 exit_position(const exit_def_t& row, const def_obj_t* holder);
// Writes an exit row's position in its own form: a real for a slider, an int for a check box or
// the drop-down, the decimal digits for an input line. False when holder is null or out of memory.
bool write_exit_position(def_obj_t* holder, const exit_def_t& row, i32 position);
// True when text is a legal entry of a digits-only input line: not empty, digits only.
bool exit_digits_legal(const char* text);

// ---- Parameter choices ----------------------------------------------------------------------------

// One item of the parameter list: what it shows and what "param" stores.
struct param_choice_t {
    const char* text;   // a label key, or a record's "name" (its record name when empty); borrowed
    const char* key;    // the stored parameter; borrowed from the table or the mission
};
// The choices of an action id taken from the mission and the tables: the mission's script points
// in section order; the records of "animals" but animal (names compared without regard to case);
// the appetite kinds. Behaviours of the species come from its model and are not listed here; no
// other id has choices. Writes at most capacity items to out and answers how many there are (so
// the caller sees when out was too small); texts and keys live as long as the mission's records.
u32 param_choices(i32 action_id, const def_pool_t* mission, const def_obj_t* animal, param_choice_t* out,
                  u32 capacity);
