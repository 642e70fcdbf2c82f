// The processor's own scratch of one query (its candidate and clip lists, taken from the
// processor's pools), the spatial hash's parameters and the module-wide state the mover and the
// queries share. Private to the physics: nothing outside world/physics/ uses these.
#pragma once

#include "world/physics/physproc.h"
#include "world/world.h"

// A candidate of a query and the filter's verdict on it.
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

    explicit phys_scratch_t(physproc* p) : proc(p), hits(&p->hit_pool) {}
    ~phys_scratch_t()
    {
        if (cand_head) clear_candidates();
        if (clip_head) clear_clips();
    }
    phys_scratch_t(const phys_scratch_t&) = delete;
    phys_scratch_t& operator=(const phys_scratch_t&) = delete;

    bool add_candidate(cd_geo_t* g, u32 verdict);
    void clear_candidates();
    phys_clip_t* add_clip();          // appended, fields unset; null without memory
    void drop_first_clip();
    void clear_clips();
};

// Spatial hash parameters: cell edge, level ratio, levels, largest span in cells.
constexpr float phys_hash_cell = 200.0f;
constexpr float phys_hash_ratio = 8.0f;
constexpr i32 phys_hash_levels = 4;
constexpr float phys_hash_span = 3.0f;

// Whether the segment a-b passes within radius + extra of the sphere's centre.
bool sphere_segment_test(const cd_bsphere_t* s, const vec3* a, const vec3* b, float extra);

// Module-wide state shared with the mover and the queries.
extern cd_geo_t* phys_api_geom;               // moving geom of the running API query, or null
extern phys_name_fn phys_debug_name;          // debug callback 0
extern phys_pick_fn phys_debug_pick;          // debug callback 1
// The printable name of a geom's owner ("??" without callback or geom).
const char* phys_owner_name(const cd_geo_t* g);
// The value of p_verbose ("0" when unset).
const char* phys_verbose_text();

inline phys_query_t* physproc::push_query(cd_geo_t* mover, float a, float b, const cd_filter_t* f,
                                          cd_hit_list_t* result_list, phys_scratch_t* buffer, u32 flag)
{
    void* block = spare_frame;
    if (block) spare_frame = nullptr;
    else if (!(block = take_frame())) return nullptr;
    // Every field set one by one: clearing the record first would write it twice.
    phys_query_t* q = static_cast<phys_query_t*>(block);
    q->below = frames;
    q->param_a = a;
    q->param_b = b;
    q->moving = mover;
    q->moving_body = mover ? mover->body : nullptr;
    q->trace_flag = flag;
    q->filter = f ? f : &default_filter;
    q->scratch = buffer;
    q->sweep_normal = vec3();
    q->escapes = nullptr;
    q->escape_count = 0;
    if (buffer) buffer->hits.clear();
    q->result = result_list;
    if (result_list) result_list->clear();
    if (mover && mover == phys_api_geom) ++api_queries;
    frames = q;
    return q;
}
