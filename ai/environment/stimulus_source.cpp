/*
 * Turns a source's text definition into an array of weighted entries, offers a copy of the
 * source's state to the AI environment, and answers how strongly the source acts on a given
 * animal. Loading resets the record, takes an id, checks each entry against the species of the
 * game definitions and appends the good ones, attract entries before repel entries in one array.
 * Publishing copies the loaded settings together with the owner and an accessor; the entries
 * themselves stay here. Load therefore has to come before publish, and withdraw finds the copies
 * by the id load gave. Matching reads only the entry array.
 */
#include "ai/environment/stimulus_source.h"

#include <strings.h>

#include <cstring>

#include "ai/environment/ai_environment.h"
#include "module/base/host_table.h"
#include "module/base/cache_item.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/vtext.h"

void stimulus_source_t::init()
{
    // With no attract entries the repel run begins at the start of the array. The capacity is left
    // alone, so a second load fills the array already allocated.
    repel = entries;
    attract_count = 0;
    repel_count = 0;
    flags = 0;
    fadeout_time = 0.0f;
    attract_type = stimulus_smell;
    hunter_attached = false;
    effect_range = 0.0f;
    id = -1;
}

void stimulus_source_t::clear()
{
    // The pointer and the capacity are reset along with the free, so a repeated call, such as the
    // destructor's after an explicit clear, frees nothing, and a later add_entry allocates afresh.
    if (entries) host->mem_sys_free(entries);
    entries = nullptr;
    repel = nullptr;
    attract_count = 0;
    repel_count = 0;
    capacity = 0;
}

namespace {

constexpr u32 def_flags = 0xa00;            // resource flags of a definition file
constexpr const char* game_defs = "/defs/game.def";
constexpr u32 max_parts = 5;                // one more than an entry may have, to see too many
constexpr u32 entry_text_size = 256;

// The entry's value split at ':' into parts (pointers into text); the number of parts, or 0
// when the value is empty or longer than the buffer.
u32 split_entry(const char* value, char* text, const char** parts)
{
    // A value of 255 characters still fits with its terminator; one of 256 is refused, which makes
    // the unbounded copy below fit.
    if (!value || !value[0] || std::strlen(value) >= entry_text_size) return 0;
    std::strcpy(text, value);
    u32 count = 0;
    // Cuts in place: each colon becomes a terminator and the next part starts behind it. Empty
    // parts count too, so "a::b" gives three. Splitting stops at the fifth part, which is enough
    // for the caller to refuse the entry.
    for (char* at = text; count < max_parts;) {
        parts[count++] = at;
        char* colon = std::strchr(at, ':');
        if (!colon) break;
        *colon = '\0';
        at = colon + 1;
    }
    return count;
}

// One kind of entry key, with the words of its messages.
struct entry_kind_t {
    const char* key;             // "attract" or "repell"
    const char* index_missing;   // a species without "index" in the four-part form
};
constexpr entry_kind_t attract_kind = {"attract", "[stimulus_source_t] cannot get animal species (%s) index"};
constexpr entry_kind_t repel_kind = {"repell", "[stimulus_source_t] cannot find animal species (%s) index"};

// Parses one entry against the species of the game definitions; false (reported) when any part
// is invalid.
bool parse_entry(const entry_kind_t& kind, i32 index, const char* value, const def_obj_t* species,
                 const char* owner, stimulus_entry_t* out)
{
    // The parts point into this local buffer, so they end with the call; the resulting entry holds
    // numbers only.
    char text[entry_text_size];
    const char* parts[max_parts] = {};
    const u32 count = split_entry(value, text, parts);
    // Three parts are species, weight and appetite; four are species, gender, weight and appetite.
    if (count != 3 && count != 4) {
        host->error("[stimulus_source_t] invalid (%s%i) of (%s)", kind.key, index, owner);
        return false;
    }
    *out = stimulus_entry_t{0.0f, 0, 0, 0, stimulus_food};
    // "all" is special only in the three-part form. With four parts it is looked up like any other
    // species name, since a gender is defined under one species.
    if (count == 3 && strcasecmp(parts[0], "all") == 0) {
        out->flags = stimulus_all_species;
    } else {
        const def_obj_t* kind_def = species->find(parts[0]);
        if (!kind_def) {
            host->error("[stimulus_source_t] invalid animal species (%s) for (%s%.2i) of (%s) !", parts[0], kind.key,
                        index, owner);
            return false;
        }
        // Tested apart from get_int, whose default of 0 could not be told from a species whose
        // index really is 0.
        if (!kind_def->get_value("index")) {
            if (count == 3) host->error("[stimulus_source_t] cannot get animal species (%s) index", parts[0]);
            else host->error(kind.index_missing, parts[0]);
            return false;
        }
        out->species = static_cast<u32>(kind_def->get_int("index", 0));
        if (count == 3) {
            out->flags = stimulus_any_gender;
        } else {
            const def_obj_t* gender = kind_def->find(parts[1]);
            if (!gender) {
                host->error("[stimulus_source_t] invalid animal species (%s) gender (%s) for (%s%.2i) of (%s) !",
                            parts[0], parts[1], kind.key, index, owner);
                return false;
            }
            // Same reason as for the species index: a missing value must not pass for gender 0.
            if (!gender->get_value("gender")) {
                host->error("[stimulus_source_t] cannot find animal (%s.%s) gender value index", parts[0], parts[1]);
                return false;
            }
            out->gender = static_cast<u32>(gender->get_int("gender", 0));
        }
    }
    // Counted from the end, so one line serves both forms: the weight is parts[1] of three or
    // parts[2] of four, and the appetite follows it.
    out->weight = v_atof(parts[count - 2]);
    const char* appetite = parts[count - 1];
    if (strcasecmp(appetite, "food") == 0) {
        out->appetite = stimulus_food;
    } else if (strcasecmp(appetite, "sexual") == 0) {
        out->appetite = stimulus_sexual;
    } else {
        host->error("[stimulus_source_t] invalid appetite category (%s) of (%s)", appetite, owner);
        return false;
    }
    return true;
}

}  // namespace

