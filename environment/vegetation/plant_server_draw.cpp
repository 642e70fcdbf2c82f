// The plant server's drawing: the cells the view can see, a level per plant (full model, reduced
// model or billboard) by distance and field of view, the draw list drawn far to near with the
// sun-projected shadow decals under the plants, billboards batched 32 quads to a prototype.
#include "environment/vegetation/plant_server.h"

#include <algorithm>
#include <cmath>

#include "environment/scenery/level_ground.h"
#include "environment/scenery/shadow_decal.h"
#include "environment/scenery/view_cells.h"
#include "environment/vegetation/plant_bboard_pool.h"
#include "environment/vegetation/plant_cgrid.h"
#include "environment/vegetation/plant_shadow_pool.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/base/whole_number.h"
#include "module/module.h"
#include "world/world.h"
#include "tolv/console.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"
#include "tolv/vtext.h"

namespace {

// At a field of view of 65 degrees zoom_factor is 1, so distances then count at their true size.
constexpr f32 reference_half_fov = 0.5672320127487183f;   // 32.5 degrees, rad: the zoom factor's 1
constexpr f32 deg_to_rad = 0.017453292519943295f;
constexpr i32 default_shadows = 3;         // g_shadows when the console has none
constexpr f32 colbox_range = 2500.0f;      // world units around the camera the debug view covers
// This fits in an i32, whose largest value is 2147483647, and stands for about 44721 world units.
// Plants held to it compare equal in the sort.
constexpr i32 plant_far_d2 = 2000000000;  // squared world units: farther plants sort as this far

}  // namespace

// ---- Frame factors --------------------------------------------------------------------------

f32 plant_server_t::zoom_factor(f32 fov)
{
    // Squared, because level_of multiplies it with a squared distance. At 90 degrees the ratio is
    // 1 / 0.637 = 1.57 and the result about 2.46, so plants change to a cheaper level at distances
    // 1.57 times shorter.
    const f32 z = std::tan(fov * 0.5f * deg_to_rad) / std::tan(reference_half_fov);
    return z * z;
}

// Scales the squared switch distances, so a larger value keeps the fuller models farther out. A
// switch of 0 gives 0.25, half the distances; 1 gives 4, double the distances; a negative switch
// counts as 0.
f32 plant_server_t::lod_factor(f32 lod_switch)
{
    const f32 l = std::max(lod_switch, 0.0f) * 1.5f + 0.5f;
    return l * l;
}

// The values 0 and 2 turn plant shadows off; with other values the enabled flag decides.
bool plant_server_t::shadows_drawn(i32 g_shadows, bool enabled)
{
    return g_shadows != 0 && g_shadows != 2 && enabled;
}

// The billboard is tested first, so it wins where both limits are passed, and it needs play to be
// set. With lod_dist2[1] = 1000000, z2 = 1 and l2 = 4, level 1 starts beyond 4000000, which is
// 2000 units. A kind without a LOD 1 model can still get level 1; draw_model then falls back to
// LOD 0.
i32 plant_server_t::level_of(const plant_def_t& d, i32 d2, f32 z2, f32 l2) const
{
    const f32 seen = static_cast<f32>(d2) * z2;
    const bool has_billboard = d.billboard || d.billboard_dist2 > 0;
    if (play && has_billboard && seen > static_cast<f32>(d.billboard_dist2) * l2) return plant_level_billboard;
    return seen > static_cast<f32>(d.lod_dist2[1]) * l2 ? 1 : 0;
}

// ---- Drawing state --------------------------------------------------------------------------

bool plant_server_t::prepare_draw()
{
    release_draw();
    // Each billboard drawn can start a batch (a change of material), so a batch per drawable
    // billboard up to the draw list keeps every frame within the pool.
    u32 billboards = 0, shadows = 0;
    // The billboard test must match the one in level_of, or the pool would be sized for other
    // plants than those drawn as billboards.
    for (u32 i = 0; i < inst_total; ++i) {
        const plant_def_t& d = defs[insts[i].def];
        if (d.billboard || d.billboard_dist2 > 0) ++billboards;
        if (d.decal_set >= 0 && d.decal_width > 0) ++shadows;
    }
    bboards = host_new<plant_bboard_pool_t>();
    shadow_nodes = host_new<plant_shadow_pool_t>();
    if (!bboards || !shadow_nodes) {
        error("cannot allocate the drawing state");
        release_draw();
        return false;
    }
    // The draw list caps what one frame can draw, so more billboards than its size need no room.
    // Shadow nodes have no such cap, as a plant keeps its node from frame to frame.
    if (!bboards->setup(std::min(billboards, plant_draw_list_size)) || !shadow_nodes->setup(shadows)) {
        release_draw();
        return false;
    }
    return true;
}

