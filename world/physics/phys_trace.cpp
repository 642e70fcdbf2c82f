// The query operations of the physics processor: the broad phases, traces, line tests, sphere
// queries, overlap tests and sweeps, and their entry operations.
#include <cmath>
#include <new>

#include "module/base/host_table.h"
#include "world/collision/cd_overlap.h"
#include "world/collision/cd_rot3.h"
#include "world/collision/cd_slab4.h"
#include "world/physics/map_collide.h"
#include "world/physics/phys_body.h"
#include "world/physics/phys_scratch.h"
#include "world/physics/physproc.h"

namespace {

constexpr float tiny_sq = 1e-6f;            // squared lengths at or below this count as zero
constexpr float trace_slack = 5.0f;         // squared distance a trace hit may lie beyond its end
constexpr float solid_tolerance = 0.1f;     // touch hits this far behind the nearest solid go
constexpr u32 contacts_per_candidate = 8;   // contacts recorded per candidate and placement
constexpr u32 trace_body_scan = 16;         // bodies a trace tests one by one beside the static tree
// A sweep tests at most this many placements on its way (a longer path is tested at steps of a
// 4096th of it): a path of any length ends. Every sweep the game asks for is far shorter than
// its advance times this, 102,400 units at the least advance of 25.
constexpr float least_step = 1.0f / 4096.0f;
// The finest fraction a sweep tells apart, a 2^20th of the path (about the float's precision
// near the path's end): a blocked step is halved at most eight times down to it.
constexpr float least_resolution = 1.0f / 1048576.0f;

// Whether a placement's position and orientation are all finite numbers.
bool finite_motion(const phys_motion_t& m)
{
    const quat_t& q = m.orientation;
    return cd_finite(m.position) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
           std::isfinite(q.w);
}

// The owner-body rule: a geom whose body is inactive is no candidate.
bool collides(const cd_geo_t* g)
{
    return !g->body || (g->body->activity & phys_active);
}

// The normal of a struck primitive in world terms, or the default (0, 1, 0).
vec3 feature_normal(const cd_geo_t* g, u32 feature, const vec3* point)
{
    cd_prim_t p;
    p.feature = feature;
    p.parts = cd_part_plane | cd_part_corners;
    if (feature != cd_no_feature && g->get_primitive(&p, false)) {
        if (p.parts & cd_part_plane) return vec3(p.plane.x, p.plane.y, p.plane.z);
        if (point && p.kind == cd_prim_sphere && (p.parts & cd_part_corners) && p.corners[0]) {
            vec3 n = *point - (*p.corners[0] + g->xf.position);
            if (n.normalize() > 0.0f) return n;
        }
    }
    return vec3(0.0f, 1.0f, 0.0f);
}

// A nearest-hit trace under way: its segment, the nearest solid hit so far and how far along
// the segment the walk through the hash still looks.
// Set up member by member: most traces meet nothing, and a hit record cleared for nothing costs
// a good part of such a trace.
struct trace_visit_t {
    const phys_query_t* q;
    vec3 from, to;
    const u16* matters;   // matters the trace passes through, or null
    u32 count;            // entries of matters
    float length_sq;      // of the segment, squared world units
    float limit;          // squared distance beyond which hits are dropped
    f32 reach;            // fraction of the segment the walk still covers
    bool have_solid;      // best holds a hit
    bool all_solid;       // the query's filter is the default one, which finds every geom solid
    bool boxed;           // the candidates come from the static tree, whose box of each was met
    alignas(cd_hit_t) unsigned char best_bytes[sizeof(cd_hit_t)];   // nearest solid hit so far,
                                                                     //   once have_solid is set

