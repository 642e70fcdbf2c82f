#include "world/physics/phys_scratch.h"
#include "world/physics/physproc.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "module/base/host_table.h"
#include "tolv/console.h"
#include "tolv/entity_base.h"
#include "tolv/entity_reg.h"
#include "tolv/matter_db.h"
#include "world/collision/cd_geo_box.h"
#include "world/collision/cd_slab4.h"
#include "world/collision/geom_owner.h"
#include "world/physics/map_collide.h"
#include "world/physics/phys_body.h"
#include "world/world_register.h"

cd_geo_t* phys_api_geom = nullptr;
phys_name_fn phys_debug_name = nullptr;
phys_pick_fn phys_debug_pick = nullptr;

namespace {

cvar_t p_verbose_var = {"p_verbose", "0", cvar_text, nullptr, 0, nullptr, nullptr, 0, nullptr, {}};

// The module-wide hit list and its pool: built by the first use, freed at module unload.
struct hit_list_home_t {
    bmem_manager_t pool;
    cd_hit_list_t list;
};
alignas(hit_list_home_t) unsigned char hit_home_bytes[sizeof(hit_list_home_t)];
hit_list_home_t* hit_home = nullptr;

constexpr u32 frames_per_block = 4;
constexpr u32 nodes_per_block = 16;
constexpr u32 spare_node_size = 36;
constexpr float body_slack = 0.25f;   // growth of a body's box in the hash, of its sphere's radius
constexpr float reach_margin = 1.0f;  // growth of a shape's reach in the box the hash holds it by,
                                      //   as its leaves' bounds are widened
constexpr float hold_ahead = 4.0f;    // a moving body's held box runs ahead by this many steps
                                      //   at its velocity

// Bounds of a geom in the world: its local bounds moved by its position.
void world_bounds(const cd_geo_t* g, vec3* lo, vec3* hi)
{
    const cd_bvnode_t* b = g->get_bbox();
    const vec3& p = g->xf.position;
    *lo = vec3(b->min[0], b->min[1], b->min[2]) + p;
    *hi = vec3(b->max[0], b->max[1], b->max[2]) + p;
}

// The world box that holds a body's shape at every turn, and its bounds as they stand (a box
// query tests those): the cube of its reach about its position, grown as leaves are, joined
// with its bounds. A box that only turns keeps the same one.
void body_reach_box(const cd_geo_t* g, vec3* lo, vec3* hi)
{
    world_bounds(g, lo, hi);
    const float reach = g->get_reach() + reach_margin;
    const vec3& p = g->xf.position;
    const vec3 r(reach, reach, reach);
    *lo = vec3::min(*lo, p - r);
    *hi = vec3::max(*hi, p + r);
}

// A box without a base turns about its centre: its reach is its half diagonal whatever its
// turn, and its bounds stay within that reach grown as leaves are. The box that holds it at
// every turn follows its position alone.
bool holds_by_position(const cd_geo_t* g)
{
    return g->kind == 3 && !static_cast<const cd_geo_box_t*>(g)->has_base;
}

}  // namespace

const char* phys_verbose_text()
{
    const cvar_t* v = host->cvar_get ? host->cvar_get(p_verbose_var.name) : nullptr;
    return v ? cvar_t::get_value(v) : "0";
}

const char* phys_owner_name(const cd_geo_t* g)
{
    if (!phys_debug_name || !g) return "??";
    return phys_debug_name(g->owner_entity);
}

// --- phys_scratch_t ---

bool phys_scratch_t::add_candidate(cd_geo_t* g, u32 verdict)
{
    void* block = proc->cand_pool.alloc();
    if (!block) return false;
    phys_cand_t* c = static_cast<phys_cand_t*>(block);
    c->next = nullptr;
    c->geom = g;
    c->verdict = verdict;
    if (cand_tail) cand_tail->next = c;
    else cand_head = c;
    cand_tail = c;
    ++cand_count;
    return true;
}

void phys_scratch_t::clear_candidates()
{
    while (cand_head) {
        phys_cand_t* next = cand_head->next;
        proc->cand_pool.free(cand_head);
        cand_head = next;
    }
    cand_tail = nullptr;
    cand_count = 0;
}

phys_clip_t* phys_scratch_t::add_clip()
{
    void* block = proc->clip_pool.alloc();
    if (!block) return nullptr;
    phys_clip_t* c = static_cast<phys_clip_t*>(block);
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    if (clip_tail) clip_tail->next = c;
    else clip_head = c;
    clip_tail = c;
    return c;
}

