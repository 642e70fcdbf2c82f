#include "module/base/mission_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "module/base/file_number.h"
#include "module/base/shared_helpers.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr f64 world_limit = 1000000.0;   // world units (20 km) a place, a direction or a radius may reach
constexpr f64 count_limit = 1000000.0;   // a goal's parameter: seconds, yards, per cent
constexpr f64 warn_limit = 100000.0;     // yards of the warning distance

enum value_kind_t : u8 { value_real, value_int, value_point, value_hour };

// One numeric key of a section's object.
struct value_rule_t {
    const char* key;     // the key; one '*' stands for any run of characters
    value_kind_t kind;
    f64 low, high;       // the range kept [low, high]; an hour's is fixed
    vec3 fallback;       // what a value that is not a number becomes (x for one number)
};

const vec3 no_vector(0.0f, 0.0f, 0.0f);
const vec3 ahead(0.0f, 0.0f, -1.0f);     // the editor's default facing
const vec3 unit_scale(1.0f, 1.0f, 1.0f);

#define place_rule(name, fallback) {name, value_point, -world_limit, world_limit, fallback}

const value_rule_t general_rules[] = {
    {"time", value_hour, 0.0, 0.0, no_vector},
    place_rule("wind_dir", no_vector),
};
const value_rule_t goal_rules[] = {
    {"warn_distance", value_int, 0.0, warn_limit, no_vector},
    {"bonus_*_param", value_int, 0.0, count_limit, no_vector},
};
// The perceptions and needs are shares [0, 1], the reactions and their fades factors [0, 2], as
// the editor's animal dialog offers them; other factors are held to finite numbers.
const value_rule_t animal_rules[] = {
    place_rule("position", no_vector),
    place_rule("orientation", ahead),
    {"scale", value_point, 0.01, 100.0, unit_scale},
    {"score", value_real, 0.0, count_limit, no_vector},
    {"weight", value_real, 0.0, count_limit, no_vector},
    {"fact_*_perception", value_real, 0.0, 1.0, no_vector},
    {"val_*", value_real, 0.0, 1.0, no_vector},
    {"fact_hunter", value_real, 0.0, 2.0, no_vector},   {"fade_hunter", value_real, 0.0, 2.0, no_vector},
    {"fact_enemy", value_real, 0.0, 2.0, no_vector},    {"fade_enemy", value_real, 0.0, 2.0, no_vector},
    {"fact_prey", value_real, 0.0, 2.0, no_vector},     {"fade_prey", value_real, 0.0, 2.0, no_vector},
    {"fact_mate", value_real, 0.0, 2.0, no_vector},     {"fade_mate", value_real, 0.0, 2.0, no_vector},
    {"fact_partner", value_real, 0.0, 2.0, no_vector},  {"fade_partner", value_real, 0.0, 2.0, no_vector},
    {"fact_rival", value_real, 0.0, 2.0, no_vector},    {"fade_rival", value_real, 0.0, 2.0, no_vector},
    {"fact_pain", value_real, 0.0, 2.0, no_vector},     {"fade_pain", value_real, 0.0, 2.0, no_vector},
    {"fact_*", value_real, -count_limit, count_limit, no_vector},
    {"fade_*", value_real, -count_limit, count_limit, no_vector},
};
// An antler's description: the generator's seed and beam, its shares of tines, its scale and turn.
const value_rule_t antler_rules[] = {
    {"seed", value_int, 0.0, 59999.0, no_vector},
    {"main_beam_index", value_int, 0.0, 255.0, no_vector},
    {"typicality", value_real, 0.0, 1.0, no_vector},
    {"atypicality", value_real, 0.0, 1.0, no_vector},
    {"scale", value_point, 0.01, 100.0, unit_scale},
    place_rule("rotation", no_vector),
};
// The animal's children that describe its antlers, as the deer reads them.
constexpr const char* antler_sides[] = {"left_antler", "right_antler"};

// A child's name names an antler side: the names compare without regard to case, as every
// look-up of a definition object does.
bool antler_side(const char* name)
{
    for (const char* side : antler_sides)
        if (strcasecmp(name, side) == 0) return true;
    return false;
}

