// The tables of an animal's behaviour settings and the conversions the dialogs write them with.
#include "editor/animal_vocabulary.h"

#include <strings.h>

#include <cmath>
#include <cstdio>

#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

// Each row gives the key, scale, lowest, highest and default position. A scale of 0 means the file
// holds the position itself, while status_stress with scale 1 over 0 to 100 reads a stored 0.25 as
// position 25. The closing row with null keys is the extra one beyond exit_condition_count.
const exit_def_t exit_condition_table[exit_condition_count + 1] = {
    {{"status_stress", 1.0f, 0, 100, 50}, exit_factors_key, exit_control_t::slider},
    {{"time", 0.0f, 0, 600, 60}, exit_conditions_key, exit_control_t::digits},
    {{"total_time", 0.0f, 0, 600, 60}, exit_conditions_key, exit_control_t::digits},
    {{"val_danger", 1.0f, 0, 100, 50}, exit_conditions_key, exit_control_t::slider},
    {{"hit", 0.0f, 0, 1, 0}, exit_conditions_key, exit_control_t::check_box},
    {{"alert", 0.0f, 0, 1, 0}, exit_conditions_key, exit_control_t::check_box},
    {{"navigation", 0.0f, 1, 3, 1}, exit_conditions_key, exit_control_t::dropdown},
    {{nullptr, 0.0f, 0, 0, 0}, nullptr, exit_control_t::slider},
};

// A row's index is its command id: action_id_of returns it, and param_kind_of and
// script_action_table refer to it. Inserting or moving a row therefore changes what those ids
// select.
const action_name_t action_name_table[action_name_count] = {
    {ai_command_names[0], "@@aa_move@@", param_kind_t::script_point},
    {ai_command_names[1], "@@aa_wander@@", param_kind_t::script_point},
    {ai_command_names[2], "@@aa_feed@@", param_kind_t::none},
    {ai_command_names[3], "@@aa_appetite@@", param_kind_t::appetite},
    {ai_command_names[4], "@@aa_pursueanimal@@", param_kind_t::other_animal},
    {ai_command_names[5], "@@aa_drink@@", param_kind_t::none},
    {ai_command_names[6], "@@aa_rest@@", param_kind_t::none},
    {ai_command_names[7], "@@aa_hide@@", param_kind_t::none},
    {ai_command_names[8], "@@aa_sex@@", param_kind_t::other_animal},
    {ai_command_names[9], "@@aa_scrape@@", param_kind_t::script_point},
    {ai_command_names[10], "@@aa_searchmate@@", param_kind_t::none},
    {ai_command_names[11], "@@aa_fleehunter@@", param_kind_t::none},
    {ai_command_names[12], "@@aa_flee@@", param_kind_t::other_animal},
    {ai_command_names[13], "@@aa_attackhunter@@", param_kind_t::none},
    {ai_command_names[14], "@@aa_fightanimal@@", param_kind_t::other_animal},
    {ai_command_names[15], "@@aa_fighttree@@", param_kind_t::script_point},
    {ai_command_names[16], "@@aa_seriousinjury@@", param_kind_t::none},
    {ai_command_names[17], "@@aa_playbehavior@@", param_kind_t::behaviour},
    {ai_command_names[18], "@@aa_restartscript@@", param_kind_t::none},
    {ai_command_names[19], "@@aa_undefined@@", param_kind_t::none},
};

// The editor offers neither "wander", "hide", "fight animal", "fight tree" nor "undefined"; a file
// holding them still shows them by their labels. "Harass" is the brain's "sex" command.
const script_action_t script_action_table[script_action_count] = {
    {"@@et_sca_move@@", 0},
    {"@@et_sca_feed@@", 2},
    {"@@et_sca_drink@@", 5},
    {"@@et_sca_appetite@@", 3},
    {"@@et_sca_scrape@@", 9},
    {"@@et_sca_rest@@", 6},
    {"@@et_sca_search_mate@@", 10},
    {"@@et_sca_flee_from_hunter@@", 11},
    {"@@et_sca_flee@@", 12},
    {"@@et_sca_attack_hunter@@", 13},
    {"@@et_sca_pursue_animal@@", 4},
    {"@@et_sca_harass@@", 8},
    {"@@et_sca_serious_injury@@", 16},
    {"@@et_sca_play_behavior@@", 17},
    {"@@et_sca_restart_script@@", 18},
};

// The first string is what param_choices hands out as the key, the second is the label shown for
// it.
const appetite_kind_t appetite_kinds[appetite_kind_count] = {
    {"food appetite", "@@aa_foodappetite@@"},
    {"sexual appetite", "@@aa_sexualappetite@@"},
};

// Stimulus rows come in threes: perception, reaction factor, reaction fade. Row 4 gives 4 % 3 = 1,
// a reaction factor. The last stimulus row stands alone, and rows from factor_stimulus_rows on are
// needs.
factor_kind_t factor_kind_of(u32 row)
{
    if (row >= factor_stimulus_rows) return factor_kind_t::need;
    if (row == factor_stimulus_rows - 1) return factor_kind_t::perception;   // the call: no reaction pair
    switch (row % 3) {
    case 0: return factor_kind_t::perception;
    case 1: return factor_kind_t::reaction_factor;
    default: return factor_kind_t::reaction_fade;
    }
}