void phys_scratch_t::drop_first_clip()
{
    if (!clip_head) return;
    phys_clip_t* next = clip_head->next;
    proc->clip_pool.free(clip_head);
    clip_head = next;
    if (!clip_head) clip_tail = nullptr;
}

void phys_scratch_t::clear_clips()
{
    while (clip_head) drop_first_clip();
}

// --- physproc ---

void physproc::geom_namer_t::describe(const void* data, char* out, u32 size) const
{
    const auto* g = static_cast<const cd_geo_t*>(data);
    const auto* owner = static_cast<const entity_base_t*>(g->owner_entity);
    if (!owner) {
        std::snprintf(out, size, "an ownerless %s", g->type_name);
        return;
    }
    const char* kind = owner->reg && owner->reg->name ? owner->reg->name : "entity";
    std::snprintf(out, size, "%s '%s' (its %s)", kind, owner->name, g->type_name);
}

physproc::physproc()
    : hash(phys_hash_cell, phys_hash_ratio, phys_hash_levels, phys_hash_span)
{
    hash.set_namer(&geom_names);
    (void)frame_pool.set_pars(sizeof(phys_query_t), frames_per_block);
    (void)cand_pool.set_pars(sizeof(phys_cand_t), nodes_per_block);
    (void)clip_pool.set_pars(sizeof(phys_clip_t), nodes_per_block);
    (void)list_pool.set_pars(vptrlist_t::node_size, nodes_per_block);
    (void)spare_pool.set_pars(spare_node_size, frames_per_block);
    (void)hit_pool.set_pars(sizeof(cd_hit_node_t), cd_hit_list_t::nodes_per_block);
    (void)unbounded.set_pool(&list_pool);
    (void)statics.set_pool(&list_pool);
    (void)bodies.set_pool(&list_pool);
    world_cvar_register(&p_verbose_var);
    physproc_stats_reset();
    (void)matter_db_request();    // the matters stay known for the processor's life
}

physproc::~physproc()
{
    while (frames) pop_query(frames);
    if (spare_frame) frame_pool.free(spare_frame);
    unbounded.remove_all();
    statics.remove_all();
    bodies.remove_all();
    (void)matter_db_release();
}

bool physproc::insert_geom(cd_geo_t* g)
{
    if (!g) return false;
    vec3 lo, hi;
    world_bounds(g, &lo, &hi);
    if (g->body) {
        if (!hash.insert(g, &lo.x, &hi.x)) return false;
        g->body->filed_lo = lo;
        g->body->filed_hi = hi;
        vptrlist_node_t* before = bodies.first();
        while (before && static_cast<phys_body_t*>(before->data)->priority < g->body->priority) before = before->next;
        if (!bodies.insert_before(before, g->body)) {
            hash.remove(g);
            return false;
        }
        return true;
    }
    if (lo.x <= hi.x) {
        if (!hash.insert(g, &lo.x, &hi.x)) return false;
        if (!statics.insert(g)) {
            hash.remove(g);
            return false;
        }
        static_tree.add(g, lo, hi, static_tree_t::fit_of_kind(g->kind));
        return true;
    }
    // Bounds without order (min x > max x) mark a geom that every query is offered; bounds that
    // hold no number, from a position that holds none, mark nothing, and such a geom would be
    // offered to every query at a place no test can take.
    if (!(lo.x > hi.x) || !cd_finite(g->xf.position)) {
        char name[96];
        geom_names.describe(g, name, sizeof name);
        host->error("[physproc] %s is not filed: it stands at (%g, %g, %g)", name, double(g->xf.position.x),
                    double(g->xf.position.y), double(g->xf.position.z));
        return false;
    }
    return unbounded.insert(g);
}

bool physproc::remove_geom(cd_geo_t* g)
{
    if (g) {
        vptrlist_node_t* n = statics.find(g);
        if (!n && g->body) n = bodies.find(g->body);
        if (n) {
            if (n == step_next) step_next = n->next;
            if (n->data == g) static_tree.remove(g);
            (n->data == g ? statics : bodies).remove(n);
            hash.remove(g);
            return true;
        }
        if (unbounded.remove_data(g)) return true;
    }
    host->error("trying to remove geom not inserted into physproc (%p '%s')", static_cast<const void*>(g),
                phys_owner_name(g));
    return false;
}

