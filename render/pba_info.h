// The compiled behaviour description of a model: one relocatable record built by the .pba parser
// and held in the memory of the file's cache item. Every offset is relative (to the record or to
// the sub-record named); every sub-record starts on a 4-byte boundary, its name inline after its
// fixed fields. A table offset of -1 with a count of 0 means none.
#pragma once

#include <new>

#include "tolv/c_item.h"
#include "tolv/types.h"
#include "tolv/vptrhash.h"

constexpr u8 pba_any_state = 255;          // feature pair byte: any / unchanged
constexpr u32 pba_max_table = 128;         // entries of a section's offset table

// Attribute types.
constexpr u32 pba_attr_float = 0;
constexpr u32 pba_attr_int = 1;
constexpr u32 pba_attr_string = 2;

// Event types.
constexpr u32 pba_ev_warp = 0;
constexpr u32 pba_ev_anim = 1;
constexpr u32 pba_ev_info = 2;
constexpr u32 pba_ev_sound = 3;
constexpr u32 pba_ev_weight = 4;

constexpr u32 pba_anim_proportional = 0x1; // anim body flags
constexpr u32 pba_bhv_from_any = 0x1;      // behaviour flags: some feature given from any state

template <typename T>
inline T* pba_at(const void* base, i32 offset)
{
    return reinterpret_cast<T*>(const_cast<char*>(static_cast<const char*>(base)) + offset);
}

// A feature: a named property with a finite set of states.
struct pba_feature_t {
    u32 state_count;
    i32 state_table;            // offset from this record of state_count u32 offsets (from this record) of the names
    i32 simple_by_state;        // offset from this record of state_count i32: simple transition into the state, -1 none
    const char* name() const { return reinterpret_cast<const char*>(this + 1); }
    const char* state_name(u32 s) const { return pba_at<const char>(this, pba_at<const u32>(this, state_table)[s]); }
    i32* simple_table() const { return pba_at<i32>(this, simple_by_state); }
    // State index of a name (compared without regard to case), -2 when none.
    i32 find_value(const char* state) const;
};
static_assert(sizeof(pba_feature_t) == 12);

struct pba_attribute_t {
    u32 type;                   // pba_attr_*
    u32 value;                  // float bits, integer, or for a string its offset from this field (0 none)
    const char* name() const { return reinterpret_cast<const char*>(this + 1); }
};
static_assert(sizeof(pba_attribute_t) == 8);

struct pba_animation_t {
    i32 path;                   // offset from this record of the animation file path
    i32 priority;               // added to the priority of its descriptors
    i32 psm_anim;               // the model plug-in's animation index, -1 while not loaded
    float length;               // seconds, from the plug-in; 1.0 while not loaded
    const char* name() const { return reinterpret_cast<const char*>(this + 1); }
    const char* file() const { return pba_at<const char>(this, path); }
};
static_assert(sizeof(pba_animation_t) == 16);

// A behaviour, and every complex transition.
struct pba_behavior_t {
    u32 size;                   // bytes of the whole record, channel table included
    u32 flags;                  // pba_bhv_from_any
    i32 feature_pairs;          // offset from this record: 2 bytes per feature, [0] required, [1] left
    i32 attribute_values;       // offset from this record: one u32 per attribute
    u32 channel_count;
    i32 channel_table;          // offset from this record of channel_count u32 offsets from this record
    const char* name() const { return reinterpret_cast<const char*>(this + 1); }
    const u8* pairs() const { return pba_at<const u8>(this, feature_pairs); }
    struct pba_channel_t* channel(u32 i) const;
};
static_assert(sizeof(pba_behavior_t) == 24);

struct pba_channel_t {
    u32 event_count;
    i32 first_event;            // offset from this record; events follow contiguously
    float probability;          // -1.0 when not given
    const char* name() const { return reinterpret_cast<const char*>(this + 1); }
};
static_assert(sizeof(pba_channel_t) == 12);

inline pba_channel_t* pba_behavior_t::channel(u32 i) const
{
    return pba_at<pba_channel_t>(this, pba_at<const u32>(this, channel_table)[i]);
}

struct pba_event_t {
    u32 type;                   // pba_ev_*
    float time;                 // seconds from the channel's start
};

struct pba_anim_body_t {
    i32 animation;              // animation record index, -1 none
    float length;               // seconds
    float s_weight;
    float e_weight;
    u32 flags;                  // pba_anim_proportional
};

struct pba_ev_value_t { pba_event_t head; float value; };                 // warp, weight
struct pba_ev_anim_t { pba_event_t head; pba_anim_body_t body; };
struct pba_ev_text_t { pba_event_t head; char text[64]; };              // info, sound
static_assert(sizeof(pba_ev_value_t) == 12 && sizeof(pba_ev_anim_t) == 28 && sizeof(pba_ev_text_t) == 72);

// Size of an event record by type; 0 for an unknown type.
inline u32 pba_event_size(u32 type)
{
    switch (type) {
    case pba_ev_warp: case pba_ev_weight: return 12;
    case pba_ev_anim: return 28;
    case pba_ev_info: case pba_ev_sound: return 72;
    default: return 0;
    }
}

struct pba_simple_t {
    u32 feature;
    u32 state;
    u8 single_frame;
    u8 pad[3];
    u32 unused_type;
    float unused_time;
    pba_anim_body_t body;
};
static_assert(sizeof(pba_simple_t) == 40);

struct pba_info_t {
    c_item_t* owner;            // the .pba item whose memory holds the record (borrowed)
    u32 feature_count;
    i32 feature_table;
    u32 attribute_count;
    i32 attribute_table;
    u32 animation_count;
    i32 animation_table;
    u32 behavior_count;
    i32 behavior_table;
    u32 complex_count;
    i32 complex_table;
    u32 simple_count;
    i32 simple_first;           // the first of simple_count contiguous 40-byte records
    i32 model_path;
    i32 tag;
    c_item_t* model_item;       // the model file's item (counted while set)
    alignas(8) unsigned char code_cache_space[sizeof(vptrhash_t)];   // compiled code by key, built in the item

    vptrhash_t* code_cache() { return std::launder(reinterpret_cast<vptrhash_t*>(code_cache_space)); }
    const char* model() const { return pba_at<const char>(this, model_path); }
    pba_feature_t* feature(u32 i) const { return pba_at<pba_feature_t>(this, pba_at<const u32>(this, feature_table)[i]); }
    pba_attribute_t* attribute(u32 i) const { return pba_at<pba_attribute_t>(this, pba_at<const u32>(this, attribute_table)[i]); }
    pba_animation_t* animation(u32 i) const { return pba_at<pba_animation_t>(this, pba_at<const u32>(this, animation_table)[i]); }
    pba_behavior_t* behavior(u32 i) const { return pba_at<pba_behavior_t>(this, pba_at<const u32>(this, behavior_table)[i]); }
    pba_behavior_t* complex(u32 i) const { return pba_at<pba_behavior_t>(this, pba_at<const u32>(this, complex_table)[i]); }
    pba_simple_t* simple(u32 i) const { return pba_at<pba_simple_t>(this, simple_first + 40 * static_cast<i32>(i)); }

    // Index of a name (compared without regard to case, first match), -2 when none.
    i32 find_feature(const char* name) const;
    i32 find_animation(const char* name) const;
    i32 find_behavior(const char* name) const;
};
