// The level controller lays the mission's trails at the load: the trail loader reads and links
// the nodes, then for every trail type in use the marks are walked into spoor rings and placed
// on the ground as decals of the impact-bits server. The rings live only while their type is laid.
#include <cmath>
#include <cstring>

#include "environment/environment.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "rules/level/level_ctrl.h"
#include "rules/level/mission_trail.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"
#include "world/world.h"

namespace {

constexpr u32 spoor_ground_mode = 5;          // trace filter of the ground under a mark
constexpr f32 spoor_search_start = 500.0f;    // world units above and below a mark, doubled on each miss
constexpr i32 spoor_search_tries = 5;
constexpr f32 spoor_scale_base = 0.8f;        // a mark's scale is 0.8 + 0.4 r
constexpr f32 spoor_scale_spread = 0.4f;
// Ground matters that take a print: 1 to 6, 8, 12 and 16.
constexpr u32 spoor_matters = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 8) |
                              (1u << 12) | (1u << 16);

// Gore is on unless the console variable says "0"; a host without it keeps it on.
bool gore_on()
{
    const cvar_t* record = host->cvar_get("g_gore");
    const char* gore = record ? cvar_t::get_value(record) : nullptr;
    return !gore || std::strcmp(gore, "0") != 0;
}

bool takes_print(i32 matter)
{
    return matter >= 0 && matter < 32 && (spoor_matters >> matter) & 1u;
}

// The ground straight below (or above) a mark, the span doubling from 500 units each way.
bool find_ground(physproc* physics, const vec3& at, cd_hit_t* out)
{
    if (!physics) return false;
    const cd_filter_t filter{&cd_filter_by_mode, spoor_ground_mode};
    f32 reach = spoor_search_start;
    for (i32 i = 0; i < spoor_search_tries; ++i, reach *= 2.0f) {
        const vec3 from(at.x, at.y + reach, at.z);
        const vec3 to(at.x, at.y - reach, at.z);
        if (const cd_hit_t* hit = phys_trace(physics, &from, &to, &filter, nullptr, 0, 0)) {
            *out = *hit;
            return true;
        }
    }
    return false;
}

}  // namespace

void level_ctrl_t::load_trails(const def_obj_t* trails, const def_obj_t* species)
{
    if (!trails || trails->count() <= 0) return;
    game_splash_text("@@sp_loading4@@", true);
    lay_trails(trails, species, bits_server_of(game_world_bridge(proc)));
}

void level_ctrl_t::lay_trails(const def_obj_t* trails, const def_obj_t* species, bits_server_t* bits)
{
    mission_trail_t trail;
    if (!trail.load(trails, species, bits, gore_on(), this)) return;
    // Each species trail type once, in the order of its first anchor, then the blood.
    for (u32 a = 0; a < trail.anchor_count; ++a) {
        const trail_anchor_t& anchor = trail.anchors[a];
        if (!(anchor.flags & trail_anchor_valid)) continue;
        bool laid = false;
        for (u32 b = 0; b < a && !laid; ++b)
            laid = (trail.anchors[b].flags & trail_anchor_valid) && trail.anchors[b].trail_type == anchor.trail_type;
        if (!laid) lay_trail_type(&trail, anchor.trail_type, false, bits);
    }
    if (trail.blood_trail >= 0) lay_trail_type(&trail, trail.blood_trail, true, bits);
}

// One ring per {bit, step limit} pair of the trail type, the rings and their slots in one
// block held in spoor_rings while the type is walked and placed.
void level_ctrl_t::lay_trail_type(mission_trail_t* trail, i32 type, bool blood, bits_server_t* bits)
{
    if (!bits || type < 0 || static_cast<u32>(type) >= bits->trail_count) return;
    const bit_trail_t& t = bits->trails[type];
    if (!t.valid || t.entry_count == 0) return;
    size_t slots = 0;
    for (u32 i = 0; i < t.entry_count; ++i) slots += bits->bits[t.entries[i].bit].limit;
    const size_t size = sizeof(spoor_ring_t) * t.entry_count + 2 * sizeof(vec3) * slots;
    auto* rings = static_cast<spoor_ring_t*>(host->mem_sys_alloc(size));
    if (!rings) {
        error("cannot allocate the spoor rings of (%s) (%zu bytes)", t.name, size);
        return;
    }
    std::memset(rings, 0, size);
    auto* slot = reinterpret_cast<vec3*>(rings + t.entry_count);
    for (u32 i = 0; i < t.entry_count; ++i) {
        spoor_ring_t& ring = rings[i];
        ring.capacity = bits->bits[t.entries[i].bit].limit;
        ring.step_limit = t.entries[i].divisor;
        ring.positions = slot;
        ring.directions = slot + ring.capacity;
        slot += 2 * ring.capacity;
    }
    spoor_rings = rings;
    spoor_ring_count = t.entry_count;
    (void)trail->walk(type, blood, rings, t.entry_count);
    const u32 placed = place_spoor(type, blood, rings, t.entry_count, bits);
    message("trail %s: %u marks laid", t.name, placed);
    host->mem_sys_free(rings);
    spoor_rings = nullptr;
    spoor_ring_count = 0;
}

// Every stored mark of every ring on the ground below it. Blood lies on any ground; a print
// only on the matters that take one, mirrored half of the time. Returns the marks laid.
u32 level_ctrl_t::place_spoor(i32 type, bool blood, const spoor_ring_t* rings, u32 ring_count, bits_server_t* bits)
{
    u32 placed = 0;
    game_world_t* world = game_world_of(proc);
    physproc* physics = world ? world->physics() : nullptr;
    for (u32 r = 0; r < ring_count; ++r) {
        const spoor_ring_t& ring = rings[r];
        const u32 stored = ring.wrapped ? ring.capacity : ring.write;
        for (u32 i = 0; i < stored; ++i) {
            cd_hit_t ground;
            if (!find_ground(physics, ring.positions[i], &ground)) {
                error("cannot place spoor !");
                continue;
            }
            bool flag = true;
            if (!blood) {
                if (!takes_print(cd_hit_matter(ground))) continue;
                flag = host->sys_rand() < 0.5f;
            }
            const f32 scale = spoor_scale_base + spoor_scale_spread * host->sys_rand();
            // The ring's own step limit as the counter picks the ring's own entry of the trail.
            if (bits->spawn_trail(type, ring.step_limit, flag, &ground.point, &ground.normal, &ring.directions[i], scale))
                ++placed;
        }
    }
    return placed;
}
