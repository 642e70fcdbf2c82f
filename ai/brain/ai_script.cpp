// The animal's mission script: loading the "cmd" entries, the step the brain's command choice
// runs, and the restart.
#include "ai/brain/ai_script.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "ai/brain/ai_animal.h"
#include "ai/environment/ai_environment.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "render/render.h"
#include "tolv/c_item.h"
#include "tolv/def_obj.h"

namespace {

constexpr const char* entry_prefix = "cmd";
constexpr size_t entry_prefix_length = 3;
constexpr f32 fade_scale = 0.1f;         // "fade_*" and "fact_*" are stored x 0.1
constexpr f32 perception_scale = 2.0f;   // "fact_*_perception" are stored x 2

// Condition keys, in record order: the seven drives, then the rest.
constexpr const char* drive_keys[7] = {"val_hunger", "val_thirst", "val_tiredness", "val_aggression",
                                       "val_sex",    "val_danger", "val_mate"};

// Factor keys, in record order: 7 fades, 7 facts, 8 perception factors, then the stress.
constexpr const char* factor_keys[ai_script_factor_count] = {
    "fade_hunter", "fade_enemy", "fade_prey", "fade_mate", "fade_partner", "fade_rival", "fade_pain",
    "fact_hunter", "fact_enemy", "fact_prey", "fact_mate", "fact_partner", "fact_rival", "fact_pain",
    "fact_hunter_perception", "fact_enemy_perception", "fact_prey_perception", "fact_mate_perception",
    "fact_partner_perception", "fact_rival_perception", "fact_pain_perception", "fact_call_perception",
    "status_stress"};
// Offsets into factor_keys and the values array read from it: fades 0-6, facts 7-13, perceptions
// 14-21, stress 22. Reordering the key table without these would change both the scaling in
// read_factors() and the brain fields that apply() writes.
constexpr u32 first_fact = 7;
constexpr u32 first_perception = 14;
constexpr u32 stress_factor = 22;

// A script value at or above the marker counts as not given.
bool is_set(f32 value) { return value < ai_script_unset_real; }

// The command number of a "cmd" entry name; -1 when no decimal number follows the prefix.
i32 entry_number(const char* name)
{
    // The caller must have passed the name through is_entry(), otherwise it may be shorter than
    // the prefix and this reads past its end.
    const char* digits = name + entry_prefix_length;
    // strtol would also accept a sign or leading blanks, so the first character has to be a digit:
    // "cmd12" gives 12, while "cmd" and "cmd-3" give -1.
    if (*digits < '0' || *digits > '9') return -1;
    char* end = nullptr;
    const long n = std::strtol(digits, &end, 10);
    // Trailing characters make the number invalid ("cmd12a"). A number too long for strtol comes
    // back as LONG_MAX and fails the upper bound too.
    if (*end != '\0' || n > 1000) return -1;
    return static_cast<i32>(n);
}

bool is_entry(const def_obj_t* o)
{
    // The prefix alone decides, in either case, so an entry named "command" counts as well;
    // entry_number() then finds no digit and it takes the next position.
    return o && strncasecmp(o->get_name(), entry_prefix, entry_prefix_length) == 0;
}

// The code of an "action" name: 0-18, ai_script_empty for "undefined", -1 when unknown.
i32 command_code(const char* action)
{
    for (i32 c = 0; c < ai_cmd_count; ++c)
        if (strcasecmp(action, ai_command_names[c]) == 0) return c;
    if (strcasecmp(action, "undefined") == 0) return static_cast<i32>(ai_script_empty);
    return -1;
}

void read_conditions(const def_obj_t* o, ai_script_conditions_t* out)
{
    *out = ai_script_conditions_t{};
    // Without the section the record keeps its default values. With it, each missing key is stored
    // as its unset marker, which conditions_met() skips.
    if (!o) return;
    for (u32 i = 0; i < 7; ++i) out->drives[i] = o->get_real(drive_keys[i], ai_script_unset_real);
    out->navigation = o->get_int("navigation", ai_script_unset_navigation);
    out->time = o->get_real("time", ai_script_unset_real);
    out->total_time = o->get_real("total_time", ai_script_unset_real);
    out->hit = o->get_int("hit", ai_script_unset_int);
    out->alert = o->get_int("alert", ai_script_unset_int);
}

void read_factors(const def_obj_t* o, ai_script_factors_t* out)
{
    *out = ai_script_factors_t{};
    if (!o) return;
    for (u32 i = 0; i < ai_script_factor_count; ++i) {
        // Testing for the key first keeps a written 0 apart from a missing key: the 0 is stored as
        // a factor, the missing one keeps its default.
        if (!o->find_key(factor_keys[i])) continue;
        const f32 v = o->get_real(factor_keys[i], 0.0f);
        // The index picks the scale: "fade_hunter" 5 (index 0) is stored as 0.5,
        // "fact_hunter_perception" 0.4 (index 14) as 0.8, and "status_stress" (index 22)
        // unchanged.
        out->values[i] = i < first_perception ? v * fade_scale : i < stress_factor ? v * perception_scale : v;
    }
}

}  // namespace

