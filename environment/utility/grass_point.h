// A marker with a radius ("utility.grass_point"), placed by the mission editor; it sleeps from
// its init on and nothing reads the radius.
#pragma once

#include "module/base/object_e.h"

class grass_point_t : public object_e {
public:
    f32 radius = 500.0f;   // world units; "radius"

    // Exposed values: "radius", then the spatial entity's.
    static const evalue_def_t defs[];
    static const entity_stages_t init_stages;   // -10, 0 (sleep), 10

    grass_point_t();
    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "grass_point"; }
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    i32 init(i32 stage) override;
};
