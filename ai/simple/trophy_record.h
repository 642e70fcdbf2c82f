// The trophy record's keys that the hits, the kill and the bagging of an animal write: who shot
// and from how near, the kill zone, the hunt clock and the local time of the kill, the kept hit
// records with their stuck projectiles, and the hunt clock at bagging. The record itself is a
// definition object the animal makes at its first accepted hit; docs/formats/profile.md lists
// every key with its type and writer.
#pragma once

#include <ctime>

#include "ai/simple/ai_hit_record.h"
#include "tolv/types.h"

class def_obj_t;

constexpr u32 trophy_time_size = 128;    // "kill_time_human": at most 127 characters
constexpr u32 trophy_name_size = 256;    // "shoot_by" buffer, terminator included

// Names a stuck-projectile bit for "hit_arrow"; null when the bit has no name.
class trophy_bit_names_t {
public:
    virtual const char* bit_name(i32 bit) const = 0;

protected:
    ~trophy_bit_names_t() = default;
};

// "shoot_by" of a hunter record: its "name", or "name (second)" when "use_second_name" is set
// and "second_name" is not empty. "@@g_pp_unnamed@@" without a record.
void trophy_shooter_name(const def_obj_t* hunter, char* out, u32 size);
// "%m/%d/%Y  %I:%M %p" of the local time; "" when the time cannot be turned (false).
bool trophy_time_human(std::time_t when, char (&out)[trophy_time_size]);

// An accepted hit: "shoot_by", and "shoot_distance" when absent or farther than distance, so
// the record keeps the shortest.
void trophy_write_shot(def_obj_t* trophy, const char* shooter, f32 distance);
// A death by a hit: "kill_zone", "kill_time", "kill_time_human", one "hit" element of the kept
// bytes per hit record in hit order, and a "hit_arrow" element at the hit's index for each
// record with a stuck model whose bit has a name.
void trophy_write_kill(def_obj_t* trophy, const char* zone_label, f32 clock, std::time_t when,
                       const ai_hit_record_t* hits, u32 hit_count, const trophy_bit_names_t* names);
// Bagging: "bagged_time".
void trophy_write_bagged(def_obj_t* trophy, f32 clock);
