// The collision and physics processor of one game world: keeps every collision geom that takes
// part in collision in a spatial hash and three lists, answers the collision queries of the
// whole game (traces, line tests, sphere queries, overlap tests and sweeps), and once per fixed
// step integrates the awake bodies and moves them with the character mover. Embedded in the
// game world process; there is one per world. Queries nest through a stack of query frames, so
// an owner callback may query while a query or the step is running.
#pragma once

#include <cstdint>

#include "tolv/bmem_manager.h"
#include "tolv/spatialhash.h"
#include "tolv/vptrlist.h"
#include "world/world.h"

class phys_body_t;
class physproc;

// A candidate of the running query and the filter's verdict on it.
struct phys_cand_t {
    phys_cand_t* next;    // next candidate, or null
    cd_geo_t* geom;       // borrowed from the processor's lists
    u32 verdict;          // cd_touch or cd_solid
};

constexpr u8 phys_clip_plane = 1;
constexpr u8 phys_clip_crease = 2;

// A clip record of the character mover: a plane or a crease of two planes to slide along.
struct phys_clip_t {
    phys_clip_t* next;    // next record, or null
    vec3 a;               // first plane normal, world
    vec3 b;               // second plane normal (creases only)
    u8 kind;              // phys_clip_plane or phys_clip_crease
    vec3 reached;         // position reached at the impact
    vec3 remain;          // motion still to be made
    vec3 velocity;        // body's velocity at the impact
    vec3 angular;         // body's angular rate at the impact
};

// The three lists of one query, kept on the caller's stack; the nodes come from the processor's
// pools and go back to them when the scratch ends.
class phys_scratch_t {
public:
    physproc* proc;                   // borrowed; owns the pools
    phys_cand_t* cand_head = nullptr; // candidates in collection order
    phys_cand_t* cand_tail = nullptr;
    u32 cand_count = 0;
    phys_clip_t* clip_head = nullptr; // clip records (the mover's contact list)
    phys_clip_t* clip_tail = nullptr;
    cd_hit_list_t hits;               // hit buffer, ascending key

    explicit phys_scratch_t(physproc* p);
    ~phys_scratch_t();
    phys_scratch_t(const phys_scratch_t&) = delete;
    phys_scratch_t& operator=(const phys_scratch_t&) = delete;

    bool add_candidate(cd_geo_t* g, u32 verdict);
    void clear_candidates();
    phys_clip_t* add_clip();          // appended, fields unset; null without memory
    void drop_first_clip();
    void clear_clips();
};

// Cycle sums of the profile, in this order.
enum phys_sum_t : int {
    phys_sum_step_narrow,
    phys_sum_api_narrow,
    phys_sum_segment,
    phys_sum_step_broad,
    phys_sum_api_broad,
    phys_sum_integrate,
    phys_sum_callbacks,
    phys_sum_count
};

// Bits of the flags of physproc::move_geom.
constexpr u32 phys_move_clear = 1u << 0;     // start with an empty hit buffer
constexpr u32 phys_move_reached = 1u << 2;   // report the reached state
constexpr u32 phys_move_normal = 1u << 3;    // report the normal that opposes the motion most

// Spatial hash parameters: cell edge, level ratio, levels, largest span in cells.
constexpr float phys_hash_cell = 200.0f;
constexpr float phys_hash_ratio = 8.0f;
constexpr i32 phys_hash_levels = 4;
constexpr float phys_hash_span = 3.0f;

class physproc {
public:
    // A frame of the query stack: the query state of the query below the running one.
    struct frame_t {
        frame_t* below;               // next older frame, or null
        const cd_filter_t* filter;
        cd_hit_list_t* result;
        cd_geo_t* moving;
        phys_body_t* moving_body;
        float param_a, param_b;
        phys_scratch_t* scratch;
    };

