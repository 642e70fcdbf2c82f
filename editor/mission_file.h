// The mission file as the editor makes and keeps it: its path, its sections in their fixed order,
// the records placed in them with each kind's keys, the new plain file and the enciphered save.
#pragma once

#include <cstddef>

#include "module/base/level_goals.h"
#include "tolv/types.h"

class def_obj_t;
class def_pool_t;

constexpr const char* mission_extdefs = "/defs/basedefs.def";     // external definitions of a new mission
constexpr const char* mission_animal_base = "/ai_type";           // the object every animal record inherits from
constexpr i32 mission_section_count = 10;                         // sections of a file the editor saved
constexpr i32 mission_added_sections = 9;                         // sections made whenever a mission is opened
constexpr i32 mission_start_time = 7;                             // "time" of a new mission: 12:00
constexpr i32 mission_write_flags = 0x301;                        // write, create, truncate
constexpr i32 mission_write_mode = 0666;                          // permissions of a written file

// Kinds of placed objects, as the editor's object nodes number them; 3 is the area's own start
// position, which has no record.
constexpr i32 mission_kind_animal = 0;
constexpr i32 mission_kind_script_point = 1;
constexpr i32 mission_kind_start_position = 2;
constexpr i32 mission_kind_area_start = 3;
constexpr i32 mission_kind_container = 4;
constexpr i32 mission_kind_trail = 5;
constexpr i32 mission_kind_checkpoint = 6;
constexpr i32 mission_kind_ambient_animal = 7;
constexpr i32 mission_kind_count = 8;

// The section at a place of the file's order (0 "general" .. 9 "ambient_animals"); null outside.
const char* mission_section_name(i32 number);
// The word its records are made with ("animal" for "animals"); null for the sections of keys
// ("general", "goals", "gear") and outside the order.
const char* mission_record_word(i32 number);
// The section number of a kind's records; -1 for the area's start position and unknown kinds.
i32 mission_section_of_kind(i32 kind);

// Forms "/missions/<name>.def" into out (mission_path_size bytes at least). A name that is empty,
// holds anything but letters, digits and "_", or makes a path of more than 63 characters is
// refused with a message, and out is left empty.
[[nodiscard]] bool mission_path(const char* name, char* out, size_t size);

// The replace question of an existing mission: the question text (a translation, so data, never
// used as a format) with its first "%s" replaced by the path and every other character as it
// stands, cut to fit out (size bytes, terminated when size > 0).
void mission_replace_question(const char* question, const char* path, char* out, size_t size);

// Adds every missing section of the first nine, in the file's order, behind those present; a
// section that is there is never replaced. False when the host had no memory (reported); the
// sections added before stay.
[[nodiscard]] bool mission_add_sections(def_pool_t* pool);

// The lowest index, counted from 0, at which the section holds no record of the word.
i32 mission_free_index(const def_obj_t* section, const char* word);

// Makes a record of a kind at a world position (3 floats), in its section (made when missing), at
// the lowest free index, with the keys the kind is made with: animals inherit from "/ai_type",
// script points get "radius" 1000, checkpoints "diameter" 500, then "position", and the kinds
// that face a way "orientation" (0, 0, -1). A start position first removes every other: a mission
// holds at most one. Null for an unknown kind or when the host had no memory (reported, nothing
// added).
def_obj_t* mission_new_record(def_pool_t* pool, i32 kind, const f32* position);

// Writes the plain file of a new mission on an area: the external definitions, "general" with
// "area", "time" 7, "wind_dir" (0, 0, -1) and "name" (the name typed for it), and the eight empty
// sections after it. A file that cannot be created is reported as "Error opening file '%s'.
// [%s]"; a failure after that removes the unfinished file. False on any failure.
[[nodiscard]] bool mission_write_new(const char* path, const char* area, const char* name);

// Saves a mission: the pool is written plain to "<path>.new", enciphered there under the
// engine's default key (the key every reader of missions deciphers with) and renamed over the
// path. Any failure is reported ("Cannot open file '%s' for writing. [%s]" when the file cannot
// be made), removes "<path>.new" and leaves the file at the path as it was; false then.
[[nodiscard]] bool mission_save(const char* path, const def_pool_t* pool);