namespace {

// Re-files a geom in the hash after it moved (update_geom); turned_in_place: a body's position
// did not change in its step. step_time: the processor's last step, s.
void refile_geom(spatialhash_t& hash, static_tree_t& tree, float step_time, cd_geo_t* g, bool turned_in_place)
{
    const cd_bsphere_t* s = g->get_bsphere();
    const vec3 c = g->xf.position + s->centre;
    const vec3 r(s->radius, s->radius, s->radius);
    const vec3 lo = c - r, hi = c + r;
    phys_body_t* b = g->body;
    if (!b) {
        if (hash.update(g, &lo.x, &hi.x)) tree.set_box(g, lo, hi);
        return;
    }
    // A body moves or turns a little every step. Its cells in the hash come from its sphere's
    // box grown by a share of its size, kept while the sphere stays inside it, so that the
    // cells, and with them the order in which queries meet the bodies, change seldom. Queries
    // meet it by a closer box that holds its shape at every turn (its reach about its origin,
    // and its bounds), kept while the shape stays inside it and grown ahead of a moving body:
    // packed neighbours that only turn never meet each other's boxes, where the boxes of their
    // spheres overlap. Every query tests the geom's own sphere or shape after the hash, so the
    // boxes only decide how many candidates it turns away. A box that only turned in place, on
    // the cells it had, keeps the held box it had: the box that holds it has not changed.
    const vec3& flo = b->filed_lo;
    const vec3& fhi = b->filed_hi;
    const bool cells_hold = flo.x <= lo.x && flo.y <= lo.y && flo.z <= lo.z && fhi.x >= hi.x && fhi.y >= hi.y && fhi.z >= hi.z;
    if (cells_hold && turned_in_place && holds_by_position(g)) return;
    vec3 need_lo, need_hi;
    body_reach_box(g, &need_lo, &need_hi);
    const float cap = body_slack * s->radius > 0.0f ? body_slack * s->radius : 0.0f;
    const float ahead = hold_ahead * g->xf.velocity.length() * step_time;
    const float grow = ahead < cap ? ahead : cap;
    if (cells_hold) {
        (void)hash.hold(g, &need_lo.x, &need_hi.x, grow);
        return;
    }
    const vec3 grown_lo = lo - vec3(cap, cap, cap), grown_hi = hi + vec3(cap, cap, cap);
    const vec3 held_lo = need_lo - vec3(grow, grow, grow), held_hi = need_hi + vec3(grow, grow, grow);
    if (!hash.update(g, &grown_lo.x, &grown_hi.x, &held_lo.x, &held_hi.x)) return;   // the hash keeps the old boxes
    b->filed_lo = grown_lo;
    b->filed_hi = grown_hi;
}

}  // namespace

// The mover stays within its reach of its path, and a contact lies in the other geom's box in
// the hash and within a unit of the mover. So when the box the hash holds the mover by holds the
// path grown by its reach and a unit, and meets no other box, no geom in the hash can be
// touched. A body's held box is its reach and a unit about its position: packed bodies that
// turn in place are alone while their neighbours' boxes keep apart from theirs.
bool physproc::mover_alone(const cd_geo_t* g, const vec3& from, const vec3& to) const
{
    const float reach = g->get_reach() + reach_margin;
    const vec3 r(reach, reach, reach);
    const vec3 lo = vec3::min(from, to) - r, hi = vec3::max(from, to) + r;
    return hash.alone_within(g, &lo.x, &hi.x);
}

void physproc::update_geom(cd_geo_t* g)
{
    refile_geom(hash, static_tree, step_time, g, false);
}

u64 physproc::read_cycles()
{
    return host->tmr_get_cycles ? host->tmr_get_cycles() : 0;
}

void physproc::book(const phys_query_t* q, phys_sum_t step_sum, phys_sum_t api_sum, u64 since) const
{
    const bool api = q && q->moving && q->moving == phys_api_geom;
    sums[api ? api_sum : step_sum] += cycles() - since;
}

void* physproc::take_frame()
{
    void* block = frame_pool.alloc();
    if (!block && reserve_used < query_reserve) block = &frame_reserve[reserve_used++];
    if (!block) host->error("[physproc] queries nested deeper than the frame pool and its reserve");
    return block;
}

void physproc::report_bad_pop()
{
    host->error("[physproc] closing a query that is not the running one");
}

