// The level's water surface ("utility.water"): a second world map whose folder holds only the
// water's geometry and collision, drawn and loaded as the world map is. It answers how deep the
// water column is at a point and owns the level's surface ripples: expanding, fading rings that
// the hunter, shots and the ripple emitters start where something touches the water.
#pragma once

#include "tolv/bmem_manager.h"
#include "tolv/vdatalist.h"
#include "world/world.h"

struct c_item_t;

constexpr u32 water_eflag = 0x800000;         // engine flag bit of a water entity
constexpr u32 water_user_type = 64;           // user type of a water surface (shots look for it)
constexpr u32 water_ring_limit = 5;           // rings a ripple may have
constexpr u32 water_ring_vertices = 6;        // two triangles a ring
constexpr u32 water_ripple_records_per_block = 12;
constexpr f32 water_ripple_lift = 1.0f;       // world units a ripple lies above the caller's point
constexpr f32 water_query_margin = 25.0f;     // world units the depth probes reach past the bounds
constexpr u32 water_ripple_mode = 0x10d;      // draw flag word of a ripple's rings

// The nine words a caller may give add_ripple, in order.
struct water_ripple_params_t {
    f32 interval = 0.7f;     // seconds between two rings of one ripple
    u32 ring_count = 1;      // rings of the ripple [capped at water_ring_limit]
    f32 duration = 2.0f;     // seconds a ring takes to fade (the record keeps 1 / duration)
    f32 growth_x = 50.0f;    // growth of a ring's half width along x, units per second
    f32 growth_z = 50.0f;    // along z
    f32 half_x = 10.0f;      // half width of a new ring along x, units
    f32 half_z = 10.0f;      // along z
    u32 spare = 0;           // copied, not used
    u32 kind = 0;            // 0 ripple material, 1 (or more) foam material
};

// One ripple: its rings' geometry lives in the record and is drawn straight from it.
struct water_ripple_rec_t {
    f32 spawn_timer;                 // seconds to the next ring; 0 first, so the first ring
                                     //   starts at the next update
    i32 rings_started;               // rings begun so far
    i32 first_live;                  // first ring that has not faded
    vec3 position;                   // the caller's point raised by water_ripple_lift
    water_ripple_params_t params;    // duration holds the fade rate (1/s); ring count and kind capped
    f32 alpha[water_ring_limit];
    u32 colours[water_ring_limit][water_ring_vertices];   // alpha << 24 | 0xFFFFFF
    vec3 vertices[water_ring_limit][water_ring_vertices];
};

class water_t : public world_map_e {
public:
    vdatalist_t ripples;             // water_ripple_rec_t records in order of creation
    bmem_manager_t ripple_pool;      // the ripples' records
    c_item_t* materials[2] = {};     // ripple (kind 0) and foam (kind 1); counted, null before init

    water_t();
    ~water_t() override;

    const char* get_default_name() const override { return "water"; }
    // The world map's init first; at stage 0 the bridge's water slot (a second water is refused
    // there and still runs) and the two ripple materials.
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    // Init stages -10, 0 and 10; destroy stage 0 (the world map's).
    const entity_stages_t* get_init_list() const override;
    // The world map's handler, then the ripples age, grow and start their rings.
    void handler() override;
    // The world map's draw, then every ripple with live rings.
    void draw() override;
    // Moves the ripple list's pool pointer by the same delta as the entity.
    intptr_t mem_move(intptr_t delta) override;

    // The water column at the position's x and z: true with depth (surface - ground) and the
    // surface height when the position lies below the surface over ground; false, the outputs
    // untouched, at or above the surface, off the water, over a hole in the ground or without a
    // world map.
    [[nodiscard]] bool query_depth(const vec3& position, f32* depth, f32* surface) const;
    // A new ripple at the position (raised by water_ripple_lift) with the caller's parameters or
    // the defaults; null when the pool has no memory.
    water_ripple_rec_t* add_ripple(const vec3& position, const water_ripple_params_t* params);
    // Ages every ripple by dt seconds (the handler's step).
    void update_ripples(f32 dt);

private:
    void draw_ripple(game_world_t* world, const water_ripple_rec_t& r) const;
    void release_materials();
};