bool stimulus_source_t::load(const def_obj_t* definition, ai_environment_t* environment)
{
    // Done before any check, so a load that fails early leaves an empty record rather than the
    // entries of an earlier one.
    init();
    // The id is taken even when the definition turns out to be null. Without an environment it
    // stays -1.
    if (environment) id = static_cast<i32>(environment->take_source_id());
    if (!definition) return false;
    const char* owner = definition->get_name();
    // Kept for the whole function because species, which comes from this pool, is used until the
    // last entry is parsed.
    res_lock_t lock(game_defs, def_flags);
    const auto* defs = lock.get<def_pool_t>();
    if (!defs) {
        host->error("[stimulus_source_t] cannot load game.def !");
        return false;
    }
    const def_obj_t* species = defs->find("species");
    if (!species) {
        host->error("[stimulus_source_t] cannot find (%s) section in game.def", "species");
        return false;
    }

    if (definition->get_value("fadeout_time")) {
        const f32 fade = definition->get_real("fadeout_time", 0.0f);
        // Zero or a negative time is reported and leaves the source without fading; the load goes
        // on.
        if (fade > 0.0f) {
            flags |= stimulus_fades;
            fadeout_time = fade;
        } else {
            host->error("[stimulus_source_t] invalid item fadout time (%f)", static_cast<double>(fade));
        }
    }
    // An unknown word is reported and keeps the smell type set by init.
    if (const char* type = definition->get_value("attract_type")) {
        if (strcasecmp(type, "visual") == 0) attract_type = stimulus_visual;
        else if (strcasecmp(type, "smell") == 0) attract_type = stimulus_smell;
        else host->error("[stimulus_source_t] invalid attract_type (%s) of (%s)", type, owner);
    }
    hunter_attached = definition->get_bool("hunter_attached", false);
    // An "effect_range" of 100 becomes 5000 world units; the default of 25000 equals 500 metres.
    effect_range = definition->get_value("effect_range")
                       ? definition->get_real("effect_range", 0.0f) * stimulus_units_per_metre
                       : stimulus_default_range;

    // The attract entries first, then the repel entries behind them in the same array.
    for (const entry_kind_t* kind : {&attract_kind, &repel_kind}) {
        // Numbering starts at 0 and the first missing index ends the run, so with entries 0, 1 and
        // 3 the last is not read. An invalid entry does not end it.
        for (i32 i = 0;; ++i) {
            const char* value = definition->get_value(kind->key, i);
            if (!value) break;
            stimulus_entry_t entry;
            if (!parse_entry(*kind, i, value, species, owner, &entry)) continue;
            // Only a failed allocation stops the load here; entries appended before it remain in
            // the record.
            if (!add_entry(entry, kind == &repel_kind)) return false;
        }
    }
    return true;
}

