// The decal entities ("decals.wrap", "decals.plain"): block entities of the entity block cache
// that hold the placements of one mark kind and queue one prototype per visible placement with
// the mark's material and the placement's own vertex and index packets. An entity reset by the
// cache fades for 3 s and then ends its block.
#pragma once

#include "module/base/object_e.h"
#include "module/module.h"
#include "render/render.h"

constexpr u32 decal_generic_eflag = 0x4000;   // entity flag of every block entity

// The base of block entities: holds the block cache while it lives and leaves it when destroyed.
class decal_generic : public object_e, public eblock_t {
public:
    // Init and destroy stages -10, 0 and 10.
    static const entity_stages_t stages;

    decal_generic() { eflags |= decal_generic_eflag; }
    const char* get_default_name() const override { return "decal_generic"; }
    const entity_stages_t* get_init_list() const override { return &stages; }
    const entity_stages_t* get_destroy_list() const override { return &stages; }
    // Stage 0 takes a start of the block cache.
    i32 init(i32 stage) override;
    // Stage 0 leaves the cache (forgotten there) and drops the start.
    void destroy(i32 stage) override;
    bool place(const cd_hit_t*, const void*, bool) override { return false; }
    bool drop_oldest(i32) override { return false; }
    void reset() override {}

private:
    bool cache_held = false;                      // init took a start of the cache
};

class decals_wrap_e : public decal_generic {
public:
    decals_wrap_t wrap;                           // the placements and the exposed mark values
    vec4 color{255.0f, 255.0f, 255.0f, 0.0f};     // "color"; stored and edited only
    f32 alpha = 1.0f;                             // "alpha"; stored and edited only
    f32 angle = 0.0f;                             // "angle"; stored and edited only

    // Exposed values: "material", "x_scale", "y_scale", "color", "alpha", "angle",
    // "max_points", "wrap_type", then the spatial entity's.
    static const evalue_def_t defs[];

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return wrap.plain ? "decals.plain" : "decals.wrap"; }
    // Stage 0 sizes the placement records and precaches the material; -1 when they cannot be set up.
    i32 init(i32 stage) override;
    // The description is a decal_desc_t or null.
    bool place(const cd_hit_t* hit, const void* description, bool persistent) override;
    bool drop_oldest(i32 n) override;
    // Starts the fade, leaves the cache's buckets and releases every placement.
    void reset() override;
    // The same, keeping the placements aside for the next frame's marks to take back unchanged
    // while their hit, ground and description stay the same (decals_wrap_t::reset_keeping).
    void reset_frame() override;
    // Counts a fade down; at its end the entity's block is destroyed.
    void handler() override;
    // Stage 0 releases every placement and the material before the base leaves the cache.
    void destroy(i32 stage) override;
    // Queues a prototype of every placement whose sphere is in view, drawn with the placement's
    // packets; a placement whose packets or prototype the host refuses is left out this frame.
    void draw() override;
};

// "decals.plain": the same entity laying marks only on the triangles coplanar with the one hit.
class decals_plain_e : public decals_wrap_e {
public:
    decals_plain_e() { wrap.plain = true; }
};
