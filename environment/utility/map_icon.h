// A named icon at a place for the hunter's map ("utility.map_icon"): at init it becomes a marker
// of the level controller's map list and the entity sleeps.
#pragma once

#include "module/base/object_e.h"

constexpr u32 map_icon_name_size = 64;   // bytes of "icon", terminator included

class map_icon_t : public object_e {
public:
    char icon[map_icon_name_size] = {};   // icon name; "icon"

    // Exposed values: "icon", then the spatial entity's.
    static const evalue_def_t defs[];
    static const entity_stages_t init_stages;   // -10, 0 (the marker), 10

    map_icon_t();
    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "map_icon"; }
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    i32 init(i32 stage) override;
};
