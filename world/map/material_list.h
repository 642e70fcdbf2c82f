// The map's material list ("textures"): the file names of the materials that the geometry
// chunks name by index, and the material items they resolve to.
#pragma once

#include "tolv/types.h"

struct c_item_t;

constexpr u32 material_name_size = 64;   // bytes of a name in the file, terminator included

struct material_entry_t {
    char name[material_name_size];   // file name as listed, zero-terminated
    c_item_t* item;                  // material item once resolved; counted, 0 before
};

// The loaded list: the entry count, then the entries.
struct material_list_t {
    u32 count;
    u32 spare;
    material_entry_t entries[];
};

// Checks a "textures" file (count against the size, a terminator in every name); on success
// *bytes is the loaded list's size. A count of 0 or less is an empty list.
[[nodiscard]] bool material_list_measure(const void* file, size_t size, const char* name, u64* bytes);
// Writes an accepted file into block (of the measured size); items stay 0.
material_list_t* material_list_lay_out(void* block, const void* file, size_t size);
// The resource name of a listed file: a name beginning with "shaders" loses its first 8
// characters and goes below "/materials/"; the first "." and what follows become ".mat".
// False when the result does not fit in cap bytes.
[[nodiscard]] bool material_resource_name(const char* listed, char* out, size_t cap);