ai_script_t::ai_script_t()
{
    reset();
}

ai_script_t::~ai_script_t()
{
    if (commands) host->mem_sys_free(commands);
}

void ai_script_t::reset()
{
    if (commands) host->mem_sys_free(commands);
    commands = nullptr;
    count = 0;
    current = 0;
    pending = ai_script_pending;
    // Other flag bits survive a reset, and so do the exit records and the two start times, which
    // load() writes again once it gets that far.
    flags = static_cast<u8>(flags & ~(ai_script_running | ai_script_alerted | ai_script_hit));
}

f64 ai_script_t::now() const
{
    return brain ? brain->now() : 0.0;
}

u32 ai_script_t::first_command(u32 from) const
{
    // Returns count when only empty slots remain; load() and step_at() take that as the end of the
    // script.
    u32 i = from;
    while (i < count && commands[i].code == ai_script_empty) ++i;
    return i;
}

// ---- loading ---------------------------------------------------------------------------------

namespace {

// A script fault, through the animal's error output when there is one.
[[gnu::format(printf, 2, 3)]] void report(ai_animal_t* animal, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The text is already formatted, so it goes out through "%s"; a percent sign in a script name
    // would otherwise be read as a format. Text beyond 511 characters is cut.
    if (animal) animal->error("%s", text);
    else host->error("%s", text);
}

// The positions of the "cmd" entries in order: a number below the count reached so far, above
// ai_script_max_number or missing takes the next position instead (reported when asked).
// Returns the count of positions; each entry's position goes to positions when given.
u32 entry_positions(const def_obj_t* script, ai_animal_t* animal, bool report_faults, u32* positions)
{
    // One past the last position given out. Positions therefore strictly rise and no two entries
    // share one: with the limit above 5, "cmd0", "cmd3", "cmd2", "cmd" get 0, 3, 4, 5 and the
    // result is 6.
    u32 reached = 0;
    u32 entry = 0;
    for (i32 i = 0; i < script->count(); ++i) {
        const def_obj_t* o = script->get(i);
        if (!is_entry(o)) continue;
        const i32 n = entry_number(o->get_name());
        u32 at = static_cast<u32>(n);
        if (n < 0 || at < reached || at > ai_script_max_number) {
            if (report_faults) report(animal, "MISSION SCRIPT: Bad command number or command order (%s)!", o->get_name());
            at = reached;
        }
        // Indexed by the running number of "cmd" entries, not by the child index, so other
        // children of the script leave no gaps here.
        if (positions) positions[entry] = at;
        ++entry;
        reached = at + 1;
    }
    return reached;
}

}  // namespace