// The match ignores case. A null or unknown name becomes ai_cmd_undefined rather than an error, so
// callers always get an id.
i32 action_id_of(const char* name)
{
    if (!name) return ai_cmd_undefined;
    for (u32 id = 0; id < action_name_count; ++id)
        if (strcasecmp(name, action_name_table[id].name) == 0) return static_cast<i32>(id);
    return ai_cmd_undefined;
}

const char* action_label_of(const char* name)
{
    // There is no range check here, so ai_cmd_undefined must itself be the index of a row; an
    // unknown name then shows that row's label.
    return action_name_table[action_id_of(name)].label;
}

param_kind_t param_kind_of(i32 action_id)
{
    // Ids from outside the table count as taking no parameter, which makes param_choices return 0
    // for them.
    if (action_id < 0 || action_id >= static_cast<i32>(action_name_count)) return param_kind_t::none;
    return action_name_table[action_id].param;
}

// Real values are written through this conversion and read back through value_to_position, so the
// two must stay inverse to each other or a setting would shift when it is saved and reopened.
f32 position_to_value(const factor_def_t& row, i32 position)
{
    return factor_value(row, position);
}

i32 value_to_position(const factor_def_t& row, f32 value)
{
    f64 position = value;
    // The scaled case maps 0..scale onto min..max; the test also keeps a zero scale out of the
    // division.
    if (row.scale != 0.0f)
        position = static_cast<f64>(row.max - row.min) * (static_cast<f64>(value) / row.scale) + row.min;
    // A damaged file may hold anything: NaN shows the default, the rest is clamped.
    if (std::isnan(position)) return row.def;
    // Clamping is done on the f64, before lround, because an infinite or huge value has no valid
    // integer result. NaN had to be dealt with earlier, since it fails both comparisons.
    if (position <= row.min) return row.min;
    if (position >= row.max) return row.max;
    return static_cast<i32>(std::lround(position));
}

i32 stored_position(const factor_def_t& row, const def_obj_t* holder)
{
    // Asking for the key first tells a missing setting, which shows the default, from a stored 0,
    // which is a real value.
    if (!holder || !holder->get_value(row.key)) return row.def;
    return value_to_position(row, holder->get_real(row.key));
}

// A null holder gives false. The position is not clamped here; value_to_position does that on the
// next read.
bool write_position(def_obj_t* holder, const factor_def_t& row, i32 position)
{
    return holder && holder->set_real(row.key, position_to_value(row, position));
}

i32 exit_position(const exit_def_t& row, const def_obj_t* holder)
{
    return stored_position(row.row, holder);
}

// The control decides the stored form: a slider writes the scaled real, a digits field the number
// as text, a check box or dropdown a plain integer. The last three fit rows of scale 0, which
// exit_position reads back unscaled.
bool write_exit_position(def_obj_t* holder, const exit_def_t& row, i32 position)
{
    if (!holder) return false;
    switch (row.control) {
    case exit_control_t::slider: return holder->set_real(row.row.key, position_to_value(row.row, position));
    case exit_control_t::digits: {
        // The longest i32, -2147483648, takes 11 characters and the terminator, so 16 bytes are
        // enough.
        char digits[16];
        (void)std::snprintf(digits, sizeof digits, "%d", position);
        return holder->set_value(row.row.key, digits);
    }
    case exit_control_t::check_box:
    case exit_control_t::dropdown: return holder->set_int(row.row.key, position);
    }
    return false;
}

// Accepts unsigned whole numbers only: empty text, "-5", "1.5" and spaces are refused. The size is
// not checked, so "9999" passes here, and a stored 9999 for "time" reads back as its highest
// position, 600.
bool exit_digits_legal(const char* text)
{
    if (!text || !*text) return false;
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

namespace {

// Adds a choice when there is room; the count goes on regardless.
void add_choice(param_choice_t* out, u32 capacity, u32* count, const char* text, const char* key)
{
    if (*count < capacity) out[*count] = {text, key};
    ++*count;
}

// A record's "name", or its record name when it has none.
const char* shown_name(const def_obj_t* record)
{
    const char* name = record->get_value("name");
    return name && *name ? name : record->get_name();
}

}  // namespace

// Returns how many choices exist, which may exceed capacity; only the first capacity entries are
// written, so a caller must not read out beyond the smaller of the two. With capacity 0 it merely
// counts.
u32 param_choices(i32 action_id, const def_pool_t* mission, const def_obj_t* animal, param_choice_t* out,
                  u32 capacity)
{
    u32 count = 0;
    const param_kind_t kind = param_kind_of(action_id);
    if (kind == param_kind_t::appetite) {
        for (const appetite_kind_t& appetite : appetite_kinds) add_choice(out, capacity, &count, appetite.label, appetite.name);
        return count;
    }
    // A behaviour parameter also ends here with 0, the same answer as for an action without a
    // parameter or a mission lacking the section.
    if (kind != param_kind_t::script_point && kind != param_kind_t::other_animal) return 0;
    const def_obj_t* section = mission ? mission->find(kind == param_kind_t::script_point ? "script_points" : "animals")
                                       : nullptr;
    if (!section) return 0;
    for (i32 i = 0; i < section->count(); ++i) {
        const def_obj_t* record = section->get(i);
        // An animal is not offered as its own target. Records are compared by record name,
        // ignoring case, and a null animal leaves nothing out.
        if (kind == param_kind_t::other_animal && animal && strcasecmp(record->get_name(), animal->get_name()) == 0)
            continue;
        // The text may be the same for two records that share a "name"; the record name passed as
        // the key is what tells them apart.
        add_choice(out, capacity, &count, shown_name(record), record->get_name());
    }
    return count;
}
