// The light maps of one geometry chunk ("lmap%04x"): groups of RGB light maps, each group for
// one mesh of the map. Loaded into one block of records, each followed by its RGBA texels; the
// records of a group are linked, and the first of each group is what the mesh's light-map
// child item addresses.
#pragma once

#include "tolv/types.h"

constexpr u32 lmap_no_controller = 0xFFFFFFFFu;   // a light map without light controller

// One loaded light map; texels follow the record in the same block.
struct lmap_rec_t {
    u16 width;
    u16 height;
    u16 mesh_ref;          // the group's mesh reference (into mesh.dat)
    u16 a;                 // renderer's values, passed through
    u16 b;
    u16 spare;             // 0
    u16 one;               // 1
    u16 five;              // 5
    u32 two;               // 2
    u16 group_width;       // first record of a group: its width, else 0
    u16 group_height;      // first record of a group: its height, else 0
    u32 group_count;       // first record of a group: light maps in the group, else 0
    lmap_rec_t* next;      // next record of the same group; 0 at the group's end
    u8* texels;            // 4 bytes per texel (RGBA, alpha 255), width x height
    u32 zero[2];
};

// Checks a light-map file: every group header and texel block inside the file, every mesh
// reference below ref_count. On success *bytes is the loaded block's size.
[[nodiscard]] bool lmap_measure(const void* file, size_t size, const char* name, u32 ref_count, u64* bytes);
// Writes the records of an accepted file into block (of the measured size). A light
// controller id is reported ("can't map light controller %ld") and otherwise ignored.
void lmap_lay_out(void* block, const void* file, size_t size);
// The record after rec in the block, or 0 past the block's end.
const lmap_rec_t* lmap_next_record(const void* block, size_t size, const lmap_rec_t* rec);
// Moves a block of size bytes to new_place (overlap allowed), fixing texel and next pointers.
void lmap_move(void* block, void* new_place, size_t size);
