// The base of map-like entities: a spatial entity that names a map folder ("path") and keeps
// the folder's visibility tree item.
#pragma once

#include "module/base/object_e.h"

struct c_item_t;

constexpr u32 world_eflag = 0x100;   // entity flag bit of every map-like entity

class world_e : public object_e {
public:
    c_item_t* vtree = nullptr;   // "vtree.bsp" of the folder; counted and locked, 0 without one
    char path[64] = {};          // the map folder; exposed as "path"
    u8 enabled = 1;

    // Exposed values: "path", then the spatial entity's.
    static const evalue_def_t defs[];

    world_e();
    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "world"; }
};
