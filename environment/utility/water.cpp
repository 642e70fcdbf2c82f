/*
 * Runs a water surface on top of the world map class: each override calls the base version and
 * adds the water's own step. Ripples are pooled records that add_ripple fills, update_ripples ages
 * and draw submits; a record removes itself once its last ring has faded. Depth queries are
 * separate from the ripples and compare this entity's collision with that of the map script slot's
 * world map.
 */
#include "environment/utility/water.h"

#include <cmath>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/entity_proc.h"
#include "tolv/gfx_types.h"
#include "tolv/material.h"
#include "tolv/render_queue.h"

namespace {

// Indexed by a ripple's kind, which add_ripple caps at 1 to stay inside this array and the
// materials array.
constexpr const char* ripple_materials[2] = {"/materials/effects/ripple.mat", "/materials/effects/ripple_foam.mat"};
constexpr u32 parent_placed = 256;   // class-family bit the movers' probe lets through when the
                                     //   owner is a water surface (user type 64)
constexpr const entity_stages_t water_init_stages = {3, {-10, 0, 10}};

// The shader instance a material names, or null while it is not loaded or names none.
const r_shader_inst_t* material_instance(const c_item_t* item)
{
    // The item's data is read as a material only while the resident flag is set.
    const auto* m = item && (item->flags & ci_resident) ? static_cast<const material_t*>(item->data) : nullptr;
    return m ? gfx_shader_inst_find(m->shader) : nullptr;
}

// The nearest hit of the vertical line at x, z through the geom's bounds (widened by the
// margin): the hit's height, or false.
bool vertical_hit(const cd_geo_t* g, f32 x, f32 z, f32* height)
{
    const cd_bvnode_t& b = *g->get_bbox();
    if (b.min[1] > b.max[1]) return false;   // nothing loaded: an empty box
    // The line runs downwards, so the nearest hit is the topmost face. The margin gives it length
    // even when the bounds are flat: with min and max both 10 it runs from 35 to -15.
    const vec3 from(x, b.max[1] + water_query_margin, z);
    const vec3 to(x, b.min[1] - water_query_margin, z);
    cd_hit_t hit;
    vec3 point;
    if (!geom_collide_segment(g, &from, &to, &hit, &point, nullptr, 0, 0)) return false;
    *height = point.y;
    return true;
}

}  // namespace

water_t::water_t()
{
    eflags |= water_eflag;
    user_type |= water_user_type;
    parent_types |= parent_placed;
    (void)ripples.init_mm(sizeof(water_ripple_rec_t), water_ripple_records_per_block, &ripple_pool);
}

water_t::~water_t()
{
    // The records have to go here, while their pool still exists: ripple_pool is declared after
    // ripples and is therefore destroyed before the list.
    ripples.remove_all();
    release_materials();
}

const entity_stages_t* water_t::get_init_list() const
{
    return &water_init_stages;
}

i32 water_t::init(i32 stage)
{
    const i32 base = world_map_e::init(stage);
    // A nonzero result of the base ends this stage before any of the water's own steps.
    if (base != 0) return base;
    if (stage == -10 && collision) {
        // The water's surface answers the filters as a water surface: shots see it as a touch,
        // walkers wade through it.
        collision->owner_entity = this;
        collision->owner_item = item;
    }
    if (stage != 0) return 0;
    if (game_bridge_t* bridge = game_world_bridge(proc)) (void)bridge->register_slot(slot_water, item);
    // Filled entries are skipped, so running stage 0 again takes no second reference.
    for (u32 k = 0; k < 2; ++k)
        if (!materials[k]) materials[k] = host->mm_precache(ripple_materials[k]);
    return 0;
}

void water_t::release_materials()
{
    for (c_item_t*& m : materials) item_ref_reset(&m);
}

void water_t::destroy(i32 stage)
{
    // The water's records and material references go before the base tears down its own part of
    // stage 0.
    if (stage == 0) {
        ripples.remove_all();
        release_materials();
    }
    world_map_e::destroy(stage);
}

intptr_t water_t::mem_move(intptr_t delta)
{
    // The pool is a member of this entity and changes address with it, so the list's pointer to it
    // must follow.
    ripples.relocate_pool(&ripple_pool);
    return world_map_e::mem_move(delta);
}

// Two vertical probes at the same x and z give the column: a surface at 100 over ground at 40 has
// depth 60. The position's height is compared only with the surface, so a point at 20, below that
// ground, also gets 60.
bool water_t::query_depth(const vec3& position, f32* depth, f32* surface) const
{
    f32 top = 0.0f;
    if (!collision || !vertical_hit(collision, position.x, position.z, &top)) return false;
    if (top <= position.y) return false;
    game_bridge_t* bridge = game_world_bridge(proc);
    c_item_t* map_item = bridge ? bridge->get(slot_map_script) : nullptr;
    // The map's item stays locked until the ground height is taken, because the probe reads the
    // collision through the entity. Ground at or above the surface, as on a bank, counts as no
    // water.
    auto* base = static_cast<entity_base_t*>(cache_item_lock(map_item));
    const auto* map = base ? dynamic_cast<const world_map_e*>(base) : nullptr;
    f32 ground = 0.0f;
    const bool found = map && map->collision && vertical_hit(map->collision, position.x, position.z, &ground) && ground < top;
    if (base) cache_item_unlock(map_item);
    if (!found) return false;
    *depth = top - ground;
    *surface = top;
    return true;
}