// Fills one slot and overwrites it from the start, so a mate's command copied there is gone even
// when this entry turns out faulty. A missing or unknown action leaves the slot empty but still
// occupying its position.
void ai_script_t::read_command(const def_obj_t* entry, ai_animal_t* animal, ai_script_command_t* out) const
{
    *out = ai_script_command_t{};
    const char* action = entry->get_value("action");
    if (!action) {
        report(animal, "MISSION SCRIPT: Command section not found!");
        return;
    }
    const i32 code = command_code(action);
    if (code < 0) {
        report(animal, "MISSION SCRIPT: Unknown command (%s)!", action);
        return;
    }
    out->code = static_cast<u32>(code);
    const char* param = entry->get_dvalue("param", "");
    ai_environment_t* env = animal ? ai_environment_of(animal->bridge()) : nullptr;
    switch (code) {
    case ai_cmd_move:
    case ai_cmd_wander:
        out->argument = env ? env->find_script_point(param) : ai_no_index;
        // Without an animal or environment the lookup counts as failed. The command code stays
        // set, so the command still takes its turn, with the unset argument.
        if (out->argument == ai_no_index) {
            report(animal, "MISSION SCRIPT: Reference to not defined script point (%s)!", param);
            out->argument = static_cast<u32>(ai_script_unset_int);
        }
        break;
    case ai_cmd_appetite:
        if (strcasecmp(param, "food appetite") == 0) {
            out->argument = ai_appetite_food;
        } else if (strcasecmp(param, "sexual appetite") == 0) {
            out->argument = ai_appetite_sexual;
        } else {
            report(animal, "MISSION SCRIPT: Unknown appetite in mission script (%s)!", param);
            out->argument = static_cast<u32>(ai_script_unset_int);
        }
        break;
    case ai_cmd_pursue_animal:
    case ai_cmd_sex:
    case ai_cmd_flee:
    case ai_cmd_fight_animal: {
        const u32 index = env ? env->find_animal(param) : ai_no_index;
        // A valid index implies that env is not null, because a null env yields ai_no_index above;
        // the index test must therefore come first.
        out->target = index != ai_no_index ? env->animal_item(index) : nullptr;
        if (!out->target) {
            report(animal, "MISSION SCRIPT: Reference to not defined animal (%s)!", param);
            out->argument = static_cast<u32>(ai_script_unset_int);
        } else {
            out->argument = index;
        }
        break;
    }
    case ai_cmd_search_mate:
        // An animal without a mate gets an empty slot, which first_command() steps over.
        if (!animal || !animal->mate) out->code = ai_script_empty;
        break;
    case ai_cmd_play_behavior:
        out->argument = behaviour_index(animal, param);
        break;
    default:
        break;
    }
    read_conditions(entry->find("conditions"), &out->conditions);
    read_factors(entry->find("factors"), &out->factors);
}

// Builds the command array in two passes: positions first, to learn the size, then the records.
// The result is false, with the script not running, for a null script, for lack of memory, or when
// no slot holds a command.
bool ai_script_t::load(const def_obj_t* script, ai_animal_t* animal, const ai_script_t* mate_script)
{
    reset();
    if (!script) return false;
    const u32 mate_count = mate_script ? mate_script->count : 0;
    // Counts all children, an upper bound for the "cmd" entries among them.
    const u32 entries = static_cast<u32>(script->count());
    u32* positions = entries ? static_cast<u32*>(host->mem_sys_alloc(sizeof(u32) * entries)) : nullptr;
    if (entries && !positions) {
        report(animal, "[ai_script_t] no memory for %u script entries", entries);
        return false;
    }
    // Own entries 0 and 4 with a mate's script of three commands give max(5, 3) = 5 records: 1 and
    // 2 come from the mate, 3 stays empty.
    const u32 records = std::max(entry_positions(script, animal, true, positions), mate_count);
    if (records) commands = static_cast<ai_script_command_t*>(host->mem_sys_alloc(sizeof(ai_script_command_t) * records));
    if (records && !commands) {
        report(animal, "[ai_script_t] no memory for %u script commands", records);
        host->mem_sys_free(positions);
        return false;
    }
    count = records;
    // Positions no entry names take the mate's command there, or stay empty.
    for (u32 i = 0; i < count; ++i)
        new (&commands[i]) ai_script_command_t(i < mate_count ? mate_script->commands[i] : ai_script_command_t{});
    u32 entry = 0;
    for (i32 i = 0; i < script->count(); ++i) {
        const def_obj_t* o = script->get(i);
        // Must use the same filter and order as entry_positions(), or the running number would
        // pair entries with the wrong positions.
        if (is_entry(o)) read_command(o, animal, &commands[positions[entry++]]);
    }
    if (positions) host->mem_sys_free(positions);

    // The mate's commands fill gaps whether or not its script still runs, but its exit sections
    // are taken only while it does. A section is taken whole: an own "exit_conditions" with a
    // single key blocks all of the mate's.
    const bool mate_runs = mate_script && mate_script->running();
    const def_obj_t* exits = script->find("exit_conditions");
    if (exits || !mate_runs) read_conditions(exits, &exit_conditions);
    else exit_conditions = mate_script->exit_conditions;
    const def_obj_t* exit_factor_object = script->find("exit_factors");
    if (exit_factor_object || !mate_runs) read_factors(exit_factor_object, &exit_factors);
    else exit_factors = mate_script->exit_factors;

    // A script of empty slots alone never starts.
    current = first_command(0);
    if (current >= count) return false;
    flags |= ai_script_running;
    pending = ai_script_pending;
    script_start = command_start = now();
    return true;
}