// A checkpoint's diameter keeps its small values: all up to 100 give the least radius.
const value_rule_t checkpoint_rules[] = {
    place_rule("position", no_vector),
    {"diameter", value_real, -world_limit, world_limit, vec3(100.0f, 0.0f, 0.0f)},
};
const value_rule_t trail_rules[] = {
    place_rule("position", no_vector),
    place_rule("orientation", no_vector),
    {"blood_intensity", value_real, 0.0, 1.0, no_vector},
};
const value_rule_t script_point_rules[] = {
    place_rule("position", no_vector),
    place_rule("orientation", ahead),
    {"radius", value_real, 0.0, world_limit, vec3(1000.0f, 0.0f, 0.0f)},
};
const value_rule_t placed_rules[] = {
    place_rule("position", no_vector),
    place_rule("orientation", ahead),
};

#undef place_rule

struct rule_set_t {
    const value_rule_t* rules;
    u32 count;
};
template <u32 n> constexpr rule_set_t rules_of(const value_rule_t (&rules)[n])
{
    return {rules, n};
}

// A section whose own keys are checked, or whose every object is a record of the rules.
struct section_rules_t {
    const char* name;
    bool records;
    rule_set_t rules;
};
const section_rules_t section_rules[] = {
    {"general", false, rules_of(general_rules)},
    {"goals", false, rules_of(goal_rules)},
    {"animals", true, rules_of(animal_rules)},
    {"checkpoints", true, rules_of(checkpoint_rules)},
    {"trails", true, rules_of(trail_rules)},
    {"script_points", true, rules_of(script_point_rules)},
    {"start_positions", true, rules_of(placed_rules)},
    {"containers", true, rules_of(placed_rules)},
    {"ambient_animals", true, rules_of(placed_rules)},
};

// The key matches the pattern, whose one '*' stands for a run of at least one character.
bool key_matches(const char* pattern, const char* key)
{
    const char* star = std::strchr(pattern, '*');
    if (!star) return strcasecmp(pattern, key) == 0;
    const size_t head = static_cast<size_t>(star - pattern), tail = std::strlen(star + 1), n = std::strlen(key);
    return n > head + tail && strncasecmp(pattern, key, head) == 0 && strcasecmp(star + 1, key + n - tail) == 0;
}

const value_rule_t* rule_for(const rule_set_t& set, const char* key)
{
    for (u32 i = 0; i < set.count; ++i)
        if (key_matches(set.rules[i].key, key)) return &set.rules[i];
    return nullptr;
}

// The hour a "time" text names before it is held: the number it starts with, compared as read,
// before any conversion (a double beyond the float range would not convert); not a number when
// it starts with none or lies beyond the world's range.
f32 hour_as_written(const char* text)
{
    f64 v = 0.0;
    if (!file_leading_number(text, &v)) return NAN;
    return std::fabs(v) <= world_limit ? static_cast<f32>(v) : NAN;
}

// What the check of one key did.
enum value_check_t : u8 {
    value_in_range,   // the key stays as the file says
    value_held,       // written back clamped
    value_removed,    // reported, but the host had no memory to write it: the key is gone
};

// Checks one key against its rule; a value out of range is written back clamped and reported
// as "<file>: <field> = <value as written> is out of range; <value used> is used". A write the
// host has no memory for removes the key, so that the reader takes its default.
value_check_t check_value(entity_t* reporter, def_obj_t* object, const char* key, const value_rule_t& rule,
                          const char* file, const char* field)
{
    char text[96];
    strncpy_term(text, object->get_dvalue(key, ""), sizeof text);
    char used[96];
    bool written = false;
    if (rule.kind == value_point) {
        f32 p[3];
        // Fewer than three numbers: the reader takes its default.
        if (!object->get_point(key, p)) return value_in_range;
        const f32 fallback[3] = {rule.fallback.x, rule.fallback.y, rule.fallback.z};
        f32 q[3];
        bool changed = false;
        for (i32 i = 0; i < 3; ++i) {
            q[i] = static_cast<f32>(file_clamped(p[i], rule.low, rule.high, fallback[i]));
            changed = changed || !(q[i] == p[i]);
        }
        if (!changed) return value_in_range;
        std::snprintf(used, sizeof used, "(%g, %g, %g)", static_cast<f64>(q[0]), static_cast<f64>(q[1]),
                      static_cast<f64>(q[2]));
        written = object->set_point(key, q);
    } else {
        f64 v = 0.0;
        if (!file_leading_number(text, &v)) v = NAN;
        if (rule.kind == value_hour) {
            const f32 hour = hour_as_written(text);
            const f32 kept = mission_start_hour(hour);
            if (kept == hour) return value_in_range;
            std::snprintf(used, sizeof used, "%g", static_cast<f64>(kept));
            written = object->set_real(key, kept);
        } else {
            if (v >= rule.low && v <= rule.high) return value_in_range;
            const f64 kept = file_clamped(v, rule.low, rule.high, rule.fallback.x);
            if (rule.kind == value_int) {
                std::snprintf(used, sizeof used, "%d", static_cast<i32>(kept));
                written = object->set_int(key, static_cast<i32>(kept));
            } else {
                std::snprintf(used, sizeof used, "%g", kept);
                written = object->set_real(key, static_cast<f32>(kept));
            }
        }
    }
    char written_text[100];
    std::snprintf(written_text, sizeof written_text, rule.kind == value_point ? "(%s)" : "%s", text);
    file_report_clamped(reporter, file, field, written_text, used);
    if (written) return value_held;
    return object->remove(key) ? value_removed : value_held;
}