// The decal pointers are cleared while the pool still exists, because owns() has to be asked
// before the pool is deleted. Decals that the pool does not own stay on their instances, and
// unload deletes them. The sets keep their node arrays and lose just the counts.
void plant_server_t::release_draw()
{
    // The nodes belong to the pool: the instances and the sets only borrow them.
    for (u32 i = 0; insts && i < inst_total; ++i)
        if (shadow_nodes && shadow_nodes->owns(insts[i].decal)) insts[i].decal = nullptr;
    for (u32 s = 0; s < decal_set_count; ++s) decal_sets[s].node_count = 0;
    host_delete(bboards);
    host_delete(shadow_nodes);
    bboards = nullptr;
    shadow_nodes = nullptr;
    for (u32& r : null_reported) r = 0;
}

// ---- Cells in view --------------------------------------------------------------------------

u32 plant_server_t::collect(const vec3& eye, f32 z2, f32 l2)
{
    draw_count = 0;
    // Two visited lists take turns: visited[parity] is filled in this frame, and the other one
    // still holds the cells of the frame before.
    const u8 parity = frame_parity;
    view_cell_range_t range;
    if (cell_count > 0 && view_cell_range(bounds_min, bounds_max, grid_size, cells_x, cells_z, &range)) {
        for (u32 z = range.z0; z <= range.z1; ++z)
            for (u32 x = range.x0; x <= range.x1; ++x) {
                const u32 index = z * cells_x + x;
                plant_cell_t& c = cells[index];
                if (c.count == 0) continue;
                // The cell's sphere settles most of the work: outside skips the cell, intersecting
                // tests its plants one by one, and fully inside takes them without a test.
                const i32 state = gfx_sphere_state(&c.centre.x, c.radius);
                if (state == gfx_sphere_outside) {
                    // An unseen cell returns its shadow nodes once its centre is beyond the shadow
                    // range, so that nearer plants can use them. The flag stops this from running
                    // again until draw_shadow casts a new decal in the cell.
                    if (!c.decals_released && std::round((c.centre - eye).length_sq()) > static_cast<f32>(shadow_far2))
                        release_shadows(c);
                    continue;
                }
                // The stamp tells the clean-up below that the cell is still in view, and the list
                // entry lets the next frame find it without a walk over the whole grid.
                c.parity = parity;
                if (visited_count[parity] < cell_count) visited[parity][visited_count[parity]++] = index;
                for (u32 k = 0; k < c.count; ++k) {
                    plant_inst_t& inst = c.first[k];
                    if (state == gfx_sphere_intersecting && !gfx_sphere_visible(&inst.position.x, instance_radius(inst)))
                        continue;
                    if (draw_count >= plant_draw_list_size) continue;   // the rest wait for a later frame
                    // Squared distances are held to 2e9; an eye that is not at a number sees none.
                    i32 d2 = 0;
                    if (!whole_clamped(std::round((inst.position - eye).length_sq()), 0, plant_far_d2, &d2)) continue;
                    draw_list[draw_count++] = plant_draw_entry_t{&inst, &c, d2, level_of(defs[inst.def], d2, z2, l2)};
                }
            }
    }
    // Cells seen the frame before but not now give up their cached transforms.
    const u8 other = parity ^ 1;
    // A cell seen in both frames carries the new stamp and is skipped. For the others a null xform
    // makes draw_model or draw_billboard rebuild the matrix when the plant is seen again.
    for (u32 v = 0; v < visited_count[other]; ++v) {
        plant_cell_t& c = cells[visited[other][v]];
        if (c.parity == parity) continue;
        for (u32 k = 0; k < c.count; ++k) c.first[k].xform = nullptr;
    }
    // The emptied list becomes the one that the next frame fills, so its count has to be zero by
    // then.
    visited_count[other] = 0;
    frame_parity = other;
    std::sort(draw_list, draw_list + draw_count,
              [](const plant_draw_entry_t& a, const plant_draw_entry_t& b) { return a.d2 > b.d2; });
    return draw_count;
}

// ---- Shadows --------------------------------------------------------------------------------

