// The character mover of the physics processor: sweeps a body's geom to where integration and
// the owner's requests want it, lets the owner react to impacts, climbs stair steps and
// otherwise slides along the struck planes and the creases between them, and a box, once those
// are used up, along its own faces.
#include <cmath>
#include <cstring>

#include "module/base/host_table.h"
#include "world/collision/cd_geo_box.h"
#include "world/collision/cd_rot3.h"
#include "world/collision/geom_owner.h"
#include "world/physics/phys_body.h"
#include "world/physics/phys_scratch.h"
#include "world/physics/physproc.h"

namespace {

constexpr float tiny_sq = 1e-6f;            // squared lengths at or below this count as zero
constexpr float slide_overshoot = 1.001f;   // a slide removes a little more than the motion into the plane
constexpr float crease_push = 0.001f;       // a crease slide leaves the corner by this much
constexpr float parallel_limit = 0.9998f;   // planes whose normals agree this well are one plane

const char blanks[] = "                                                                ";   // 64

vec3 world_plane_normal(const cd_hit_t& h, bool* ok)
{
    vec3 n;
    *ok = h.geom && phys_feature_plane(h.geom, h.feature2, &n);
    return *ok ? n : vec3();
}

// Equal components (-0 equals 0: the products of the turn's vector part still cancel).
bool same_rotation(const quat_t& a, const quat_t& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The same four words, bit for bit (the sign of a zero included).
bool same_bits(const quat_t& a, const quat_t& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A plane that faces up, but less than the slope limit allows the body to stand on.
bool too_steep(const vec3& n, float slope_limit)
{
    return n.y > 0.0f && n.y < slope_limit;
}

// No turn asked for on top of integration.
bool unturned_request(const quat_t& td)
{
    return td.x == 0.0f && td.y == 0.0f && td.z == 0.0f && td.w == 1.0f;
}

bool near_equal(const vec3& a, const vec3& b)
{
    return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f && std::fabs(a.z - b.z) <= 1e-6f;
}

// The owner's say on an impact, slide, exhausted planes or stair step: copies of the body's
// velocities go out, and when the owner answers true the values it wrote come back.
void ask_owner(geom_owner_t* owner, u32 kind, xform_block_t* w, const vec3& vel, const vec3& ang, const cd_hit_t* impact)
{
    if (!owner) return;
    vec3 v = vel, a = ang;
    if (owner->accept_contact(kind, &v, &a, impact)) {
        w->velocity = v;
        w->angular = a;
    }
}

// The end of a move: the owner's veto, then the reached state installed in the working block w
// (the geom's own block cur after a veto). displacement and rotation get the move the owner was
// asked about. integrated_now and built tell whether the working matrices already match the
// orientation integration left. True when the geom moved.
bool commit_reached(xform_block_t& w, const xform_block_t& cur, geom_owner_t* owner, bool integrated_now,
                    const quat_t& built, const phys_motion_t& reached, vec3* displacement, quat_t* rotation,
                    bool* vetoed)
{
    *displacement = reached.position - cur.position;
    *rotation = cd_quat_delta(cur.orientation, reached.orientation);
    // Installs a position and orientation in the working block and rebuilds its matrices. When
    // the orientation is the very one integration built the matrices from (or normalises to
    // it), and nobody replaced it meanwhile, the matrices already fit and the rebuild is left
    // out.
    auto install = [&](const vec3& p, const quat_t& o) {
        w.position = p;
        if (integrated_now && same_bits(w.orientation, built) && same_bits(o, built)) return;
        quat_t n = o;
        n.normalize();
        if (integrated_now && same_bits(w.orientation, built) && same_bits(n, built)) return;
        w.orientation = o;
        xform_block_update_matrices(&w);
    };
    if (owner && owner->test(displacement, rotation)) {
        *vetoed = true;
        install(cur.position, cur.orientation);
        return false;
    }
    install(reached.position, cd_quat_still(*rotation) ? cur.orientation : reached.orientation);
    return displacement->length_sq() > 0.0f || !cd_quat_still(*rotation);
}

// One run of the character mover over a body, in named steps: the sweep from where the body
// stands to where it wants to be; at the first impact the owner's say, the turn in place and
// the move ahead, then a step up or the struck planes to slide along; later impacts add the
// creases of the first plane; each slide restarts the sweep; the commit installs the reached
// state unless the owner vetoes it.
class phys_mover_run_t {
public:
    physproc* proc;                   // borrowed; runs the sweeps and keeps the profile
    phys_query_t* q;                  // the mover's query record; borrowed
    phys_body_t* body;                // the moving body; borrowed
    cd_geo_t* g;                      // its geom
    xform_block_t& w;                 // the body's working block
    const xform_block_t& cur;         // the geom's block: where the body stands
    geom_owner_t* owner;              // the geom's owner, or null
    phys_scratch_t& s;                // the query's lists
    cd_hit_list_t& result;            // every hit of the run, for the commit's contact calls
    vec3 integrated;                  // the part of the move that integration made
    const char* indent;               // of the debug lines
    bool log;                         // p_verbose 'd' or 'w': impacts and the summary
    bool log_stairs;                  // p_verbose 'w' and the body picked: the stair steps
    phys_motion_t from;               // start of the running sweep
    phys_motion_t to;                 // end of the running sweep
    vec3 target;                      // where the move wants the geom: the first sweep's end
    phys_motion_t reached;            // last free placement
    cd_hit_t impact_rec;              // nearest hit of the last blocked sweep, kept apart from the buffer
    const cd_hit_t* impact = nullptr; // &impact_rec, or null when the blocked sweep kept no hit
    int tries = 0;                    // sweeps run
    vec3 displacement{};              // commit: the move the owner was asked about (it may change it)
    quat_t rotation{};                // commit: the turn the owner was asked about
    bool vetoed = false;              // commit: the owner refused the move
    bool own_faces = false;           // a box's own faces were made clip records in this move
    phys_escape_t escapes[phys_max_escapes];   // the shapes the move began inside; q->escapes

    // Members set one by one: a braced list would clear the whole record first, a third of a
    // kilobyte, for every body every step.
    phys_mover_run_t(physproc* p, phys_query_t* query, phys_body_t* b, cd_geo_t* geom, xform_block_t& working,
                     const xform_block_t& current, geom_owner_t* o, phys_scratch_t& scratch, cd_hit_list_t& hits,
                     const vec3& moved, const char* lead, bool log_on, bool stairs_on, const phys_motion_t& start,
                     const phys_motion_t& end)
        : proc(p), q(query), body(b), g(geom), w(working), cur(current), owner(o), s(scratch), result(hits),
          integrated(moved), indent(lead), log(log_on), log_stairs(stairs_on), from(start), to(end),
          target(end.position), reached(start)
    {
    }

    // Sweeps from -> to; the hits go to the result list. True when something solid stopped it.
    bool sweep(bool first);
    // Keeps the impact of the sweep that was just stopped and logs it.
    void note_impact();
    // At the first impact: the owner's say, the turn in place, the move ahead with the
    // orientation reached. True when a step up then finished the move.
    bool meet_first_impact();
    // Straight up by the step height, ahead by what remains, then down onto what lies there.
    // True when the body landed on something it may stand on (or on nothing), at reached.
    bool step_up(const vec3& remain);
    // The solid planes the hits of the first impact face, each once, as clip records.
    void gather_planes();
    // After a later impact: the creases the first clip plane forms with the planes struck now;
    // the first clip record is used up.
    void gather_creases();
    // Once a move, when the clip records are used up and the geom is a box: its faces that the
    // motion still to be made pushes forward, each turned to face it, as plane records, the
    // most opposed first. False when none was added.
    bool gather_own_faces();
    // Sets up the next sweep along the first clip record. False when the move ends here.
    bool slide();
    // The owner's veto, then the reached state installed in the working block (the geom's own
    // after a veto). integrated_now and built tell whether the working matrices already match
    // the orientation integration left. True when the geom moved.
    bool commit(bool integrated_now, const quat_t& built);
    // Tells the owners of every hit of a committed move: the moving geom's with side 1, then a
    // struck geom's, when the query's filter with the roles exchanged does not skip it, with 0.
    void tell_contacts() const;
    // Appends a clip record of this kind at the reached position with the body's velocities;
    // false without memory.
    bool add_clip(u8 kind, const vec3& a, const vec3& b, const vec3& remain);
};

constexpr int max_tries = 256;              // passes of one move; the clip list ends far sooner

}  // namespace

// A first sweep that cannot leave its start may have begun inside a shape (a vehicle set down
// against the walker, a walker put down where a shape stands): the move then passes through each
// such shape along paths that lead out of it, and its first sweep runs again.
bool phys_mover_run_t::sweep(bool first)
{
    ++tries;
    phys_motion_t got;
    const u32 flags = phys_move_clear | phys_move_reached | (first ? phys_move_normal : 0u);
    bool blocked = proc->move_geom(q, &from, &to, flags, &got);
    if (blocked && first && got.position == from.position && q->escape_count == 0) {
        q->escape_count = proc->find_escapes(q, &from, escapes, phys_max_escapes);
        if (q->escape_count) {
            q->escapes = escapes;
            blocked = proc->move_geom(q, &from, &to, flags, &got);
        }
    }
    (void)result.merge_from(s.hits);
    reached = got;
    return blocked;
}

void phys_mover_run_t::note_impact()
{
    if (s.hits.first()) impact_rec = s.hits.first()->hit;
    impact = s.hits.first() ? &impact_rec : nullptr;
    if (!log) return;
    const vec3 moved = reached.position - from.position;
    const vec3 remain = to.position - reached.position;
    const cd_geo_t* struck = impact ? impact->geom : nullptr;
    host->message("%s  \\g!impact into \\r'%s'[%d]\\g mov <%.02f %.02f %.02f> remain <%.02f %.02f %.02f>", indent,
                  phys_owner_name(struck), struck && struck->body ? struck->body->priority : -1, moved.x, moved.y,
                  moved.z, remain.x, remain.y, remain.z);
}

bool phys_mover_run_t::meet_first_impact()
{
    ask_owner(owner, geom_contact_impact, &w, w.velocity, w.angular, impact);
    // Turn in place to the target orientation, then move on with the orientation reached.
    phys_motion_t got;
    phys_motion_t turn_to = reached;
    turn_to.orientation = to.orientation;
    (void)proc->move_geom(q, &reached, &turn_to, phys_move_reached, &got);
    reached = got;
    phys_motion_t ahead = to;
    ahead.orientation = reached.orientation;
    (void)proc->move_geom(q, &reached, &ahead, phys_move_reached, &got);
    reached = got;
    (void)result.merge_from(s.hits);
    const vec3 remain = to.position - reached.position;
    if (body->step_height > 0 && (integrated.length_sq() <= tiny_sq || integrated.y <= 0.0f) &&
        remain.x * remain.x + remain.z * remain.z > tiny_sq && step_up(remain))
        return true;
    gather_planes();
    return false;
}

bool phys_mover_run_t::step_up(const vec3& remain)
{
    if (log_stairs) host->message("%s  \\gstair: prepare", indent);
    const float h = static_cast<float>(body->step_height);
    // Straight up by the step height, then ahead: a single diagonal sweep would clip the edge
    // of any step met at less than its height from the walker.
    phys_motion_t lift = reached;
    lift.position.y += h;
    phys_motion_t up = lift;
    up.position = lift.position + vec3(remain.x, 0.0f, remain.z);
    if (proc->move_geom(q, &reached, &lift, 0, nullptr) || proc->move_geom(q, &lift, &up, 0, nullptr)) {
        if (log_stairs) host->message("%s  \\gstair: fwd move failed", indent);
        return false;
    }
    phys_motion_t down = up;
    down.position.y -= 2.0f * h;
    phys_motion_t got;
    const bool landed = proc->move_geom(q, &up, &down, phys_move_reached | phys_move_normal, &got);
    if (landed && q->sweep_normal.y < body->slope_limit) {
        if (log_stairs) host->message("%s  \\gstair: dwn move failed", indent);
        return false;
    }
    cd_hit_t land;
    if (s.hits.last()) land = s.hits.last()->hit;
    ask_owner(owner, geom_contact_stair, &w, w.velocity, w.angular, landed && s.hits.last() ? &land : nullptr);
    (void)result.merge_from(s.hits);
    reached = got;
    if (log_stairs) host->message("%s  \\gstair: success", indent);
    return true;
}

bool phys_mover_run_t::add_clip(u8 kind, const vec3& a, const vec3& b, const vec3& remain)
{
    phys_clip_t* c = s.add_clip();
    if (!c) return false;
    c->kind = kind;
    c->a = a;
    c->b = b;
    c->reached = reached.position;
    c->remain = remain;
    c->velocity = w.velocity;
    c->angular = w.angular;
    return true;
}

void phys_mover_run_t::gather_planes()
{
    const vec3 remain = to.position - reached.position;
    s.clear_clips();
    for (const cd_hit_node_t* n = s.hits.first(); n; n = n->next) {
        if (!n->hit.solid) continue;
        bool ok = false;
        const vec3 pn = world_plane_normal(n->hit, &ok);
        if (!ok || pn.dot(remain) > 0.0f) continue;
        bool dup = false;
        for (const phys_clip_t* c = s.clip_head; c && !dup; c = c->next) dup = near_equal(c->a, pn);
        if (dup) continue;
        if (!add_clip(phys_clip_plane, pn, vec3(), remain)) break;
    }
}

void phys_mover_run_t::gather_creases()
{
    const phys_clip_t* first = s.clip_head;
    if (first && first->kind == phys_clip_plane) {
        const vec3 a = first->a;
        const vec3 remain = to.position - reached.position;
        for (const cd_hit_node_t* n = s.hits.first(); n; n = n->next) {
            if (!n->hit.solid) continue;
            bool ok = false;
            const vec3 b = world_plane_normal(n->hit, &ok);
            if (!ok || b.dot(remain) > 0.0f || std::fabs(a.dot(b)) > parallel_limit) continue;
            if (!add_clip(phys_clip_crease, a, b, remain)) break;
        }
    }
    s.drop_first_clip();
}

// A box whose face meets an edge of another shape touches neither plane beside the edge: both
// oppose the motion, the slide along either would carry the face past the edge, and their crease
// runs along the edge itself. The plane it does touch is its own face, which the struck shape's
// planes never name.
bool phys_mover_run_t::gather_own_faces()
{
    if (own_faces || g->kind != 3) return false;
    own_faces = true;
    const vec4* planes = static_cast<const cd_geo_box_t*>(g)->planes;
    const vec3 remain = target - reached.position;
    constexpr int faces = 6;
    vec3 normal[faces];
    float against[faces];
    int count = 0;
    for (int i = 0; i < faces; ++i) {
        const vec3 n(-planes[i].x, -planes[i].y, -planes[i].z);
        const float d = n.dot(remain);
        if (!(d < 0.0f)) continue;
        int at = count++;
        for (; at > 0 && against[at - 1] > d; --at) {
            normal[at] = normal[at - 1];
            against[at] = against[at - 1];
        }
        normal[at] = n;
        against[at] = d;
    }
    for (int i = 0; i < count; ++i)
        if (!add_clip(phys_clip_plane, normal[i], vec3(), remain)) break;
    return s.clip_head != nullptr;
}

bool phys_mover_run_t::slide()
{
    if (body->clip == 0) return false;
    if (!s.clip_head && !gather_own_faces()) {
        ask_owner(owner, geom_contact_exhausted, &w, vec3(), vec3(), nullptr);
        return false;
    }
    const phys_clip_t* c = s.clip_head;
    vec3 m = c->remain;
    vec3 slid;
    if (c->kind == phys_clip_plane) {
        const vec3& n = c->a;
        const bool steep = too_steep(n, body->slope_limit);
        if (steep && m.y > 0.0f) m.y = 0.0f;
        slid = m - n * (slide_overshoot * m.dot(n));
        // Sliding along a plane too steep to stand on would push the walker up it: for the
        // upward part of the motion the plane is a wall, its normal laid level.
        if (steep && slid.y > 0.0f) {
            vec3 wall(n.x, 0.0f, n.z);
            wall.normalize();
            slid = m - wall * (slide_overshoot * m.dot(wall));
        }
    } else {
        vec3 along = c->a.cross(c->b);
        along.normalize();
        vec3 out = c->a + c->b;
        out.normalize();
        slid = along * m.dot(along) + out * crease_push;
        // A crease with a plane too steep to stand on is not climbed either.
        if (slid.y > 0.0f && (too_steep(c->a, body->slope_limit) || too_steep(c->b, body->slope_limit)))
            slid.y = 0.0f;
    }
    from = reached;
    to.position = c->reached + slid;
    w.velocity = c->velocity;
    w.angular = c->angular;
    ask_owner(owner, geom_contact_slide, &w, w.velocity, w.angular, impact);
    return true;
}

bool phys_mover_run_t::commit(bool integrated_now, const quat_t& built)
{
    return commit_reached(w, cur, owner, integrated_now, built, reached, &displacement, &rotation, &vetoed);
}

void phys_mover_run_t::tell_contacts() const
{
    for (const cd_hit_node_t* n = result.first(); n; n = n->next) {
        if (owner) owner->on_contact(&n->hit, 1);
        const cd_geo_t* struck = n->hit.geom;
        if (!struck || !struck->owner_item || !struck->owner_fn) continue;
        if (q->filter->callback(q->filter->argument, struck, g) == cd_skip) continue;
        geom_owner_lock_t other(struck);
        if (other.owner) other.owner->on_contact(&n->hit, 0);
    }
}

bool physproc::move_character(phys_body_t* body, const char* verbose_text)
{
    cd_geo_t* g = body->geom;
    if (!g) return false;
    xform_block_t& w = body->working;
    const xform_block_t& cur = g->xf;

    const vec3 integrated = w.position - cur.position;
    const vec3 move = integrated + body->move_delta;
    // Without a turn request and with the geom's own orientation, the turn is exactly zero
    // (the vector part of q * conj(q) cancels term by term), so a body at rest leaves here
    // without any quaternion work.
    const quat_t& td = body->turn_delta;
    const bool unturned = unturned_request(td) && same_rotation(w.orientation, cur.orientation);
    quat_t turn;
    if (!unturned || move.length_sq() > tiny_sq) {
        turn = cd_quat_delta(cur.orientation, w.orientation);
        if (!unturned_request(td)) turn = cd_quat_product(td, turn);
        turn.normalize();
        if (turn.w < 0.0f) turn = quat_t(-turn.x, -turn.y, -turn.z, -turn.w);
    }
    if (move.length_sq() <= tiny_sq && (unturned || cd_quat_still(turn))) {
        if (!(body->flags & phys_rested)) {
            w.position = cur.position;
            w.orientation = cur.orientation;
            xform_block_update_matrices(&w);
        }
        return false;
    }
    // Integration has just rebuilt the working matrices from this orientation; the reached
    // state reuses them when it keeps the orientation (see install_reached below).
    const bool integrated_now = (body->flags & phys_working) && !(body->flags & phys_rested);
    const quat_t built = w.orientation;
    body->flags &= static_cast<u8>(~phys_rested);

    phys_motion_t from;
    from.position = cur.position;
    from.orientation = cur.orientation;
    phys_motion_t to;
    to.position = from.position + move;
    if (unturned_request(td)) {
        // The turn is integration's alone: the orientation it reached is the target as it
        // stands, so a free move hands back the very orientation the working matrices hold.
        to.orientation = w.orientation;
    } else {
        to.orientation = turn * from.orientation;
        to.orientation.normalize();
    }

    geom_owner_lock_t lock(g);
    geom_owner_t* owner = lock.owner;
    const char verbose = verbose_text[0];
    const bool log = verbose == 'd' || verbose == 'w';
    if (!owner && !log && unbounded.get_count() == 0 && mover_alone(g, from.position, to.position)) {
        // Nothing the sweep could meet, no owner to ask or tell and nothing to log: the run
        // would sweep freely to the target (or keep the start, for a path without motion or
        // turn) and commit that, so the target is committed without a query record.
        quat_t path_turn = cd_quat_delta(from.orientation, to.orientation);
        path_turn.normalize();
        const bool still = (to.position - from.position).length_sq() <= tiny_sq && cd_quat_still(path_turn);
        vec3 displacement;
        quat_t rotation;
        bool vetoed = false;
        return commit_reached(w, cur, nullptr, integrated_now, built, still ? from : to, &displacement, &rotation,
                              &vetoed);
    }
    const bool log_stairs = verbose == 'w' && (!phys_debug_pick || phys_debug_pick(g->owner_entity, verbose_text));
    const u32 depth = mover_depth < 32 ? mover_depth : 32;
    const char* indent = blanks + 64 - 2 * depth;
    ++mover_depth;
    if (log)
        host->message("%s >\\r'%s'[%d]\\w rdel <%.02f %.02f %.02f> mdel <%.02f %.02f %.02f>", indent, phys_owner_name(g),
                      body->priority, turn.x, turn.y, turn.z, move.x, move.y, move.z);

    cd_hit_list_t result(&hit_pool);
    phys_scratch_t s(this);
    phys_query_t* q = push_query(g, body->max_advance, body->max_turn, nullptr, &result, &s, 0);
    if (!q) {
        // Without a query record the body cannot be swept: it stays where it is this step.
        w.position = cur.position;
        w.orientation = cur.orientation;
        xform_block_update_matrices(&w);
        --mover_depth;
        return false;
    }

    phys_mover_run_t run(this, q, body, g, w, cur, owner, s, result, integrated, indent, log, log_stairs, from, to);

    // The first sweep; after its impact a step up ends the move, or the struck planes become
    // clip records. Every later sweep slides along the first clip record and adds the creases
    // it meets; the move ends when a sweep runs free or no record is left.
    bool first = true;
    while (run.tries < max_tries) {
        if (!run.sweep(first)) {
            if (!first) s.clear_clips();
            break;
        }
        run.note_impact();
        if (first) {
            if (run.meet_first_impact()) break;
            first = false;
        } else {
            run.gather_creases();
        }
        if (!run.slide()) break;
    }

    const bool moved = run.commit(integrated_now, built);
    if (!run.vetoed && result.first()) {
        const u64 t0 = cycles();
        run.tell_contacts();
        sums[phys_sum_callbacks] += cycles() - t0;
    }
    if (log) {
        const vec3& d = run.displacement;
        const quat_t& r = run.rotation;
        host->message("%s <\\r'%s'[%d]\\w rdel <%.02f %0.02f %0.02f> mdel <%.02f %.02f %.02f> user clip %s tries %d", indent,
                      phys_owner_name(g), body->priority, r.x, r.y, r.z, d.x, d.y, d.z, run.vetoed ? "TRUE" : "FALSE",
                      run.tries);
    }
    pop_query(q);
    --mover_depth;
    return moved;
}