// Every own key of the object that a rule names; field names it as "<path>.<key>". The number of
// values held or removed.
u32 check_object(entity_t* reporter, def_obj_t* object, const rule_set_t& rules, const char* file, const char* path)
{
    u32 held = 0;
    // Each key is copied out by name first, as a write may move the object's key list; a key
    // removed leaves the next one at its place. A name too long for the copy is no name any
    // reader asks for, and is left as it stands.
    for (size_t k = 0; k < object->keys.size();) {
        char key[64];
        const def_key_t& own = object->keys[k];
        const value_rule_t* rule =
            own.type == def_binary || own.name.size() >= sizeof key ? nullptr : rule_for(rules, own.name.c_str());
        if (!rule) {
            ++k;
            continue;
        }
        strncpy_term(key, own.name.c_str(), sizeof key);
        char field[192];
        std::snprintf(field, sizeof field, "%s.%s", path, key);
        const value_check_t done = check_value(reporter, object, key, *rule, file, field);
        if (done != value_in_range) ++held;
        if (done != value_removed) ++k;
    }
    return held;
}

}  // namespace

f32 mission_start_hour(f32 time)
{
    const f32 whole = std::trunc(time);
    if (whole == -1.0f) return time;
    if (whole >= 0.0f && whole <= static_cast<f32>(mission_last_hour_row)) return time;
    return static_cast<f32>(mission_last_hour_row);   // not a number, too
}

f32 mission_time_hour(const def_obj_t* general, f32 missing)
{
    const char* text = general ? general->get_value("time") : nullptr;
    if (!text) return missing;
    const f32 hour = hour_as_written(text);
    const f32 kept = mission_start_hour(hour);
    // Held, the value is what the check writes back; kept, the level reads it as written.
    return kept == hour ? general->get_real("time", kept) : kept;
}

u32 mission_time_row(const def_obj_t* general, u32 missing_row)
{
    if (!general || !general->get_value("time")) return missing_row;
    const f32 whole = std::trunc(mission_time_hour(general, 0.0f));
    // The whole part is -1 (the weather's own) or a row: -1 compares unsigned past the last.
    if (!(whole >= 0.0f && whole <= static_cast<f32>(mission_last_hour_row))) return mission_last_hour_row;
    return static_cast<u32>(whole);
}

u32 mission_check_values(entity_t* reporter, def_pool_t* mission, const char* file)
{
    if (!mission) return 0;
    u32 held = 0;
    for (const section_rules_t& section : section_rules) {
        def_obj_t* object = mission->find(section.name, -1, false);
        if (!object) continue;
        if (!section.records) {
            held += check_object(reporter, object, section.rules, file, section.name);
            continue;
        }
        for (i32 i = 0; i < object->count(); ++i) {
            def_obj_t* record = object->get(i);
            char path[160];
            std::snprintf(path, sizeof path, "%s.%s", section.name, record->get_name());
            held += check_object(reporter, record, section.rules, file, path);
            if (std::strcmp(section.name, "animals") != 0) continue;
            // An antler side's description is a child of the animal, found by its name in any
            // case, as the deer's look-up finds it.
            for (i32 j = 0; j < record->count(); ++j) {
                def_obj_t* side = record->get(j);
                if (!antler_side(side->get_name())) continue;
                char side_path[224];
                std::snprintf(side_path, sizeof side_path, "%s.%s", path, side->get_name());
                held += check_object(reporter, side, rules_of(antler_rules), file, side_path);
            }
        }
    }
    return held;
}