void physproc::step(float dt)
{
    step_time = dt;
    ++step_count;
    const char* verbose = phys_verbose_text();
    const bool profile = verbose[0] == 'd' || verbose[0] == 'w' || verbose[0] == 't';
    // A step that prints no profile clears the sums unread: its phases (a clock read at each
    // end, several per body) are not timed, nor are the queries until the next step. So the
    // first profile after p_verbose is set times the API queries from that step on.
    timing = profile;
    const u64 start = cycles();
    u32 api_stats[cd_stat_count] = {0, 0, 0, 0};
    if (profile) physproc_stats_get(api_stats);

    u32 stepped = 0;
    // An owner may remove geoms during its step, its own or those of bodies still to come:
    // remove_geom moves step_next past the node it frees.
    for (vptrlist_node_t* n = bodies.first(); n; n = step_next) {
        step_next = n->next;
        phys_body_t* body = static_cast<phys_body_t*>(n->data);
        if (!(body->activity & phys_active) || (body->activity & phys_held) || !body->geom) continue;
        cd_geo_t* g = body->geom;

        if (g->owner_item && g->owner_fn) {   // only an owner has a step callback to time
            const u64 t0 = cycles();
            {
                geom_owner_lock_t lock(g);
                if (lock.owner && (lock.owner->owner_flags & geom_owner_wants_step)) lock.owner->on_step(dt);
            }
            sums[phys_sum_callbacks] += cycles() - t0;
            if (body->geom != g) continue;   // the owner let go of the body
        }

        const u64 t0 = cycles();
        body->integrate(dt);
        body->clear_forces();
        sums[phys_sum_integrate] += cycles() - t0;

        const bool moved = move_character(body, verbose);
        const bool in_place = body->working.position == g->xf.position;
        body->commit();
        if (moved) refile_geom(hash, static_tree, step_time, g, in_place);
        ++stepped;
    }
    if (stepped == 0) return;

    if (profile) {
        u32 now[cd_stat_count];
        physproc_stats_get(now);
        auto ms = [](u64 c) { return static_cast<float>(host->tmr_cycles_to_usec(c) * 0.001); };
        if (verbose[0] == 't')
            host->message("\\b++ physics proc[%3d] %4.1f ms  (bld:det/phy:cb) [%4.1f %4.1f/%4.1f %4.1f] ms, cache %.0f%% [%d]",
                          stepped, ms(cycles() - start), ms(sums[phys_sum_step_broad]),
                          ms(sums[phys_sum_step_narrow]), ms(sums[phys_sum_integrate]),
                          ms(sums[phys_sum_callbacks]), 0.0, 0);
        else
            host->message("\\b++ physics proc[%3d]          (bld:det/phy:cb) [%4.1f %4.1f/%4.1f %4.1f] ms, cache %.0f%% [%d]",
                          stepped, ms(sums[phys_sum_step_broad]), ms(sums[phys_sum_step_narrow]),
                          ms(sums[phys_sum_integrate]), ms(sums[phys_sum_callbacks]), 0.0, 0);
        host->message("\\b++ proc cdet(s)[%3d]%4d/%-4d (BV/primitive)", now[0] - api_stats[0],
                      now[2] - api_stats[2], now[3] - api_stats[3]);
        const u64 api_total = sums[phys_sum_api_broad] + sums[phys_sum_api_narrow] + sums[phys_sum_segment];
        host->message("\\b++ physics API [%3d] %4.1f ms  (bld:det:ray)    [%4.1f %4.1f %4.1f] ms", api_queries,
                      ms(api_total), ms(sums[phys_sum_api_broad]), ms(sums[phys_sum_api_narrow]),
                      ms(sums[phys_sum_segment]));
        host->message("\\b++ API cdet(s) [%3d]%4d/%-4d (BV/primitive)", api_stats[0], api_stats[2], api_stats[3]);
    }
    for (u64& s : sums) s = 0;
    api_queries = 0;
    physproc_stats_reset();
}

// --- entry operations ---

bool phys_geom_insert(physproc* p, cd_geo_t* g)
{
    return p->insert_geom(g);
}

bool phys_geom_remove(physproc* p, cd_geo_t* g)
{
    return p->remove_geom(g);
}

void phys_geom_update(physproc* p, cd_geo_t* g)
{
    p->update_geom(g);
}

void phys_set_default_filter(physproc* p, const cd_filter_t* f)
{
    if (f) p->set_default_filter(f);
}

void phys_set_callback(u8 index, phys_name_fn fn)
{
    if (index != 0) {
        host->error("[physproc] debug callback %u does not name owners", index);
        return;
    }
    phys_debug_name = fn;
}

void phys_set_callback(u8 index, phys_pick_fn fn)
{
    if (index != 1) {
        host->error("[physproc] debug callback %u does not pick bodies", index);
        return;
    }
    phys_debug_pick = fn;
}

cd_hit_list_t* phys_hit_list()
{
    if (!hit_home) {
        hit_home = new (hit_home_bytes) hit_list_home_t();
        hit_home->list.set_pool(&hit_home->pool);
    }
    return &hit_home->list;
}

void phys_module_release()
{
    if (hit_home) {
        hit_home->~hit_list_home_t();
        hit_home = nullptr;
    }
    phys_body_t::release_pool();
}