water_ripple_rec_t* water_t::add_ripple(const vec3& position, const water_ripple_params_t* params)
{
    // Only the counters, position and parameters are set. The ring arrays stay unset until
    // update_ripples starts a ring, so readers must keep to the rings from first_live up to
    // rings_started.
    auto* r = static_cast<water_ripple_rec_t*>(ripples.append());
    if (!r) return nullptr;   // the pool reported it
    r->spawn_timer = 0.0f;
    r->rings_started = 0;
    r->first_live = 0;
    r->position = vec3(position.x, position.y + water_ripple_lift, position.z);
    r->params = params ? *params : water_ripple_params_t{};
    if (r->params.ring_count > water_ring_limit) r->params.ring_count = water_ring_limit;
    if (r->params.kind > 1) r->params.kind = 1;
    // The default of 2 seconds becomes 0.5 per second. The change is made in the record's copy, so
    // a caller may use its parameter block again.
    r->params.duration = 1.0f / r->params.duration;   // from here on the fade rate
    return r;
}

// The rings of a ripple fade at one rate and start one after another, so they die in the order
// they began. The live ones are therefore one unbroken run of indices, which both the fade loop
// and draw_ripple rely on.
void water_t::update_ripples(f32 dt)
{
    void* next = nullptr;
    for (void* at = ripples.first(); at; at = next) {
        // Taken before the body, which may remove the current record.
        next = ripples.next(at);
        auto* r = static_cast<water_ripple_rec_t*>(at);
        const water_ripple_params_t& p = r->params;
        bool gone = false;
        for (i32 i = r->first_live; i < r->rings_started; ++i) {
            // With the rate 0.5 and a step of 0.1 s, a new ring goes from 1 to 0.95; times 255
            // that rounds to 242, giving the colour 0xF2FFFFFF.
            r->alpha[i] -= dt * p.duration;
            if (r->alpha[i] >= 0.0f) {
                const u32 colour = static_cast<u32>(std::lround(r->alpha[i] * 255.0f)) << 24 | 0xFFFFFFu;
                for (u32 v = 0; v < water_ring_vertices; ++v) {
                    r->colours[i][v] = colour;
                    vec3& corner = r->vertices[i][v];
                    // Each corner moves away from the centre on its own side. At growth 50, a half
                    // width of 10 becomes 15 after 0.1 s.
                    corner.x += corner.x < r->position.x ? -dt * p.growth_x : dt * p.growth_x;
                    corner.z += corner.z < r->position.z ? -dt * p.growth_z : dt * p.growth_z;
                }
                continue;
            }
            ++r->first_live;
            // A ripple with rings still to come stays listed even when all its started rings have
            // faded. Once the record is removed, the loop must end, as its condition reads the
            // record.
            if (r->first_live == r->rings_started && static_cast<u32>(r->rings_started) == p.ring_count) {
                ripples.remove(at);
                gone = true;
                break;
            }
        }
        // The test of gone comes first because r is no longer valid after a removal.
        if (gone || static_cast<u32>(r->rings_started) >= p.ring_count) continue;
        r->spawn_timer -= dt;
        if (r->spawn_timer >= 0.0f) continue;
        // The timer restarts at the full interval and drops any overshoot, so an update starts at
        // most one ring per ripple. The ring is made after the ageing loop and is first drawn at
        // full alpha and its starting size.
        r->spawn_timer = p.interval;
        const i32 ring = r->rings_started++;
        const vec3& c = r->position;
        const f32 sx = p.half_x, sz = p.half_z;
        const vec3 corners[water_ring_vertices] = {{c.x - sx, c.y, c.z + sz}, {c.x - sx, c.y, c.z - sz},
                                                   {c.x + sx, c.y, c.z - sz}, {c.x - sx, c.y, c.z + sz},
                                                   {c.x + sx, c.y, c.z - sz}, {c.x + sx, c.y, c.z + sz}};
        r->alpha[ring] = 1.0f;
        for (u32 v = 0; v < water_ring_vertices; ++v) {
            r->vertices[ring][v] = corners[v];
            r->colours[ring][v] = 0xFFFFFFFFu;
        }
    }
}

void water_t::handler()
{
    world_map_e::handler();
    const game_world_t* world = game_world_of(proc);
    // Without a world the step is 0, so nothing ages and no new ring is due.
    update_ripples(world ? world->frame_time() : 0.0f);
}

void water_t::draw_ripple(game_world_t* world, const water_ripple_rec_t& r) const
{
    c_item_t* material = materials[r.params.kind];
    gfx_draw_desc_t desc{};
    desc.mode = water_ripple_mode;
    desc.material = material;
    // With three rings started and one faded, this is 12 vertices beginning at ring 1; no copying
    // is needed, because the rings lie next to each other in the record.
    desc.vertex_count = static_cast<i32>(water_ring_vertices) * (r.rings_started - r.first_live);
    desc.positions = &r.vertices[r.first_live][0].x;
    desc.colours = r.colours[r.first_live];
    desc.world = nullptr;   // the rings are kept in world coordinates
    // Locked only while the shader is looked up and the draw data is built, and unlocked only if
    // the lock succeeded.
    const bool locked = material && cache_item_lock(material);
    desc.inst = material_instance(material);
    r_proto_t* proto = host->gfx_cache_data(&desc);
    if (locked) cache_item_unlock(material);
    if (!proto) return;   // refused and reported by the host
    (void)world->queue_proto(proto);
    (void)host->gfx_free_proto(proto);
}

void water_t::draw()
{
    world_map_e::draw();
    game_world_t* world = game_world_of(proc);
    if (!world) return;
    for (void* at = ripples.first(); at; at = ripples.next(at)) {
        const auto* r = static_cast<const water_ripple_rec_t*>(at);
        // A ripple whose first ring has not started, or which is waiting between rings, would give
        // a draw of zero vertices.
        if (r->first_live < r->rings_started) draw_ripple(world, *r);
    }
}