u32 ai_script_t::behaviour_index(ai_animal_t* animal, const char* name)
{
    pba_inst_t* inst = animal ? animal->instance() : nullptr;
    // The lock is held only for the name lookup. The result is a plain index, so it remains usable
    // after the unlock.
    auto* info = inst ? static_cast<pba_info_t*>(cache_item_lock(inst->pba_item)) : nullptr;
    if (!info) return static_cast<u32>(ai_script_unset_int);
    const i32 b = info->find_behavior(name);
    cache_item_unlock(inst->pba_item);
    return b >= 0 ? static_cast<u32>(b) : static_cast<u32>(ai_script_unset_int);
}

// ---- running ---------------------------------------------------------------------------------

bool ai_script_t::conditions_met(const ai_script_conditions_t& c, f64 time) const
{
    // Any single condition is enough. Drives must exceed their limit, while navigation is met on
    // reaching it; without a brain both are skipped.
    if (brain) {
        for (u32 i = 0; i < ai_drive_count; ++i)
            if (is_set(c.drives[i]) && brain->drives[i] > c.drives[i]) return true;
        if (c.navigation != ai_script_unset_navigation && brain->animal &&
            static_cast<i64>(brain->animal->status) >= c.navigation)
            return true;
    }
    // For the exit conditions too, "time" counts from the start of the current command and so
    // begins again with each one, while "total_time" counts from the start of the script. A "time"
    // of 30 on a command started at 100 is met once the clock is past 130.
    if (is_set(c.time) && time - command_start > c.time) return true;
    if (is_set(c.total_time) && time - script_start > c.total_time) return true;
    if (c.hit == 1 && (flags & ai_script_hit)) return true;
    if (c.alert == 1 && (flags & ai_script_alerted)) return true;
    return false;
}

void ai_script_t::apply(const ai_script_factors_t& f) const
{
    if (!brain) return;
    // Only given factors are written, so a value set by one command is not undone here when the
    // next omits it. Level i takes its fade from values[i] and its fact from values[7 + i].
    for (u32 i = 0; i < ai_level_count; ++i) {
        if (is_set(f.values[i])) brain->fade[i] = f.values[i];
        if (is_set(f.values[first_fact + i])) brain->fact[i] = f.values[first_fact + i];
    }
    for (u32 i = 0; i < ai_perception_count; ++i)
        if (is_set(f.values[first_perception + i])) brain->perception[i] = f.values[first_perception + i];
    if (is_set(f.values[stress_factor])) brain->needs[ai_need_stress] = f.values[stress_factor];
}

// Advances the script by at most one command and writes the chosen one into *command. Returns true
// while the script runs; the step that ends it applies the exit factors and returns false.
bool ai_script_t::step_at(ai_command_t* command, f64 time)
{
    if (!running()) return false;
    // With a start pending, no condition is tested, since the start times and conditions of the
    // selected command do not apply yet.
    if (!(pending & ai_script_pending)) {
        // Exit conditions come first, so they stop the script even when the current command
        // finishes in the same step.
        if (conditions_met(exit_conditions, time)) {
            flags &= static_cast<u8>(~ai_script_running);
        } else if (command->phase == ai_phase_finish || conditions_met(commands[current].conditions, time)) {
            current = first_command(current + 1);
            pending |= ai_script_pending;
            if (current >= count) flags &= static_cast<u8>(~ai_script_running);
        }
    } else if (current >= count) {
        // Reached when restart() found no command to run.
        flags &= static_cast<u8>(~ai_script_running);
    }
    if (!running()) {
        // Applied once, because later steps return at the running test above.
        apply(exit_factors);
        return false;
    }
    if (!(pending & ai_script_pending)) return true;

    // The pending command starts: the running one ends first.
    command->phase = ai_phase_ended;
    if (brain) (void)brain->dispatch(command);
    const ai_script_command_t& next = commands[current];
    command->code = static_cast<i32>(next.code);
    command->phase = static_cast<i32>(next.phase);
    command->argument = next.argument;
    command->activity = ai_activity_told;
    // The new reference is taken before the old one is dropped. If both commands have the same
    // target, its count cannot fall to zero in between.
    if (next.target) host->ci_inc_refs(next.target);
    item_ref_reset(&command->target);
    command->target = next.target;
    // Restarts the clock behind the "time" condition; the command's own conditions are first
    // tested in the next step.
    command_start = time;
    apply(next.factors);
    pending &= static_cast<u8>(~ai_script_pending);
    return true;
}

void ai_script_t::restart()
{
    // Only selects the first command and marks it pending; the next step_at() ends the old command
    // and starts this one. The running, hit and alert flags stay as they are.
    current = first_command(0);
    pending |= ai_script_pending;
    script_start = command_start = now();
}