    cd_hit_t& best() { return *reinterpret_cast<cd_hit_t*>(best_bytes); }
};

// Tests one candidate of a trace. A touch hit goes to the hit buffer; a solid hit nearer than
// the best becomes the best, and the walk need not go past it (by a ten-thousandth of the
// segment, against rounding): no hit beyond it counts any more. A solid hit that its geom's
// test gave no normal gets one only when the walk is over, as most are overtaken by nearer ones.
void trace_candidate(trace_visit_t* v, cd_geo_t* g, u32 verdict)
{
    constexpr float reach_margin = 1e-4f;
    cd_hit_t rec;
    rec.normal = vec3();   // stays zero unless the geom's test gives the normal with the hit
    vec3 point;
    if (!geom_collide_segment(g, &v->from, &v->to, &rec, &point, v->matters, v->count, v->q->trace_flag)) return;
    const float s = (v->from - point).length_sq();
    if (s > v->limit) return;
    rec.geom = g;
    rec.point = point;
    rec.key = s;
    if (verdict == cd_solid) {
        new (v->best_bytes) cd_hit_t(rec);
        v->limit = s;
        v->have_solid = true;
        v->reach = std::sqrt(s) / std::sqrt(v->length_sq) + reach_margin;
    } else {
        if (rec.normal == vec3()) rec.normal = feature_normal(g, rec.feature, &point);
        (void)v->q->scratch->hits.insert(rec, false, 0.0f);
    }
}

bool visit_trace(void* data, void* user)
{
    trace_visit_t* v = static_cast<trace_visit_t*>(user);
    cd_geo_t* g = static_cast<cd_geo_t*>(data);
    if (!collides(g)) return true;
    const u32 verdict = v->all_solid ? cd_solid : v->q->verdict(g);
    if (verdict == cd_skip) return true;
    // A mesh's, a box's or a sphere's own test begins with its tree's box, or is as quick as the
    // bounding-sphere test, once the static tree has met the box the geom is filed under; it
    // turns away everything that test would.
    if (v->boxed && (g->kind == 2 || g->kind == 3 || g->kind == 4)) {
        trace_candidate(v, g, verdict);
        return true;
    }
    const vec3 a = v->from - g->xf.position, b = v->to - g->xf.position;
    if (sphere_segment_test(g->get_bsphere(), &a, &b, 0.0f)) trace_candidate(v, g, verdict);
    return true;
}

struct sweep_visit_t {
    const phys_query_t* q;
    vec3 from, to;
    float extra;
    float reach;   // the moving shape's reach about its origin, and a unit to spare
};

bool visit_sweep(void* data, void* user)
{
    sweep_visit_t* v = static_cast<sweep_visit_t*>(user);
    cd_geo_t* g = static_cast<cd_geo_t*>(data);
    if (g == v->q->moving || !collides(g)) return true;
    const u32 verdict = v->q->verdict(g);
    if (verdict == cd_skip) return true;
    const vec3 a = v->from - g->xf.position, b = v->to - g->xf.position;
    // Both shapes stay within their reach of their origins, whatever their turn: a candidate
    // farther from the path than the two reaches cannot be touched. Asked first, as it turns
    // away the close neighbours of packed bodies that the looser bounding sphere lets through.
    const vec3 origin;
    if (!segment_reaches_sphere(&a, &b, &origin, g->get_reach() + v->reach)) return true;
    if (!sphere_segment_test(g->get_bsphere(), &a, &b, v->extra)) return true;
    (void)v->q->scratch->add_candidate(g, verdict);
    return true;
}

struct blocked_visit_t {
    const phys_query_t* q;
    vec3 from, to;
    const u16* matters;
    u32 count;
    bool hit;
};

bool visit_blocked(void* data, void* user)
{
    blocked_visit_t* v = static_cast<blocked_visit_t*>(user);
    const cd_geo_t* g = static_cast<const cd_geo_t*>(data);
    if (!collides(g) || v->q->verdict(g) != cd_solid) return true;
    const vec3 a = v->from - g->xf.position, b = v->to - g->xf.position;
    if (!sphere_segment_test(g->get_bsphere(), &a, &b, 0.0f)) return true;
    v->hit = geom_collide_segment(g, &v->from, &v->to, nullptr, nullptr, v->matters, v->count, v->q->trace_flag);
    return !v->hit;
}

struct sphere_visit_t {
    const cd_filter_t* filter;
    vec3 centre;
    float radius;
    vptrlist_t* out;
};

bool visit_sphere(void* data, void* user)
{
    sphere_visit_t* v = static_cast<sphere_visit_t*>(user);
    cd_geo_t* g = static_cast<cd_geo_t*>(data);
    if (!collides(g) || v->filter->callback(v->filter->argument, nullptr, g) == cd_skip) return true;
    const cd_bsphere_t* s = g->get_bsphere();
    const vec3 c = g->xf.position + s->centre;
    const float reach = v->radius + s->radius;
    if (std::fabs(c.x - v->centre.x) <= reach && std::fabs(c.y - v->centre.y) <= reach &&
        std::fabs(c.z - v->centre.z) <= reach)
        (void)v->out->insert(g);
    return true;
}

struct box_visit_t {
    const cd_filter_t* filter;
    vec3 lo, hi;   // world box
    vptrlist_t* out;
};

bool visit_box(void* data, void* user)
{
    box_visit_t* v = static_cast<box_visit_t*>(user);
    cd_geo_t* g = static_cast<cd_geo_t*>(data);
    if (!collides(g) || v->filter->callback(v->filter->argument, nullptr, g) == cd_skip) return true;
    const cd_bvnode_t* b = g->get_bbox();
    const vec3& p = g->xf.position;
    if (b->min[0] + p.x <= v->hi.x && b->max[0] + p.x >= v->lo.x && b->min[1] + p.y <= v->hi.y &&
        b->max[1] + p.y >= v->lo.y && b->min[2] + p.z <= v->hi.z && b->max[2] + p.z >= v->lo.z)
        (void)v->out->insert(g);
    return true;
}

bool same_rotation(const quat_t& a, const quat_t& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The path of one sweep: its ends, the turn between them and the direction of travel.
struct sweep_path_t {
    const phys_motion_t* from;   // borrowed from the caller
    const phys_motion_t* to;
    quat_t turn;                 // from's orientation to to's, normalised
    bool turns;                  // the turn is not zero
    vec3 dir;                    // unit direction of travel; zero without displacement

    // The placement at fraction t of the path; the path's end itself from t = 1 on.
    phys_motion_t at(float t) const
    {
        if (t >= 1.0f) return *to;
        phys_motion_t m;
        m.position = vec3::lerp(from->position, to->position, t);
        m.orientation = turns ? quat_t::slerp(from->orientation, to->orientation, t) : from->orientation;
        return m;
    }
};

// The local box of the moving geom, grown to hold its shape at every orientation of the path:
// the eight corners turned by the path's turn join the box.
void sweep_box(const cd_geo_t* g, const sweep_path_t& path, vec3* lo, vec3* hi)
{
    const cd_bvnode_t* bb = g->get_bbox();
    *lo = vec3(bb->min[0], bb->min[1], bb->min[2]);
    *hi = vec3(bb->max[0], bb->max[1], bb->max[2]);
    if (!path.turns) return;
    // The turned box's bounds: its centre turned, and the half extents summed over the turned
    // axes, as the eight turned corners would give them.
    const cd_rot3_t r(path.turn);
    const vec3 c = r.turn((*lo + *hi) * 0.5f), e = r.turned_extent((*hi - *lo) * 0.5f);
    *lo = vec3::min(*lo, c - e);
    *hi = vec3::max(*hi, c + e);
}

// The fractions of the path a sweep advances per test (step: at most max_advance units and
// max_turn degrees) and can tell apart (resolution: one unit of the path, or the turn that
// moves a point of the bounding sphere by one unit). The step is never below the resolution.
void sweep_fractions(const cd_geo_t* g, const sweep_path_t& path, float length, float max_advance, float max_turn,
                     float* step, float* res)
{
    *step = 1.0f;
    *res = 1.0f;
    if (length > 1e-6f) {
        *step = max_advance / length < 1.0f ? max_advance / length : 1.0f;
        *res = 1.0f / length < 1.0f ? 1.0f / length : 1.0f;
    }
    if (path.turns) {
        const float w = std::fabs(path.turn.w) < 1.0f ? std::fabs(path.turn.w) : 1.0f;
        const float theta = 2.0f * std::acos(w);
        if (theta > 1e-6f) {
            const float by_turn = max_turn * 0.017453292f / theta;
            if (by_turn < *step) *step = by_turn;
            const float r = g->get_bsphere()->radius;
            const float half = r > 0.5f ? 0.5f / r : 1.0f;   // a sphere under one unit turns freely
            const float turn_res = 2.0f * std::asin(half) / theta;
            if (turn_res < *res) *res = turn_res;
        }
    }
    if (*res < least_resolution) *res = least_resolution;
    if (*step < least_step) *step = least_step;
    if (*step < *res) *step = *res;
}

// Places the query's moving geom at fraction t of the path and tests every candidate: each
// contact goes to the hit buffer (solid ones prune what lies more than 1.5 resolutions behind);
// with phys_move_normal the struck plane that opposes the travel most becomes the query's
// sweep normal (*best_dot is its dot product with the direction). True when a solid candidate
// is touched.
bool test_path_placement(phys_query_t* q, const sweep_path_t& path, float t, float res, u32 flags, float* best_dot)
{
    cd_geo_t* g = q->moving;
    const phys_motion_t at = path.at(t);
    if (path.turns) g->set_transform(&at.orientation);
    bool blocked = false;
    cd_contact_t contacts[contacts_per_candidate];
    for (const phys_cand_t* c = q->scratch->cand_head; c; c = c->next) {
        if (q->escape_count && q->escapes_through(c->geom, path.dir)) continue;
        const u32 n = map_collide_body(g, c->geom, &at.position, contacts_per_candidate, contacts);
        if (n == 0) continue;
        const bool solid = c->verdict == cd_solid;
        if (solid) {
            blocked = true;
            if (flags & phys_move_normal)
                for (u32 i = 0; i < n; ++i) {
                    vec3 pn;
                    if (!phys_feature_plane(c->geom, contacts[i].other_feature, &pn)) continue;
                    const float dd = pn.dot(path.dir);
                    if (dd < *best_dot) {
                        *best_dot = dd;
                        q->sweep_normal = pn;
                    }
                }
        }
        for (u32 i = 0; i < n; ++i) {
            cd_hit_t rec;
            rec.contact = static_cast<u32>(reinterpret_cast<uintptr_t>(contacts[i].moving));
            rec.geom = c->geom;
            rec.point = at.position;
            rec.orientation = at.orientation;
            rec.normal = q->sweep_normal;
            rec.feature = contacts[i].feature;
            rec.feature2 = contacts[i].other_feature;
            rec.key = t;
            rec.solid = solid ? 1u : 0u;
            (void)q->scratch->hits.insert(rec, solid && i + 1 == n, 1.5f * res);
        }
    }
    return blocked;
}

// Restores the API geom of an outer query when an API entry returns.
class api_geom_scope_t {
    cd_geo_t* saved;
public:
    explicit api_geom_scope_t(cd_geo_t* g) : saved(phys_api_geom) { phys_api_geom = g; }
    ~api_geom_scope_t() { phys_api_geom = saved; }
    api_geom_scope_t(const api_geom_scope_t&) = delete;
    api_geom_scope_t& operator=(const api_geom_scope_t&) = delete;
};

}  // namespace

bool phys_feature_plane(const cd_geo_t* g, u32 feature, vec3* normal)
{
    cd_prim_t p;
    p.feature = feature;
    p.parts = cd_part_plane;
    if (feature == cd_no_feature || !g->get_primitive(&p, false) || !(p.parts & cd_part_plane)) return false;
    *normal = vec3(p.plane.x, p.plane.y, p.plane.z);
    return true;
}

bool sphere_segment_test(const cd_bsphere_t* s, const vec3* a, const vec3* b, float extra)
{
    return segment_reaches_sphere(a, b, &s->centre, s->radius + extra);
}

void physproc::sweep_candidates(const phys_query_t* q, const vec3* from, const vec3* to, const vec3* local_min,
                                const vec3* local_max) const
{
    const u64 t0 = cycles();
    const vec3 lo = vec3::min(*from, *to) + *local_min, hi = vec3::max(*from, *to) + *local_max;
    // The moving geom stays within |e| of its path; a candidate's sphere grown by that (and a
    // unit to spare) is what the path must reach.
    const vec3 e = vec3::max(-*local_min, *local_max);
    const float reach = q->moving ? q->moving->get_reach() + 1.0f : 3.4e38f;
    sweep_visit_t v{q, *from, *to, e.length() + 1.0f, reach};
    // A mover alone in the hash along its path touches nothing there: the cells are not visited.
    if (!q->moving || !mover_alone(q->moving, *from, *to)) hash.query(&lo.x, &hi.x, &visit_sweep, &v);
    for (const vptrlist_node_t* n = unbounded.first(); n; n = n->next) {
        cd_geo_t* g = static_cast<cd_geo_t*>(n->data);
        const u32 verdict = q->verdict(g);
        if (verdict != cd_skip) (void)q->scratch->add_candidate(g, verdict);
    }
    book(q, phys_sum_step_broad, phys_sum_api_broad, t0);
}

bool physproc::trace_segment(phys_query_t* q, const vec3* from, const vec3* to, const u16* matters, u32 count) const
{
    const u64 t0 = cycles();
    const vec3 d = *to - *from;
    q->scratch->hits.clear();
    if (!cd_finite_segment(*from, *to) || d.length_sq() <= tiny_sq) return false;
    trace_visit_t v;
    v.q = q;
    v.from = *from;
    v.to = *to;
    v.matters = matters;
    v.count = count;
    v.length_sq = d.length_sq();
    v.limit = v.length_sq + trace_slack;
    v.reach = 1.0f;
    v.have_solid = false;
    v.all_solid = q->filter->callback == &phys_default_filter;
    v.boxed = false;
    // Geoms without bounds first: a solid one among them shortens the walk through the hash.
    for (const vptrlist_node_t* n = unbounded.first(); n; n = n->next) {
        cd_geo_t* g = static_cast<cd_geo_t*>(n->data);
        const u32 verdict = q->verdict(g);
        if (verdict != cd_skip) trace_candidate(&v, g, verdict);
    }
    // Nearest first, each geom tested as the walk meets it; the walk ends where the nearest
    // solid hit so far lies. With few bodies the statics come from their tree, which passes
    // empty space at once, and the bodies one by one; otherwise the hash's cells come in
    // their order along the segment.
    if (bodies.get_count() <= trace_body_scan && static_tree.ready()) {
        v.boxed = true;
        static_tree.walk(*from, *to, &visit_trace, &v, &v.reach);
        v.boxed = false;
        for (const vptrlist_node_t* n = bodies.first(); n; n = n->next)
            if (cd_geo_t* g = static_cast<phys_body_t*>(n->data)->geom) (void)visit_trace(g, &v);
    } else {
        hash.query_segment(&from->x, &to->x, &visit_trace, &v, &v.reach);
    }
    if (v.have_solid) {
        // A hit from a mesh's walk comes with its normal; the others are asked of their geom.
        cd_hit_t& best = v.best();
        if (best.normal == vec3()) best.normal = feature_normal(best.geom, best.feature, &best.point);
        (void)q->scratch->hits.insert(best, true, solid_tolerance);
    }
    sums[phys_sum_segment] += cycles() - t0;
    return v.have_solid;
}

bool physproc::segment_blocked(const phys_query_t* q, const vec3* from, const vec3* to, const u16* matters,
                               u32 count) const
{
    ++api_queries;
    if (!cd_finite_segment(*from, *to)) return false;
    const u64 t0 = cycles();
    blocked_visit_t v{q, *from, *to, matters, count, false};
    hash.query_segment(&from->x, &to->x, &visit_blocked, &v);
    for (const vptrlist_node_t* n = unbounded.first(); n && !v.hit; n = n->next) {
        const cd_geo_t* g = static_cast<const cd_geo_t*>(n->data);
        if (q->verdict(g) == cd_solid)
            v.hit = geom_collide_segment(g, from, to, nullptr, nullptr, matters, count, q->trace_flag);
    }
    sums[phys_sum_segment] += cycles() - t0;
    return v.hit;
}

void physproc::sphere_query(const vec3* centre, float radius, vptrlist_t* out, const cd_filter_t* f) const
{
    if (!cd_finite(*centre) || !std::isfinite(radius)) return;
    const u64 t0 = cycles();
    const cd_filter_t* use = f ? f : &default_filter;
    const vec3 r(radius, radius, radius);
    const vec3 lo = *centre - r, hi = *centre + r;
    sphere_visit_t v{use, *centre, radius, out};
    hash.query(&lo.x, &hi.x, &visit_sphere, &v);
    for (const vptrlist_node_t* n = unbounded.first(); n; n = n->next) {
        cd_geo_t* g = static_cast<cd_geo_t*>(n->data);
        if (use->callback(use->argument, nullptr, g) != cd_skip) (void)out->insert(g);
    }
    sums[phys_sum_api_broad] += cycles() - t0;
}

void physproc::box_query(const vec3* lo, const vec3* hi, vptrlist_t* out, const cd_filter_t* f) const
{
    if (!cd_finite(*lo) || !cd_finite(*hi)) return;
    const u64 t0 = cycles();
    const cd_filter_t* use = f ? f : &default_filter;
    box_visit_t v{use, *lo, *hi, out};
    hash.query(&lo->x, &hi->x, &visit_box, &v);
    for (const vptrlist_node_t* n = unbounded.first(); n; n = n->next) {
        cd_geo_t* g = static_cast<cd_geo_t*>(n->data);
        if (use->callback(use->argument, nullptr, g) != cd_skip) (void)out->insert(g);
    }
    sums[phys_sum_api_broad] += cycles() - t0;
}

bool physproc::test_placement(phys_query_t* q, const phys_motion_t* placement) const
{
    if (!q->moving || !q->scratch) return true;
    // A placement that is not finite cannot be tested: it counts as taken, so that nobody
    // moves a geom there.
    if (!finite_motion(*placement)) return false;
    return overlaps_at(q, placement, nullptr, 1) == 0;
}

u32 physproc::find_escapes(phys_query_t* q, const phys_motion_t* placement, phys_escape_t* out, u32 capacity) const
{
    if (!q->moving || !q->scratch || capacity == 0 || !finite_motion(*placement)) return 0;
    return overlaps_at(q, placement, out, capacity);
}

// The way out of a shape is the sum of the outward normals of its faces that the moving geom
// cuts: a walker half inside the side of a box leaves it sideways, one caught at its corner
// leaves across the corner. Faces that cancel (a walker that a thin box passes through from
// side to side) leave the way from the shape's middle to the walker's.
u32 physproc::overlaps_at(phys_query_t* q, const phys_motion_t* placement, phys_escape_t* out, u32 capacity) const
{
    cd_geo_t* g = q->moving;
    phys_scratch_t* scratch = q->scratch;
    const u64 t0 = cycles();
    const quat_t own = g->xf.orientation;
    const bool turned = !same_rotation(placement->orientation, own);
    if (turned) g->set_transform(&placement->orientation);
    const cd_bvnode_t* b = g->get_bbox();
    const vec3 lo(b->min[0], b->min[1], b->min[2]), hi(b->max[0], b->max[1], b->max[2]);
    scratch->clear_candidates();
    sweep_candidates(q, &placement->position, &placement->position, &lo, &hi);
    u32 found = 0;
    cd_contact_t contacts[contacts_per_candidate];
    for (const phys_cand_t* c = scratch->cand_head; c && found < capacity; c = c->next) {
        if (c->verdict != cd_solid) continue;
        if (!out) {
            if (map_collide_body(g, c->geom, &placement->position, 0, nullptr)) ++found;
            continue;
        }
        const u32 n = map_collide_body(g, c->geom, &placement->position, contacts_per_candidate, contacts);
        if (n == 0) continue;
        vec3 normals[contacts_per_candidate];
        u32 distinct = 0;
        vec3 sum;
        for (u32 i = 0; i < n; ++i) {
            vec3 pn;
            if (!phys_feature_plane(c->geom, contacts[i].other_feature, &pn)) continue;
            bool seen = false;
            for (u32 k = 0; k < distinct && !seen; ++k) seen = (normals[k] - pn).length_sq() <= 1e-6f;
            if (seen) continue;
            normals[distinct++] = pn;
            sum = sum + pn;
        }
        if (sum.length_sq() < 0.01f) {
            const cd_bvnode_t* cb = c->geom->get_bbox();
            const vec3 middle = c->geom->xf.position +
                                vec3(cb->min[0] + cb->max[0], cb->min[1] + cb->max[1], cb->min[2] + cb->max[2]) * 0.5f;
            sum = placement->position + (lo + hi) * 0.5f - middle;
            sum.y = 0.0f;
        }
        if (sum.length_sq() < 1e-6f) sum = vec3(0.0f, 1.0f, 0.0f);
        sum.normalize();
        out[found].geom = c->geom;
        out[found].out = sum;
        ++found;
    }
    scratch->clear_candidates();
    if (turned) g->set_transform(&own);
    book(q, phys_sum_step_narrow, phys_sum_api_narrow, t0);
    return found;
}

bool physproc::move_geom(phys_query_t* q, const phys_motion_t* from, const phys_motion_t* to, u32 flags,
                         phys_motion_t* out) const
{
    cd_geo_t* g = q->moving;
    if (!g) return false;
    phys_scratch_t* s = q->scratch;
    if (!s) return false;   // a sweep always needs its lists
    const u64 t0 = cycles();
    sweep_path_t path;
    path.from = from;
    path.to = to;
    const vec3 dp = to->position - from->position;
    path.turn = cd_quat_delta(from->orientation, to->orientation);
    path.turn.normalize();
    path.turns = !cd_quat_still(path.turn);
    const float length = dp.length();
    path.dir = length > 1e-6f ? dp * (1.0f / length) : vec3();
    q->sweep_normal = -path.dir;
    if (out && (flags & phys_move_reached)) *out = *from;
    if (flags & phys_move_clear) s->hits.clear();
    // A path with an end that is not finite meets nothing and goes nowhere.
    if (!finite_motion(*from) || !finite_motion(*to) || !cd_finite(dp)) return false;
    if (dp.length_sq() <= tiny_sq && !path.turns) return false;

    const quat_t own = g->xf.orientation;
    bool turned = false;
    if (!same_rotation(from->orientation, own)) {
        g->set_transform(&from->orientation);
        turned = true;
    }
    vec3 lo, hi;
    sweep_box(g, path, &lo, &hi);
    s->clear_candidates();
    sweep_candidates(q, &from->position, &to->position, &lo, &hi);
    // Nothing near the path: every placement is free, and the geom need not be turned to find
    // that out (a box refits its tree at every turn).
    if (!s->cand_head) {
        if (turned) g->set_transform(&own);
        if (out && (flags & phys_move_reached)) *out = *to;
        book(q, phys_sum_step_narrow, phys_sum_api_narrow, t0);
        return false;
    }
    float step, res;
    sweep_fractions(g, path, length, q->param_a, q->param_b, &step, &res);

    // March along the path by step; a blocked placement halves the step back from the last
    // free one until it is down to one resolution.
    float t_free = 0.0f;
    float blocked_at = -1.0f;
    bool blocked_any = false;
    float best_dot = 2.0f;
    phys_motion_t reached = *from;
    for (;;) {
        const float t = t_free + step < 1.0f ? t_free + step : 1.0f;
        bool blocked;
        if (blocked_at >= 0.0f && std::fabs(t - blocked_at) <= 0.5f * res) {
            blocked = true;
        } else {
            if (path.turns) turned = true;
            blocked = test_path_placement(q, path, t, res, flags, &best_dot);
        }
        if (blocked) {
            blocked_any = true;
            blocked_at = t;
            if (t - t_free > res * 1.0001f) {
                step *= 0.5f;
                if (step < res * 1.0001f) step = res;
                continue;
            }
            break;
        }
        t_free = t;
        reached = path.at(t);
        if (t_free >= 1.0f) break;
    }
    s->clear_candidates();
    if (turned) g->set_transform(&own);
    if (out && (flags & phys_move_reached)) *out = reached;
    book(q, phys_sum_step_narrow, phys_sum_api_narrow, t0);
    return blocked_any && t_free < 1.0f;
}

// --- entry operations ---

const cd_hit_t* phys_trace(physproc* p, const vec3* from, const vec3* to, const cd_filter_t* f, const u16* matters,
                           u32 count, u32 flag)
{
    cd_hit_list_t* list = phys_hit_list();
    phys_scratch_t s(p);
    phys_query_t* q = p->push_query(nullptr, 0.0f, 0.0f, f, list, &s, flag);
    if (!q) {
        list->clear();
        return nullptr;
    }
    (void)p->trace_segment(q, from, to, matters, count);
    (void)list->merge_from(s.hits);
    p->pop_query(q);
    return list->first() ? &list->first()->hit : nullptr;
}

// A line test that gets no query record finds the line blocked: its callers then hold their
// fire or their sight rather than act through a wall.
u32 phys_line_clear(physproc* p, const vec3* from, const vec3* to, const cd_filter_t* f, const u16* matters,
                    u32 count, u32 flag)
{
    phys_query_t* q = p->push_query(nullptr, 0.0f, 0.0f, f, nullptr, nullptr, flag);
    if (!q) return 0u;
    const bool blocked = p->segment_blocked(q, from, to, matters, count);
    p->pop_query(q);
    return blocked ? 0u : 1u;
}

bool phys_sphere_query(physproc* p, const vec3* centre, float radius, vptrlist_t* out, const cd_filter_t* f)
{
    if (!out) return false;
    p->sphere_query(centre, radius, out, f);
    return !out->empty();
}

bool phys_box_query(physproc* p, const vec3* lo, const vec3* hi, vptrlist_t* out, const cd_filter_t* f)
{
    if (!out) return false;
    p->box_query(lo, hi, out, f);
    return !out->empty();
}

// A placement that cannot be tested for lack of a query record counts as taken.
bool phys_test_overlap(physproc* p, const phys_motion_t* placement, cd_geo_t* g, const cd_filter_t* f)
{
    if (!g || !placement) return false;
    api_geom_scope_t api(g);
    phys_scratch_t s(p);
    phys_query_t* q = p->push_query(g, 1.0f, 1.0f, f, phys_hit_list(), &s, 0);
    if (!q) return false;
    const bool free_place = p->test_placement(q, placement);
    p->pop_query(q);
    return free_place;
}

vec3 phys_hit_ground_normal(const cd_hit_t* hit)
{
    vec3 n;
    if (!hit->geom || !phys_feature_plane(hit->geom, hit->feature2, &n)) return hit->normal;
    return n.y < 0.0f ? -n : n;
}

// A sweep that gets no query record does not move: out is the start.
const cd_hit_t* phys_move_geom(physproc* p, const phys_motion_t* from, const phys_motion_t* to, cd_geo_t* g,
                               float max_advance, float max_turn, const cd_filter_t* f, phys_motion_t* out)
{
    cd_hit_list_t* list = phys_hit_list();
    if (!g || !from || !to) {
        list->clear();
        return nullptr;
    }
    api_geom_scope_t api(g);
    phys_scratch_t s(p);
    phys_query_t* q = p->push_query(g, max_advance, max_turn, f, list, &s, 0);
    if (!q) {
        list->clear();
        if (out) *out = *from;
        return nullptr;
    }
    phys_motion_t reached;
    (void)p->move_geom(q, from, to, phys_move_clear | phys_move_reached, &reached);
    if (out) *out = reached;
    (void)list->merge_from(s.hits);
    p->pop_query(q);
    return list->first() ? &list->first()->hit : nullptr;
}