    cd_filter_t default_filter = {&phys_default_filter, 0};   // used by queries without a filter
    spatialhash_t hash;               // geoms with bounds, by world box
    // Query state of the running query.
    const cd_filter_t* filter = nullptr;     // borrowed from the caller
    phys_scratch_t* scratch = nullptr;       // candidates, clips and hit buffer; caller's stack
    cd_hit_list_t* result = nullptr;         // where finished hits are merged, or null
    cd_geo_t* moving = nullptr;              // moving geom, or null
    phys_body_t* moving_body = nullptr;      // its body, or null
    float param_a = 1.0f;                    // maximum advance per sweep test, world units
    float param_b = 1.0f;                    // maximum turn per sweep test, degrees
    u32 trace_flag = 0;                      // handed to every narrow-phase segment test
    frame_t* frames = nullptr;               // query frame stack, top first
    // Frames for queries whose frame the pool cannot supply (out of memory), so that a nested
    // query always gives its caller's state back.
    static constexpr i32 query_reserve = 16;
    frame_t frame_reserve[query_reserve];
    i32 reserve_used = 0;                    // the reserve is used from its start, like a stack
    vptrlist_node_t* step_next = nullptr;    // body node the running step visits next; a removal
                                             //   during the step moves it past the node it frees
    vptrlist_t unbounded;                    // geoms without body and without ordered bounds
    vptrlist_t statics;                      // geoms without body, in the hash
    vptrlist_t bodies;                       // phys_body_t* in ascending priority
    bmem_manager_t frame_pool;               // frame_t, 4 a block
    bmem_manager_t cand_pool;                // phys_cand_t, 16 a block
    bmem_manager_t clip_pool;                // phys_clip_t, 16 a block
    bmem_manager_t list_pool;                // vptrlist nodes, 16 a block
    bmem_manager_t spare_pool;               // 36-byte nodes, 4 a block; no user yet
    bmem_manager_t hit_pool;                 // hit buffer nodes, 32 a block
    u32 mover_depth = 0;                     // nesting of the mover's debug lines
    u64 sums[phys_sum_count] = {};           // cycles per phase since the last profile
    u32 api_queries = 0;                     // queries of the API geom since the last profile
    u32 step_count = 0;                      // every step
    float step_time = 0.0f;                  // dt of the last step, s
    vec3 sweep_normal;                       // last move_geom: the contact normal that opposes
                                             //   the motion most (-direction without contact)

    physproc();
    ~physproc();
    physproc(const physproc&) = delete;
    physproc& operator=(const physproc&) = delete;

    // Registers a geom: a geom with a body joins the hash and its body the body list; one
    // without goes to the hash and the static list, or to the unbounded list when its bounds
    // are empty (min x > max x). False when the hash refuses it (reported).
    [[nodiscard]] bool insert_geom(cd_geo_t* g);
    // Takes a geom out; a geom that was never inserted is reported and nothing changes.
    bool remove_geom(cd_geo_t* g);
    // Re-files a geom in the hash after it moved (by its bounding sphere).
    void update_geom(cd_geo_t* g);
    void set_default_filter(const cd_filter_t* f) { default_filter = *f; }

    // Opens a query frame: saves the running query's state and sets the new one.
    void push_query(cd_geo_t* mover, float a, float b, const cd_filter_t* f, cd_hit_list_t* result_list,
                    phys_scratch_t* buffer, u32 flag);
    void pop_query();

    // One physics step of dt seconds over the awake bodies.
    void step(float dt);

    // Queries (see the entry functions below).
    bool trace_segment(const vec3* from, const vec3* to, const u16* matters, u32 count);
    bool segment_blocked(const vec3* from, const vec3* to, const u16* matters, u32 count);
    void sphere_query(const vec3* centre, float radius, vptrlist_t* out, const cd_filter_t* f);
    bool test_placement(const phys_motion_t* placement);
    bool move_geom(const phys_motion_t* from, const phys_motion_t* to, u32 flags, phys_motion_t* out);
    // The character mover for one body; true when its geom moved.
    bool move_character(phys_body_t* body, u32 unused);

    // Broad phases: fill the scratch's candidate list.
    void segment_candidates(const vec3* from, const vec3* to);
    void sweep_candidates(const vec3* from, const vec3* to, const vec3* local_min, const vec3* local_max);

    // Verdict of the running query's filter on a candidate.
    u32 verdict(const cd_geo_t* candidate) const
    {
        return filter->callback(filter->argument, moving, candidate);
    }
    // True when the API geom is the running query's moving geom (its time is API time).
    bool api_query() const;
    u64 cycles() const;
    void book(phys_sum_t step_sum, phys_sum_t api_sum, u64 since);
};

// Module-wide state shared with the mover and the queries.
extern cd_geo_t* phys_api_geom;               // moving geom of the running API query, or null
extern phys_name_fn phys_debug_name;          // debug callback 0
extern phys_pick_fn phys_debug_pick;          // debug callback 1
// The printable name of a geom's owner ("??" without callback or geom).
const char* phys_owner_name(const cd_geo_t* g);
// First character of p_verbose ('0' when unset).
char phys_verbose();
const char* phys_verbose_text();
