// A decal placer ("decals.wrap.placer"): casts decal_count marks of its decal script from its
// position towards a point once at level start, each turned by a seeded random spread. Its
// marks are persistent: the block cache's trimming never drops them.
#pragma once

#include "module/base/object_e.h"

constexpr u32 decal_placer_script_size = 64;   // bytes of "decal_script", terminator included
constexpr i32 decal_placer_stage = 1009;        // the init stage that casts the marks

class decal_placer_t : public object_e {
public:
    char decal_script[decal_placer_script_size] = {};   // block script of the marks; "decal_script"
    i32 decal_count = 1;                                // marks cast; "decal_count"
    i32 rand_seed = 12345;                              // seed of the spread; "rand_seed"
    vec3 fluctuation;                                   // angle spread per axis, degrees; "fluctuation"
    vec3 project_direction{0.0f, -10.0f, 0.0f};         // the point aimed at; after init the
                                                        //   direction to it; "project_direction"

    // Exposed values: "decal_script", "decal_count", "rand_seed", "fluctuation",
    // "project_direction", then the spatial entity's.
    static const evalue_def_t defs[];
    // Init stages -10, 10 and 1009.
    static const entity_stages_t init_stages;

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "decal_placer"; }
    // Stage 1009 casts the marks.
    i32 init(i32 stage) override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // The editor aims a new placer 10 units straight down.
    void edit_set_initial() override;
};