bool plant_server_t::cast_shadow(plant_inst_t& inst, const cd_geo_t* ground)
{
    if (inst.decal) return true;
    const plant_def_t& d = defs[inst.def];
    if (d.decal_set < 0 || !ground || !shadow_nodes) return false;
    shadow_cast_t cast;
    cast.position = inst.position;
    cast.scale = inst.scale.x;
    cast.foot_width = d.decal_width;
    cast.foot_depth = d.decal_depth;
    cast.centered = d.decal_centered != 0;
    cast.sun = sun;
    cast.away_from_sun = away_from_sun;
    axial_t frame;
    vec3 half;
    // The box is tried before a node is taken, so a plant that can cast nothing costs the pool
    // nothing.
    if (!shadow_decal_t::cast_box(cast, &frame, &half)) return false;   // no footprint, or the sun too low
    plant_decal_set_t& set = decal_sets[d.decal_set];
    if (set.node_count >= set.node_capacity) return false;
    shadow_decal_t* node = shadow_nodes->take();
    if (!node) return false;   // every node is under a nearer plant
    node->alpha = shadow_alpha;
    // The node joins the instance and the set after a successful build, so a failure has just the
    // pool to put right.
    if (!node->build(ground, cast)) {
        shadow_nodes->give(node);
        return false;
    }
    inst.decal = node;
    set.nodes[set.node_count++] = node;
    return true;
}

// Undoes cast_shadow: the node leaves its set, then goes back to the pool. The last node fills the
// gap, so removing a from {a, b, c} leaves {c, b}, and the order within a set means nothing.
void plant_server_t::release_shadow(plant_inst_t& inst)
{
    if (!inst.decal) return;
    const plant_def_t& d = defs[inst.def];
    if (d.decal_set >= 0) {
        plant_decal_set_t& set = decal_sets[d.decal_set];
        for (u32 n = 0; n < set.node_count; ++n)
            if (set.nodes[n] == inst.decal) {
                set.nodes[n] = set.nodes[--set.node_count];
                break;
            }
    }
    if (shadow_nodes) shadow_nodes->give(inst.decal);
    inst.decal = nullptr;
}

void plant_server_t::release_shadows(plant_cell_t& cell)
{
    for (u32 k = 0; k < cell.count; ++k) release_shadow(cell.first[k]);
    cell.decals_released = 1;
}

// Past shadow_fade2 the alpha falls in proportion to shadow_far2 - d2 and reaches 0 at
// shadow_far2. The caller must keep d2 within shadow_far2, since a negative result would not fit a
// u8; draw_shadow returns early for that reason.
u8 plant_server_t::shadow_alpha_at(i32 d2) const
{
    if (d2 <= shadow_fade2) return shadow_alpha;
    return static_cast<u8>(std::lround(static_cast<f32>(shadow_far2 - d2) * static_cast<f32>(shadow_alpha) * shadow_fade));
}

void plant_server_t::draw_shadow(const plant_draw_entry_t& e, const cd_geo_t* ground, bool scene)
{
    if (e.d2 > shadow_far2) return;
    plant_inst_t& inst = *e.inst;
    // New decals are rationed per frame, because casting one builds geometry from the ground;
    // scene mode ignores the ration. A failed cast costs no budget, and the plant tries again in a
    // later frame.
    if (!inst.decal && (new_shadow_budget > 0 || scene) && cast_shadow(inst, ground)) {
        if (new_shadow_budget > 0) --new_shadow_budget;
        e.cell->decals_released = 0;
    }
    if (inst.decal) inst.decal->set_alpha(shadow_alpha_at(e.d2));
}

// Walks the sets and not the draw list, so decals of plants out of view are queued too for as long
// as they hold a node. Nodes that share a material are queued together.
void plant_server_t::submit_shadows(game_world_t* world)
{
    for (u32 s = 0; s < decal_set_count; ++s) {
        const plant_decal_set_t& set = decal_sets[s];
        for (u32 n = 0; n < set.node_count; ++n) {
            const shadow_decal_t* node = set.nodes[n];
            if (shadow_nodes->owns(node)) (void)node->queue(world, set.material);
        }
    }
}

// ---- Instances ------------------------------------------------------------------------------

void plant_server_t::report_null(u32 def, const char* format, i32 level)
{
    // One bit per kind keeps a missing item from being reported every frame: kind 37 uses bit 5 of
    // word 1. The model and billboard messages share the bit, so the first of them silences the
    // other.
    u32& word = null_reported[def / 32];
    const u32 bit = 1u << (def % 32);
    if (word & bit) return;
    word |= bit;
    error(format, defs[def].path, level);
}

