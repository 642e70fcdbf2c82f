// A source that attracts or repels animals (the hunter's carcass, a bait, a call, a scent): the
// record its owner embeds, loaded from the owner's definition and published to the AI
// environment while it acts. The environment keeps a published copy; withdraw takes it back.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
class ai_environment_t;
class def_obj_t;
class entity_base_t;
class stimulus_source_t;

// Gives the source embedded in an owner's entity, so that a published copy finds its record.
using stimulus_accessor_fn = stimulus_source_t* (*)(entity_base_t* owner);

// Bits of a stimulus entry's flags.
constexpr u8 stimulus_any_gender = 0x1;    // every gender of the entry's species
constexpr u8 stimulus_all_species = 0x2;   // every species

// Attract types.
constexpr u32 stimulus_visual = 0;
constexpr u32 stimulus_smell = 1;

// Appetites an entry feeds.
constexpr u8 stimulus_food = 0;
constexpr u8 stimulus_sexual = 1;

constexpr u8 stimulus_fades = 0x1;            // bit of stimulus_source_t::flags
constexpr u32 stimulus_entry_block = 8;       // the entry array grows by this many
constexpr f32 stimulus_default_range = 25000.0f;   // world units, without "effect_range"
constexpr f32 stimulus_units_per_metre = 50.0f;

// One attract or repel entry of a source.
struct stimulus_entry_t {
    f32 weight;      // how strongly the entry acts
    u32 species;     // the species' "index" in the game definitions
    u32 gender;      // the gender object's "gender" value; read without stimulus_any_gender
    u8 flags;        // stimulus_any_gender, stimulus_all_species
    u8 appetite;     // stimulus_food or stimulus_sexual
};

// The copy of a source the AI environment keeps while it is published.
struct stimulus_published_t {
    u32 kind;                        // low 2 bits: the attract type
    u8 state;                        // bit 0 hunter attached, bit 1 fading
    f32 effect_range;                // world units
    f32 strength;                    // 1.0 when published, falling while it fades
    f32 start_strength;              // 1.0
    f32 remaining;                   // s of fading left
    f32 fade_time;                   // s
    vec3 position;                   // world units; unused while hunter attached
    u32 id;                          // the source's id
    c_item_t* owner;                 // counted: the owner entity's item
    stimulus_accessor_fn accessor;   // finds the record on the owner's entity
};

constexpr u8 stimulus_published_attached = 0x1;
constexpr u8 stimulus_published_fading = 0x2;

// An animal's match of one source (kept per source id by the animal): which appetites the
// source feeds for it and how strongly, negative for a repelling source.
struct stimulus_match_t {
    u8 state;        // stimulus_match_applies, stimulus_match_evaluated
    u8 has_food;     // a food weight was matched
    u8 has_sexual;   // a sexual weight was matched
    f32 food;        // summed weight of the food entries that apply
    f32 sexual;      // summed weight of the sexual entries that apply
};

constexpr u8 stimulus_match_applies = 0x1;     // the source concerns the animal
constexpr u8 stimulus_match_evaluated = 0x2;   // the match is filled

// What the published sources exert on one animal, per appetite (stimulus_food, stimulus_sexual).
struct stimulus_pull_t {
    f32 sum[2];          // summed strength x weight of every source that applied
    f32 strongest[2];    // the largest single value
    vec3 position[2];    // where the strongest source of the appetite stands; world units
    bool found[2];       // some source fed the appetite
};

class stimulus_source_t {
public:
    stimulus_entry_t* entries = nullptr;   // attract entries, then the repel entries; owned
    stimulus_entry_t* repel = nullptr;     // the first repel entry, into entries
    u32 attract_count = 0;
    u32 repel_count = 0;
    u32 capacity = 0;                      // entries allocated
    u8 flags = 0;                          // stimulus_fades
    f32 fadeout_time = 0.0f;               // s
    u32 attract_type = stimulus_smell;     // stimulus_visual or stimulus_smell
    bool hunter_attached = false;          // the source takes the hunter's position
    f32 effect_range = 0.0f;               // world units
    i32 id = -1;                           // given by load; -1 before

    stimulus_source_t() = default;
    stimulus_source_t(const stimulus_source_t&) = delete;
    stimulus_source_t& operator=(const stimulus_source_t&) = delete;
    ~stimulus_source_t() { clear(); }

    // Empties the record: no entries, no fading, type smell, not attached, range 0, id -1. The
    // entry array is not freed (clear does that).
    void init();
    // Frees the entry array.
    void clear();
    // Reads the source definition ("fadeout_time", "attract_type", "hunter_attached",
    // "effect_range" in metres, "attract%d" and "repell%d" entries by species, gender and
    // appetite, checked against "/defs/game.def"). The environment, when there is one, gives
    // the id. Faulty entries are reported and skipped; false when the game definitions cannot
    // be read or memory is short (reported).
    [[nodiscard]] bool load(const def_obj_t* definition, ai_environment_t* environment);
    // Adds a published copy to the environment's sources, holding a reference on the owner;
    // nothing without an environment. False when the environment refuses it (reported).
    bool publish(ai_environment_t* environment, c_item_t* owner, stimulus_accessor_fn accessor, const vec3& position) const;
    // Removes every published copy with this source's id, dropping the owner references.
    void withdraw(ai_environment_t* environment) const;
    // Matches the entries against an animal of the species index and gender value: the attract
    // entries first; only when none of them applies, the repel entries, with their weights
    // negated. Fills out (evaluated bit set) and returns whether any entry applied.
    bool match(u32 species, u32 gender, stimulus_match_t* out) const;

private:
    [[nodiscard]] bool add_entry(const stimulus_entry_t& entry, bool is_repel);
};
