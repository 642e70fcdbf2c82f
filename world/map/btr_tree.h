// A sector's collision tree (".btr"): bounding-volume nodes depth first, leaves holding the
// feature ids of the sector's triangles. Loaded into one block of cd_bvnode_t records whose
// root is the block's first node; the mover shifts the child pointers.
#pragma once

#include "world/collision/cd_geo.h"

// Checks a .btr file: node kinds, counts and boxes against the size, depth at most
// map_tree_depth_limit, nothing after the tree. On success *bytes is the loaded block's size.
[[nodiscard]] bool btr_measure(const void* file, size_t size, const char* name, u64* bytes);
// Writes an accepted file into block (of the measured size), mirroring the leaf boxes in z and
// bounding inner nodes by their children; returns the root.
cd_bvnode_t* btr_lay_out(void* block, const void* file, size_t size);
// Moves a laid-out tree of size bytes to new_place (overlap allowed), fixing child pointers.
void btr_move(cd_bvnode_t* root, void* new_place, size_t size);
