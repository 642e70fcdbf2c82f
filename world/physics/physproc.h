// The collision and physics processor of one game world: keeps every collision geom that takes
// part in collision in a spatial hash and three lists, answers the collision queries of the
// whole game (traces, line tests, sphere queries, overlap tests and sweeps), and once per fixed
// step integrates the awake bodies and moves them with the character mover. Embedded in the
// game world process; there is one per world. Every query runs on a record of its own (a query
// frame on the processor's stack), so an owner callback may query while a query or the step is
// running, and the queries themselves leave the processor unchanged.
#pragma once

#include <cstdint>

#include "tolv/bmem_manager.h"
#include "tolv/spatialhash.h"
#include "tolv/vptrlist.h"
#include "world/physics/static_tree.h"
#include "world/world.h"

class phys_body_t;
class phys_scratch_t;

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

// A shape the moving geom overlapped where a character move began (a vehicle set down against
// a walker, a walker put down beside one), and the way out of it: a sweep whose path leaves that
// way passes through it, so that no walker is held inside a shape for good.
struct phys_escape_t {
    const cd_geo_t* geom;   // the shape overlapped; borrowed for the move
    vec3 out;               // unit direction out of it, world frame
};
constexpr u32 phys_max_escapes = 4;   // shapes a move can leave at once; more stay solid

// The state of one query: what it asks, where its lists are and the normal its last sweep
// found. A query entry takes a record from the processor (push_query), hands it to the query
// operations, which change nothing but the record and its lists, and gives it back (pop_query).
struct phys_query_t {
    phys_query_t* below = nullptr;        // query running when this one began, or null
    const cd_filter_t* filter = nullptr;  // the caller's, or the processor's default; borrowed
    cd_hit_list_t* result = nullptr;      // where finished hits are merged, or null; borrowed
    cd_geo_t* moving = nullptr;           // moving geom, or null; borrowed
    phys_body_t* moving_body = nullptr;   // its body, or null
    float param_a = 1.0f;                 // maximum advance per sweep test, world units
    float param_b = 1.0f;                 // maximum turn per sweep test, degrees
    u32 trace_flag = 0;                   // handed to every narrow-phase segment test
    phys_scratch_t* scratch = nullptr;    // candidates, clips and hit buffer; the entry's stack, or null
    vec3 sweep_normal;                    // last move_geom: the contact normal that opposes the
                                          //   motion most (-direction without contact)
    const phys_escape_t* escapes = nullptr;   // shapes a character move may leave through; borrowed
    u32 escape_count = 0;                 // entries of escapes

    // Whether a sweep along dir (unit) passes through the candidate: it is one the move began
    // inside and dir leads out of it.
    bool escapes_through(const cd_geo_t* candidate, const vec3& dir) const
    {
        for (u32 i = 0; i < escape_count; ++i)
            if (escapes[i].geom == candidate) return escapes[i].out.dot(dir) > 0.0f;
        return false;
    }

    // Verdict of the query's filter on a candidate.
    u32 verdict(const cd_geo_t* candidate) const { return filter->callback(filter->argument, moving, candidate); }
};

class physproc {
public:
    // Frames for queries whose frame the pool cannot supply (out of memory), so that nested
    // queries always run on a record of their own.
    static constexpr i32 query_reserve = 16;

private:
    friend class phys_scratch_t;   // its lists take their nodes from the pools below

    // Names a geom in the hash's messages by its owning entity's class and name.
    struct geom_namer_t final : spatialhash_namer_t {
        void describe(const void* data, char* out, u32 size) const override;
    };

    cd_filter_t default_filter = {&phys_default_filter, 0};   // used by queries without a filter
    geom_namer_t geom_names;                 // the hash's namer; declared first so it outlives it
    spatialhash_t hash;                      // geoms with bounds, by world box
    static_tree_t static_tree;               // the static geoms' boxes in the hash, for traces
    phys_query_t* frames = nullptr;          // query stack, running query first
    phys_query_t frame_reserve[query_reserve];   // query records when the frame pool has none
    i32 reserve_used = 0;                    // the reserve is used from its start, like a stack
    phys_query_t* spare_frame = nullptr;     // a record of the frame pool that the last closed
                                             //   query gave back, kept for the next one to open;
                                             //   the pool counts it as in use, so a query finds
                                             //   the pool empty exactly when it did without it
    vptrlist_node_t* step_next = nullptr;    // body node the running step visits next; a removal
                                             //   during the step moves it past the node it frees
    vptrlist_t unbounded;                    // geoms without body and without ordered bounds
    vptrlist_t statics;                      // geoms without body, in the hash
    vptrlist_t bodies;                       // phys_body_t* in ascending priority
    bmem_manager_t frame_pool;               // phys_query_t, 4 a block
    bmem_manager_t cand_pool;                // phys_cand_t, 16 a block
    bmem_manager_t clip_pool;                // phys_clip_t, 16 a block
    bmem_manager_t list_pool;                // vptrlist nodes, 16 a block
    bmem_manager_t spare_pool;               // 36-byte nodes, 4 a block; no user yet
    bmem_manager_t hit_pool;                 // hit buffer nodes, 32 a block
    u32 mover_depth = 0;                     // nesting of the mover's debug lines
    // The profile: queries are const, yet the cycles they take are booked here.
    mutable u64 sums[phys_sum_count] = {};   // cycles per phase since the last profile
    mutable u32 api_queries = 0;             // queries of the API geom since the last profile
    bool timing = false;                     // the phases and the queries are timed: only while the
                                             //   profile is printed, as the last step read p_verbose
                                             //   (a clock read at each end of every phase and query
                                             //   costs as much as a short trace)
    u32 step_count = 0;                      // every step
    float step_time = 0.0f;                  // dt of the last step, s

public:
    physproc();
    ~physproc();
    physproc(const physproc&) = delete;
    physproc& operator=(const physproc&) = delete;