// Appends to the attract run (while no repel entry exists) or to the repel run.
bool stimulus_source_t::add_entry(const stimulus_entry_t& entry, bool is_repel)
{
    const u32 used = attract_count + repel_count;
    // Grows by whole blocks, from 0 to 8 to 16 entries. The old array is freed only after its
    // copy, so a failed allocation leaves the record as it was.
    if (used == capacity) {
        const u32 grown_capacity = capacity + stimulus_entry_block;
        auto* grown = static_cast<stimulus_entry_t*>(host->mem_sys_alloc(sizeof(stimulus_entry_t) * grown_capacity));
        if (!grown) {
            host->error("[stimulus_source_t] cannot grow the entries to %u", grown_capacity);
            return false;
        }
        if (used) std::memcpy(grown, entries, sizeof(stimulus_entry_t) * used);
        if (entries) host->mem_sys_free(entries);
        entries = grown;
        capacity = grown_capacity;
    }
    // Placing at the end is right for an attract entry only while no repel entry exists; otherwise
    // it would land in the repel run and shift the boundary. Load keeps this order by finishing
    // one kind before the other.
    entries[used] = entry;
    if (is_repel) ++repel_count;
    else ++attract_count;
    // Renewed on every append, since the array may have moved or the attract run grown.
    repel = entries + attract_count;
    return true;
}

bool stimulus_source_t::publish(ai_environment_t* environment, c_item_t* owner, stimulus_accessor_fn accessor,
                                const vec3& position) const
{
    // Having no environment counts as success, so false means a refused copy.
    if (!environment) return true;
    stimulus_published_t p{};
    p.kind = attract_type & 3u;
    p.state = static_cast<u8>((hunter_attached ? stimulus_published_attached : 0) |
                              ((flags & stimulus_fades) ? stimulus_published_fading : 0));
    p.effect_range = effect_range;
    p.strength = 1.0f;
    p.start_strength = 1.0f;
    // Both times start equal; they stay 0 for a source that does not fade.
    p.remaining = (flags & stimulus_fades) ? fadeout_time : 0.0f;
    p.fade_time = p.remaining;
    // An attached source leaves the position at zero, as it goes with the hunter.
    if (!hunter_attached) p.position = position;
    p.id = static_cast<u32>(id);
    p.owner = owner;
    p.accessor = accessor;
    // The reference is taken before the copy is handed over, so the environment does not hold an
    // owner without one. If it refuses the copy, the reference is given back below.
    if (owner) host->ci_inc_refs(owner);
    if (environment->add_source(p)) return true;
    if (owner) host->ci_dec_refs(owner);
    return false;
}

void stimulus_source_t::withdraw(ai_environment_t* environment) const
{
    if (environment) environment->remove_sources(static_cast<u32>(id));
}

namespace {

// Adds the entries that apply to an animal of the species and gender into the match, each
// weight times sign; true when any applied.
bool match_entries(const stimulus_entry_t* entries, u32 count, u32 species, u32 gender, f32 sign,
                   stimulus_match_t* out)
{
    bool any = false;
    for (u32 i = 0; i < count; ++i) {
        const stimulus_entry_t& e = entries[i];
        // An entry for all species ignores its species and gender fields, which parsing left at 0.
        const bool applies = (e.flags & stimulus_all_species) ||
                             (e.species == species && ((e.flags & stimulus_any_gender) || e.gender == gender));
        if (!applies) continue;
        any = true;
        const f32 w = sign * e.weight;
        // The has flag decides between setting and adding. Food entries of 2.0 and 0.5 sum to 2.5,
        // or to -2.5 with the repel sign. An entry of weight 0 still sets the flag.
        u8* has = e.appetite == stimulus_food ? &out->has_food : &out->has_sexual;
        f32* weight = e.appetite == stimulus_food ? &out->food : &out->sexual;
        *weight = *has ? *weight + w : w;
        *has = 1;
    }
    return any;
}

}  // namespace

bool stimulus_source_t::match(u32 species, u32 gender, stimulus_match_t* out) const
{
    *out = stimulus_match_t{};
    // Set even when nothing applies, so an animal without a match differs from one not yet
    // evaluated.
    out->state = stimulus_match_evaluated;
    // Repel entries count only for animals no attract entry concerns.
    const bool applies = match_entries(entries, attract_count, species, gender, 1.0f, out) ||
                         match_entries(repel, repel_count, species, gender, -1.0f, out);
    if (applies) out->state |= stimulus_match_applies;
    return applies;
}