void plant_server_t::draw_billboard(plant_inst_t& inst, const vec3& camera_angles, f32 dt, game_world_t* world)
{
    const plant_def_t& d = defs[inst.def];
    if (!d.billboard) {
        report_null(inst.def, "NULL billboard item for %s", 0);
        return;
    }
    // The matrix slot follows from the instance's index, so inst must be an element of insts and
    // not a copy.
    mat4& m = xforms[&inst - insts];
    inst.bboard_countdown -= dt;
    // The matrix is rebuilt when there is none, when the cached one was made for the model, or
    // when the countdown has run out. In between, the billboard keeps its old yaw although the
    // camera turns.
    if (!inst.xform || inst.xform_model || inst.bboard_countdown <= 0.0f) {
        // translate(position), rotate(0, camera yaw, 0), scale: the scale acts first.
        m = mat4::identity();
        m.m[3][0] = inst.position.x;
        m.m[3][1] = inst.position.y;
        m.m[3][2] = inst.position.z;
        matrix_rotate_left(&m, vec3(0.0f, camera_angles.y, 0.0f));
        matrix_scale_left(&m, inst.scale);
        inst.xform = &m;
        inst.xform_model = 0;
        inst.bboard_countdown = plant_bboard_reaim;
    }
    vec3 corners[4];
    for (u32 i = 0; i < 4; ++i) corners[i] = mult_point(m, d.billboard_corners[i]);
    (void)bboards->add_quad(world, d.billboard, corners);   // a full pool leaves the rest undrawn
}

void plant_server_t::draw_model(plant_inst_t& inst, i32 level, game_world_t* world)
{
    const plant_def_t& d = defs[inst.def];
    c_item_t* model = level == 0 ? copy_model(inst) : (d.model[plant_slot_lod1] ? d.model[plant_slot_lod1] : d.model[plant_slot_lod0]);
    if (!model) {
        report_null(inst.def, "NULL model item for %s lod %d", level);
        return;
    }
    mat4& m = xforms[&inst - insts];
    // A matrix left by draw_billboard faces the camera and cannot serve the model, hence the test
    // of xform_model.
    if (!inst.xform || !inst.xform_model) {
        axial_t xf;
        instance_transform(inst, &xf);
        m = xf.m;
        inst.xform = &m;
        inst.xform_model = 1;
    }
    if (!gfx_push_mult(&m.m[0][0], nullptr)) return;
    (void)world->queue_model_parts(model);
    (void)gfx_pop();
}

// ---- The draw slot --------------------------------------------------------------------------

void plant_server_t::draw()
{
    if (!loaded || cell_count == 0 || !bboards) return;
    game_world_t* world = game_world_of(proc);
    if (!world) return;
    game_bridge_t* bridge = game_world_bridge(proc);
    const f32 z2 = zoom_factor(bridge ? bridge->fov : 90.0f);
    const f32 l2 = lod_factor(lodswitch);
    const f32* cam = gfx_camera_matrix();
    const vec3 eye = gfx_get_camera();
    const vec3 camera_angles = cartes_2_ypr(vec3(-cam[8], -cam[9], -cam[10]));   // the camera looks along -z

    const cvar_t* shadows_var = host->cvar_get ? host->cvar_get("g_shadows") : nullptr;
    const i32 shadows_value = shadows_var ? v_atoi(cvar_t::get_value(shadows_var)) : default_shadows;
    const bool shadows = shadows_drawn(shadows_value, shadows_enabled);
    level_ground_t ground(bridge, shadows);
    const bool scene = bridge && bridge->mode == bridge_mode_scene;
    // The ration starts afresh in each drawn frame, and the far to near loop spends it on the
    // farthest plants first.
    new_shadow_budget = plant_new_shadows_per_frame;

    (void)collect(eye, z2, l2);
    if (bboards->shared.colours[0] != light_colour) bboards->set_colour(light_colour);
    bboards->begin_frame();
    const f32 dt = world->frame_time();
    for (u32 i = 0; i < draw_count; ++i) {
        const plant_draw_entry_t& e = draw_list[i];
        if (ground.geo && defs[e.inst->def].decal_set >= 0) draw_shadow(e, ground.geo, scene);
        if (e.level == plant_level_billboard) draw_billboard(*e.inst, camera_angles, dt, world);
        else draw_model(*e.inst, e.level, world);
    }
    // The flush has to follow the last add_quad, before the next begin_frame.
    bboards->flush(world);
    if (shadows) submit_shadows(world);

    const cvar_t* colbox = host->cvar_get ? host->cvar_get("g_colbox") : nullptr;
    if (colbox) grid_debug_view(cgrid, cvar_t::get_value(colbox), eye, colbox_range);
}