    // Registers a geom: a geom with a body joins the hash and its body the body list; one
    // without goes to the hash and the static list, or to the unbounded list when its bounds
    // are empty (min x > max x). False when the hash refuses it (a box that is not finite, among
    // others) or when its position is not finite (reported, by its owner's name).
    [[nodiscard]] bool insert_geom(cd_geo_t* g);
    // Takes a geom out; a geom that was never inserted is reported and nothing changes.
    bool remove_geom(cd_geo_t* g);
    // Re-files a geom in the hash after it moved (by its bounding sphere).
    void update_geom(cd_geo_t* g);
    void set_default_filter(const cd_filter_t* f) { default_filter = *f; }

    // Opens a query: a record from the frame pool (or the reserve) on top of the query stack,
    // set from the arguments (no filter: the default one); the scratch's hit buffer and the
    // result list are emptied. Null, reported, when neither pool nor reserve has a frame.
    // Defined beside the scratch (phys_scratch.h), so that a query entry opens its frame
    // without a call.
    [[nodiscard]] inline phys_query_t* push_query(cd_geo_t* mover, float a, float b, const cd_filter_t* f,
                                                  cd_hit_list_t* result_list, phys_scratch_t* buffer, u32 flag);
    // Closes the query on top of the stack (q) and gives its record back.
    void pop_query(phys_query_t* q)
    {
        if (!q || q != frames) {
            report_bad_pop();
            return;
        }
        frames = q->below;
        if (q >= frame_reserve && q < frame_reserve + query_reserve) --reserve_used;
        else if (!spare_frame) spare_frame = q;
        else frame_pool.free(q);
    }

    // One physics step of dt seconds over the awake bodies.
    void step(float dt);

    // Queries (see the entry functions of the face). They write only to the query record and
    // its scratch lists; the cycles they take go to the profile.
    bool trace_segment(phys_query_t* q, const vec3* from, const vec3* to, const u16* matters, u32 count) const;
    bool segment_blocked(const phys_query_t* q, const vec3* from, const vec3* to, const u16* matters,
                         u32 count) const;
    void sphere_query(const vec3* centre, float radius, vptrlist_t* out, const cd_filter_t* f) const;
    void box_query(const vec3* lo, const vec3* hi, vptrlist_t* out, const cd_filter_t* f) const;
    bool test_placement(phys_query_t* q, const phys_motion_t* placement) const;
    // The solid shapes the query's moving geom overlaps at the placement, each with the way out
    // of it, into out (at most capacity); how many were found.
    u32 find_escapes(phys_query_t* q, const phys_motion_t* placement, phys_escape_t* out, u32 capacity) const;
    bool move_geom(phys_query_t* q, const phys_motion_t* from, const phys_motion_t* to, u32 flags,
                   phys_motion_t* out) const;

    // The running query (the top of the query stack), or null.
    const phys_query_t* running() const { return frames; }
    // Frames of the reserve in use.
    i32 reserve_in_use() const { return reserve_used; }
    // Nesting of the character mover (the indentation of its debug lines).
    u32 mover_nesting() const { return mover_depth; }
    // Steps run since construction.
    u32 steps() const { return step_count; }
    // Geoms filed in the hash, on the static list and on the unbounded list.
    const spatialhash_t& spatial_hash() const { return hash; }
    // The tree the traces walk the static geoms by, for its count of opened nodes.
    const static_tree_t& statics_tree() const { return static_tree; }
    u32 static_count() const { return statics.get_count(); }
    u32 unbounded_count() const { return unbounded.get_count(); }

private:
    // The character mover for one body, with p_verbose as the step read it; true when its
    // geom moved.
    bool move_character(phys_body_t* body, const char* verbose_text);
    // True when no geom in the hash can touch g while it moves from -> to (positions), whatever
    // its turn: g's box in the hash holds the path grown by g's reach and a unit, and meets no
    // other box. One look-up.
    bool mover_alone(const cd_geo_t* g, const vec3& from, const vec3& to) const;
    // The solid shapes the query's moving geom (with its lists) overlaps standing at the finite
    // placement, at most capacity of them; with out, each with the way out of it written there.
    u32 overlaps_at(phys_query_t* q, const phys_motion_t* placement, phys_escape_t* out, u32 capacity) const;
    // Broad phase of sweeps and placements: fills the query's candidate list.
    void sweep_candidates(const phys_query_t* q, const vec3* from, const vec3* to, const vec3* local_min,
                          const vec3* local_max) const;
    // The cycle counter while the phases are timed, else 0.
    u64 cycles() const { return timing ? read_cycles() : 0; }
    // A frame record for a query when no spare is kept: from the pool, else from the reserve;
    // null, reported, when neither has one.
    void* take_frame();
    static void report_bad_pop();
    static u64 read_cycles();
    // Books the cycles since `since` to the step sum, or to the API sum when q's moving geom is
    // the API geom.
    void book(const phys_query_t* q, phys_sum_t step_sum, phys_sum_t api_sum, u64 since) const;
};

// The plane normal of primitive feature of g (a contact's struck primitive, a motion hit's
// second feature), in world terms; false for cd_no_feature or a primitive with no plane.
bool phys_feature_plane(const cd_geo_t* g, u32 feature, vec3* normal);
