#include "rules/level/mission_trail.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "environment/environment.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "tolv/def_obj.h"

namespace {

constexpr const char* anchor_bond = "-";
constexpr const char* gore_blood = "blood_trail";
constexpr const char* nogore_blood = "nogore_blood_trail";

bool is_anchor_bond(const char* bond)
{
    return strcasecmp(bond, anchor_bond) == 0;
}

// The first object of the section of that name, -1 when none has it.
i32 node_named(const def_obj_t* section, const char* name)
{
    for (i32 i = 0; i < section->count(); ++i)
        if (std::strcmp(section->get(i)->get_name(), name) == 0) return i;
    return -1;
}

bool finite(const vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Horizontal unit vector along a walk from a to b; straight ahead (0, 0, 1) when the segment
// is vertical or empty.
vec3 heading(const vec3& a, const vec3& b)
{
    vec3 d(b.x - a.x, 0.0f, b.z - a.z);
    const f32 length = d.length();
    return length > 0.0f ? d * (1.0f / length) : vec3(0.0f, 0.0f, 1.0f);
}

// The last ring, searching from the end, whose step limit the counter step (a, b) crosses:
// b - a reaches the limit, or b passed a multiple of it. Null when none does.
spoor_ring_t* ring_for(spoor_ring_t* rings, u32 ring_count, u32 a, u32 b)
{
    for (u32 i = ring_count; i-- > 0;) {
        const u32 limit = rings[i].step_limit;
        if (limit == 0 || rings[i].capacity == 0) continue;
        if (b - a >= limit || b % limit <= a % limit) return &rings[i];
    }
    return nullptr;
}

}  // namespace

mission_trail_t::~mission_trail_t()
{
    release();
}

void mission_trail_t::release()
{
    host->mem_sys_free(nodes);
    nodes = nullptr;
    node_count = 0;
    host->mem_sys_free(anchors);
    anchors = nullptr;
    walkers = nullptr;
    anchor_count = 0;
    blood_trail = -1;
}

bool mission_trail_t::load(const def_obj_t* section, const def_obj_t* species, const bits_server_t* bits, bool gore,
                           entity_t* reporter)
{
    release();
    if (!section || section->count() <= 0) return false;
    if (!read_nodes(section, species, bits, gore, reporter)) {
        reporter->error("no valid anchor trail nodes !");
        release();
        return false;
    }
    link(section, reporter);
    measure(reporter);
    return true;
}

// Every node of the section, then its anchors; true when at least one anchor is valid.
bool mission_trail_t::read_nodes(const def_obj_t* section, const def_obj_t* species, const bits_server_t* bits,
                                 bool gore, entity_t* reporter)
{
    const u32 count = static_cast<u32>(section->count());
    u32 anchor_total = 0;
    for (u32 i = 0; i < count; ++i)
        anchor_total += is_anchor_bond(section->get(static_cast<i32>(i))->get_dvalue("bond", "")) ? 1 : 0;
    nodes = static_cast<trail_node_t*>(host->mem_sys_alloc(sizeof(trail_node_t) * count));
    const size_t anchor_block = (sizeof(trail_anchor_t) + sizeof(trail_walker_t)) * anchor_total;
    anchors = anchor_total ? static_cast<trail_anchor_t*>(host->mem_sys_alloc(anchor_block)) : nullptr;
    if (!nodes || (anchor_total && !anchors)) {
        reporter->error("cannot allocate %u trail nodes", count);
        return false;
    }
    std::memset(static_cast<void*>(nodes), 0, sizeof(trail_node_t) * count);
    if (anchors) std::memset(static_cast<void*>(anchors), 0, anchor_block);
    walkers = reinterpret_cast<trail_walker_t*>(anchors + anchor_total);
    node_count = count;

    bool any_valid = false;
    for (u32 i = 0; i < count; ++i) {
        const def_obj_t* source = section->get(static_cast<i32>(i));
        trail_node_t& node = nodes[i];
        strncpy_term(node.bond, source->get_dvalue("bond", ""), sizeof node.bond);
        if (!source->get_point("position", &node.position.x) || !finite(node.position)) node.position = vec3(0, 0, 0);
        if (!source->get_point("orientation", &node.orientation.x)) node.orientation = vec3(0, 0, 0);
        if (source->get_bool("blood", false)) {
            node.flags |= trail_node_blood;
            node.blood_intensity = source->get_real("blood_intensity", 0.0f);
        }
        node.flags |= trail_node_end;
        node.next = -1;
        if (!is_anchor_bond(node.bond)) continue;
        node.flags |= trail_node_anchor;
        trail_anchor_t& anchor = anchors[anchor_count++];
        anchor.node = static_cast<i32>(i);
        anchor.trail_type = -1;
        anchor.blood_intensity = node.blood_intensity;
        if (check_anchor(&anchor, source, species, bits, gore, reporter)) any_valid = true;
    }
    return any_valid;
}

// The anchor's species, its trail type and spoor distance, and its blood; a failing anchor
// stays invalid and lays nothing.
bool mission_trail_t::check_anchor(trail_anchor_t* anchor, const def_obj_t* source, const def_obj_t* species,
                                   const bits_server_t* bits, bool gore, entity_t* reporter)
{
    const char* name = source->get_dvalue("species", "");
    const def_obj_t* kind = species && name[0] ? species->find(name) : nullptr;
    if (!kind) {
        reporter->error("invalid species type (%s) for trail (%s)", name, source->get_name());
        return false;
    }
    const char* trail_name = kind->get_value("trail_type");
    if (!trail_name) {
        reporter->error("cannot find trail type for species (%s)", name);
        return false;
    }
    const f32 spoor = kind->get_real("spoor_dist", 0.0f) * trail_metres;
    // A distance that is not a positive number spaces nothing.
    if (!kind->get_value("spoor_dist") || !(spoor > 0.0f) || !std::isfinite(spoor)) {
        reporter->error("cannot find spoor distance for species (%s)", name);
        return false;
    }
    anchor->trail_type = bits ? bits->find_trail_type(trail_name) : -1;
    if (anchor->trail_type < 0) {
        reporter->error("cannot get trails (%s) for species (%s)", trail_name, name);
        return false;
    }
    anchor->spoor_step = spoor;
    anchor->flags |= trail_anchor_valid;
    if (nodes[anchor->node].flags & trail_node_blood) {
        if (blood_trail < 0) {
            const char* blood = gore ? gore_blood : nogore_blood;
            blood_trail = bits->find_trail_type(blood);
            if (blood_trail < 0) reporter->error("cannot get blood trail (%s)", blood);
        }
        if (blood_trail >= 0) anchor->flags |= trail_anchor_bleeds;
    }
    return true;
}

// Each node continues the node its bond names; of several nodes bonded to one parent the last
// in file order is its continuation. A node bonded to itself continues nothing.
void mission_trail_t::link(const def_obj_t* section, entity_t* reporter)
{
    for (u32 i = 0; i < node_count; ++i) {
        trail_node_t& node = nodes[i];
        if (node.flags & trail_node_anchor) continue;
        const i32 parent = node_named(section, node.bond);
        if (parent < 0) {
            reporter->error("cannot find parent (%s) of node (%i)", node.bond, static_cast<i32>(i));
            continue;
        }
        if (parent == static_cast<i32>(i)) {
            reporter->error("trail node (%i) is bonded to itself", static_cast<i32>(i));
            continue;
        }
        nodes[parent].flags &= static_cast<u8>(~trail_node_end);
        nodes[parent].next = static_cast<i32>(i);
    }
}

// Segment and chain lengths, following each valid anchor to its end. A chain that comes back
// on itself (bonds round a ring) is cut where it closes.
void mission_trail_t::measure(entity_t* reporter)
{
    for (u32 a = 0; a < anchor_count; ++a) {
        trail_anchor_t& anchor = anchors[a];
        if (!(anchor.flags & trail_anchor_valid)) continue;
        f64 total = 0.0;
        i32 at = anchor.node;
        for (u32 steps = 0; nodes[at].next >= 0; ++steps) {
            trail_node_t& node = nodes[at];
            if (steps >= node_count) {
                reporter->error("trail (%i) loops at node (%i)", anchor.node, at);
                node.next = -1;
                node.flags |= trail_node_end;
                break;
            }
            node.length = (nodes[node.next].position - node.position).length();
            total += node.length;
            at = node.next;
        }
        nodes[at].length = 0.0f;
        anchor.length = static_cast<f32>(total);
    }
}

f32 mission_trail_t::step_of(const trail_anchor_t& anchor, bool blood) const
{
    if (!blood) return anchor.spoor_step;
    // Intensities outside [0, 1] would space the marks at zero or less.
    const f32 intensity = std::fmin(std::fmax(anchor.blood_intensity, 0.0f), 1.0f);
    return (1.3f - 0.6f * intensity) * trail_blood_unit;
}

bool mission_trail_t::takes_part(const trail_anchor_t& anchor, i32 trail, bool blood) const
{
    if (!(anchor.flags & trail_anchor_valid)) return false;
    return blood ? (anchor.flags & trail_anchor_bleeds) != 0 : anchor.trail_type == trail;
}

u32 mission_trail_t::walk(i32 trail, bool blood, spoor_ring_t* rings, u32 ring_count)
{
    if (!rings || ring_count == 0) return 0;
    // The budget: the marks the chains need, one more, but no more than three quarters of what
    // the last ring holds over its step limit.
    f64 needed = 0.0;
    u32 taking = 0;
    for (u32 a = 0; a < anchor_count; ++a) {
        if (!takes_part(anchors[a], trail, blood)) continue;
        needed += std::trunc(static_cast<f64>(anchors[a].length) / step_of(anchors[a], blood));
        ++taking;
    }
    if (taking == 0) return 0;
    const spoor_ring_t& last = rings[ring_count - 1];
    const f64 cap = std::fmin(std::trunc(static_cast<f64>(trail_budget_share) * last.capacity *
                                         (blood ? 1.0 : static_cast<f64>(last.step_limit))),
                              trail_max_budget);
    const u32 budget = needed < cap ? static_cast<u32>(needed) + 1 : static_cast<u32>(cap);
    const u32 share = budget / taking;
    if (share == 0) return 0;   // more chains than marks: none gets one

    for (u32 a = 0; a < anchor_count; ++a) {
        trail_walker_t& w = walkers[a];
        w = trail_walker_t{};
        w.finished = 1;
        if (!takes_part(anchors[a], trail, blood)) continue;
        w.node = anchors[a].node;
        w.finished = 0;
        w.step = step_of(anchors[a], blood);
        w.advance = anchors[a].length / static_cast<f32>(share);
        w.dense = std::trunc(static_cast<f64>(anchors[a].length) / w.step) > share ? 1 : 0;
    }
    u32 marks = 0;
    for (u32 round = 0; round < budget; ++round) {
        bool walking = false;
        for (u32 a = 0; a < anchor_count; ++a) {
            trail_walker_t& w = walkers[a];
            if (w.finished) continue;
            walking = true;
            if (round == 0) {
                marks += mark(w, 0.0f, 0, blood, rings, ring_count) ? 1 : 0;
                continue;
            }
            advance_walker(&w, round, blood, rings, ring_count, &marks);
        }
        if (!walking) break;
    }
    return marks;
}

// One round of a walker after the first: it moves on by its advance and leaves a mark every
// round (a dense chain) or each time it has gathered a step.
void mission_trail_t::advance_walker(trail_walker_t* w, u32 round, bool blood, spoor_ring_t* rings, u32 ring_count,
                                     u32* marks)
{
    const auto leave = [&](f32 along) {
        if (!mark(*w, along, round, blood, rings, ring_count)) return;
        ++*marks;
        w->last_round = round;
    };
    w->along += w->advance;
    bool pending = false;
    f32 mark_at = 0.0f;
    if (!w->dense) {
        w->gathered += w->advance;
        if (w->gathered > w->step) {
            w->gathered -= w->step;
            pending = true;
            mark_at = w->along - w->gathered;
        }
    }
    // A mark short of the segment's end is made before the walker moves on; one beyond it
    // lands on the segment the walker reaches.
    if (pending && mark_at <= nodes[w->node].length) {
        pending = false;
        leave(mark_at);
    }
    while (w->along > nodes[w->node].length) {
        const trail_node_t& node = nodes[w->node];
        if (node.next < 0) {
            w->finished = 1;   // a mark beyond the end is dropped with the walker
            return;
        }
        w->along -= node.length;
        mark_at -= node.length;
        w->node = node.next;
    }
    if (w->dense) leave(w->along);
    else if (pending) leave(mark_at);
}

// A mark at along units into the walker's segment, into the ring its counter step picks.
bool mission_trail_t::mark(const trail_walker_t& w, f32 along, u32 round, bool blood, spoor_ring_t* rings,
                           u32 ring_count)
{
    const trail_node_t& node = nodes[w.node];
    const vec3 to = node.next >= 0 ? nodes[node.next].position : node.position;
    const f32 t = node.length > 0.0f ? std::fmin(std::fmax(along / node.length, 0.0f), 1.0f) : 0.0f;
    vec3 at = vec3::lerp(node.position, to, t);
    const vec3 ahead = heading(node.position, to);
    const vec3 across(-ahead.z, 0.0f, ahead.x);
    vec3 direction = node.next >= 0 ? to - node.position : ahead;
    u32 first = w.last_round, second = round;
    if (blood) {
        // One draw a statement: the order of an operator's operands is the compiler's.
        const f32 jitter_along = (2.0f * host->sys_rand() - 1.0f) * trail_blood_jitter_along;
        const f32 jitter_across = (2.0f * host->sys_rand() - 1.0f) * trail_blood_jitter_across;
        at = at + ahead * jitter_along + across * jitter_across;
        const f32 r1 = host->sys_rand();
        const f32 r2 = host->sys_rand();
        direction = vec3(across.x + r1 - 0.5f, 0.01f, across.z + r2 - 0.5f);
        // 2 with probability 1/12, 3 with 10/12, 1 with 1/12.
        first = 0;
        second = 1 + (static_cast<u32>(std::trunc(1.2f * host->sys_rand() + 0.9f)) + 1) % 3;
    }
    spoor_ring_t* ring = ring_for(rings, ring_count, first, second);
    if (!ring) return false;
    ring->positions[ring->write] = at;
    ring->directions[ring->write] = direction;
    if (++ring->write >= ring->capacity) {
        ring->write = 0;
        ring->wrapped = 1;
    }
    return true;
}
