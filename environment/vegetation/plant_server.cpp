/*
 * Runs a level's plants as one entity: takes the plant slot on the bridge, reads the level's data
 * file, answers spatial queries and advances sun, wind and shadow state each frame. Init must run
 * stage -10 before stage 0, and a failed load hands the slot back. The queries turn a box into a
 * range of grid columns and rows, then walk each cell's run of instances. The handler drives the
 * frame steps on separate countdowns; their results are the colours and bone rotations set on
 * shared models, and the members holding sun, shadow strength and LOD switch.
 */
#include "environment/vegetation/plant_server.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "environment/scenery/shadow_decal.h"
#include "environment/scenery/view_cells.h"
#include "environment/vegetation/plant_cgrid.h"
#include "environment/weather/env_processor.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "world/world.h"
#include "tolv/console.h"
#include "tolv/psm_types.h"
#include "tolv/vfs.h"
#include "tolv/vtext.h"

namespace {

constexpr i32 game_type_editor = 11;          // the context's game_type in the mission editor
constexpr i32 file_mode = 0644;
constexpr u32 max_data_bytes = 1u << 30;      // a larger data file is refused

// The environment of the bridge, or null.
const env_processor_t* environment_of(entity_proc_t* proc)
{
    // Each link may be missing: no bridge, an empty slot, or an item whose entity is of another
    // class, where the dynamic_cast gives null. Callers must handle null.
    game_bridge_t* bridge = game_world_bridge(proc);
    c_item_t* item = bridge ? bridge->get(slot_environment) : nullptr;
    return item ? dynamic_cast<const env_processor_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
}

i32 context_game_type()
{
    const def_obj_t* context = game_get_context();
    return context ? context->get_int("game_type", 0) : 0;
}

// A level folder the data file may be read from: no "..", no backslash, no empty name.
bool level_folder_ok(const char* folder)
{
    return folder && folder[0] && !std::strstr(folder, "..") && !std::strchr(folder, '\\');
}

}  // namespace

const entity_stages_t plant_server_t::init_stages = {2, {-10, 0}};
const entity_stages_t plant_server_t::destroy_stages = {1, {0}};

plant_server_t::plant_server_t() = default;

plant_server_t::~plant_server_t()
{
    // Also runs after destroy stage 0 has already unloaded, so unload must tolerate being called
    // twice.
    unload();
}

// ---- Life -----------------------------------------------------------------------------------

bool plant_server_t::register_in_bridge()
{
    game_bridge_t* bridge = game_world_bridge(proc);
    if (!bridge || !item) return false;
    registered = bridge->register_slot(slot_plant_server, item);
    return registered;
}

i32 plant_server_t::init(i32 stage)
{
    const i32 base = placed_entity_t::init(stage);
    if (base != 0) return base;
    // A failed registration doesn't fail the stage: the server still loads at stage 0, merely
    // without holding the slot.
    if (stage == -10) {
        (void)register_in_bridge();   // a second server is reported by the bridge
        return 0;
    }
    if (stage != 0) return 0;
    game_bridge_t* bridge = game_world_bridge(proc);
    // Without a bridge the folder is empty, which level_folder_ok refuses, so the load fails
    // through the same exit as a bad name.
    const char* folder = bridge ? bridge->area_name : "";
    // The slash, the 17-character file name and the terminator take 19 of the 64 bytes, so a
    // folder of 45 characters fits and one of 46 is refused. snprintf returns the untruncated
    // length, which is how the overflow shows.
    char path[plant_path_size];
    bool opened = false;
    if (!level_folder_ok(folder)) {
        error("unusable level folder \"%s\" for %s", folder, plant_data_name);
    } else if (std::snprintf(path, sizeof path, "%s/%s", folder, plant_data_name) >= static_cast<i32>(sizeof path)) {
        error("level folder %s is too long for %s", folder, plant_data_name);
    } else {
        const i32 file = host->_vfs_open(path, vfs_rdonly, file_mode);
        if (file < 0) {
            error("cannot open %s", path);
        } else {
            opened = true;
            const i64 size = host->vfs_fstat(file);
            u8* data = nullptr;
            // A negative or oversized length leaves data null and is reported as unreadable. An
            // empty file still gets one byte, so null can't mean "empty", and load_data decides
            // about it. The limit of 2^30 also keeps the size within the i32 that the read takes.
            if (size >= 0 && size <= max_data_bytes)
                data = static_cast<u8*>(host->mem_sys_alloc(size > 0 ? static_cast<size_t>(size) : 1));
            if (!data) {
                error("cannot read %s (%lld bytes)", path, static_cast<long long>(size));
                opened = false;
            } else if (host->vfs_read(file, data, static_cast<i32>(size)) != static_cast<i32>(size)) {
                error("cannot read %s", path);
                opened = false;
            } else if (!load_data(data, static_cast<u32>(size), path)) {
                opened = false;
            }
            // The image is freed whether or not it loaded, so load_data must not keep pointers
            // into it.
            if (data) host->mem_sys_free(data);
            host->vfs_close(file);
        }
    }
    if (opened) return 0;
    // A server without data answers nothing: it gives the slot back for another to take.
    unload();
    // Only a server that holds the slot releases it; a second one that fails to load must leave
    // the first one's registration alone.
    if (registered && bridge && item) (void)bridge->release_slot(slot_plant_server, item);
    registered = false;
    return -1;
}

void plant_server_t::destroy(i32 stage)
{
    // Unloading comes before the base class's stage because the collision grid is also the base's
    // geom.
    if (stage == 0) unload();
    placed_entity_t::destroy(stage);
}

// ---- Queries --------------------------------------------------------------------------------

f32 plant_server_t::instance_radius(const plant_inst_t& inst) const
{
    // The half extents are measured from the model's origin, so the scaled diagonal is the radius
    // of a sphere around the position that holds the plant at any rotation. Half extents (3, 4,
    // 12) give 13 at scale 1 and 26 at scale 2.
    const vec3& h = defs[inst.def].half_extents;
    return vec3(h.x * inst.scale.x, h.y * inst.scale.y, h.z * inst.scale.z).length();
}

void plant_server_t::instance_transform(const plant_inst_t& inst, axial_t* out)
{
    out->identity();
    out->translate(inst.position);
    out->rotate(inst.rotation);
    // A zero scale is refused by the transform, which keeps the model at its own size.
    (void)out->scale(inst.scale);
}

u32 plant_server_t::column_of(f32 x) const
{
    return grid_clamped_index(x, bounds_min.x, grid_size, cells_x);
}

u32 plant_server_t::row_of(f32 z) const
{
    return grid_clamped_index(z, bounds_min.z, grid_size, cells_z);
}

f32 plant_server_t::console_lodswitch(f32 fallback)
{
    const cvar_t* v = host->cvar_get ? host->cvar_get("g_tree_lodswitch") : nullptr;
    return v ? v_atof(cvar_t::get_value(v)) : fallback;
}

c_item_t* plant_server_t::copy_model(const plant_inst_t& inst) const
{
    const plant_def_t& d = defs[inst.def];
    if (inst.copy <= 0) return d.model[plant_slot_lod0];
    // Copies 1 to 3 map to slots 2 to 4, for example 2 + 3 - 1 = 4. An empty slot falls back to
    // LOD 0, which may itself be null.
    const u32 slot = plant_slot_copy1 + static_cast<u32>(inst.copy) - 1;
    return slot < plant_model_slots && d.model[slot] ? d.model[slot] : d.model[plant_slot_lod0];
}

i32 plant_server_t::collect_discs(const vec3* box_min, const vec3* box_max, vec4* out, i32 capacity) const
{
    if (!loaded || cell_count == 0) return 0;
    const f32 g = static_cast<f32>(grid_size);
    // Widening by one cell edge catches plants centred outside the box whose discs reach in. Whole
    // cells are reported without testing each plant against the box, so discs outside it are
    // returned too, and height plays no part.
    const vec3 lo = vec3::max(*box_min - vec3(g, g, g), bounds_min);
    const vec3 hi = vec3::min(*box_max + vec3(g, g, g), bounds_max);
    // A box wholly off the grid must stop here: column_of and row_of clamp, and would otherwise
    // answer edge cells.
    if (lo.x > hi.x || lo.z > hi.z) return 0;
    const u32 x0 = column_of(lo.x), x1 = column_of(hi.x);
    const u32 z0 = row_of(lo.z), z1 = row_of(hi.z);
    i32 written = 0;
    for (u32 z = z0; z <= z1; ++z)
        for (u32 x = x0; x <= x1; ++x) {
            const plant_cell_t& c = cells[z * cells_x + x];
            for (u32 k = 0; k < c.count; ++k) {
                // Tested before the kind filters, so a full array with any plant left to visit
                // gives a negative count, even if that plant would have been skipped. With
                // capacity 0 the result is 0, the same as finding nothing.
                if (written >= capacity) return -written;
                const plant_inst_t& inst = c.first[k];
                const plant_def_t& d = defs[inst.def];
                if (d.flags & plant_kind_plant) continue;
                // Only the first collision part's matter decides whether an "other" kind counts.
                if ((d.flags & plant_kind_other) &&
                    (d.col_count == 0 || (d.col_parts[0].matter != 4 && d.col_parts[0].matter != 9)))
                    continue;
                // Trees use a fixed radius whatever their scale; the rest use the half diagonal of
                // their scaled footprint, so half extents 3 and 4 across the ground give 5.
                const f32 radius = (d.flags & plant_kind_tree)
                                       ? plant_tree_disc_radius
                                       : std::sqrt(d.half_extents.x * inst.scale.x * d.half_extents.x * inst.scale.x +
                                                   d.half_extents.z * inst.scale.z * d.half_extents.z * inst.scale.z);
                out[written++] = vec4(inst.position.x, inst.position.y, inst.position.z, radius);
            }
        }
    return written;
}

bool plant_server_t::find_stand_point(const vec3* point, const vec3* angles, vec3* tree, vec3* stand) const
{
    if (!loaded || cell_count == 0) return false;
    const vec3 dir = ypr_2_cartes(*angles);
    const vec3 reach(plant_stand_range, plant_stand_range, plant_stand_range);
    const vec3 lo = vec3::max(*point - reach, bounds_min);
    const vec3 hi = vec3::min(*point + reach, bounds_max);
    if (lo.x > hi.x || lo.z > hi.z) return false;
    const u32 x0 = column_of(lo.x), x1 = column_of(hi.x);
    const u32 z0 = row_of(lo.z), z1 = row_of(hi.z);
    f32 best_dist = 0.0f;
    f32 best_dot = 0.0f;
    bool found = false;
    for (u32 z = z0; z <= z1; ++z)
        for (u32 x = x0; x <= x1; ++x) {
            const plant_cell_t& c = cells[z * cells_x + x];
            for (u32 k = 0; k < c.count; ++k) {
                const plant_inst_t& inst = c.first[k];
                const vec3 to = inst.position - *point;
                const f32 dist = to.length();
                // The lower bound protects the division below, and the negated tests also reject a
                // NaN distance.
                if (!(dist < plant_stand_range) || !(dist > 0.0f)) continue;
                // The tree must lie within 45 degrees of the view: the cosine of the angle
                // between the view and the way to the tree.
                const f32 dot = to.dot(dir) / dist;
                // A tree 100 ahead and 90 aside has cosine 0.74 and passes; at 110 aside it is
                // 0.67 and fails.
                if (!(dot > plant_stand_min_dot)) continue;
                c_item_t* model = defs[inst.def].model[plant_slot_lod0];
                psm_t* psm = model ? host->psm_get_info(model) : nullptr;
                const i32 bone = psm ? host->psm_bone_find_global(psm, "t_stand") : -1;
                if (bone < 0) continue;
                // With a tree held at 200, one at 140 replaces it whatever its angle, while one at
                // 170 depends on the cosine comparison. A farther tree doesn't replace it, so the
                // order of the walk can affect the result.
                if (found && !(dist < best_dist && (dist < best_dist - plant_stand_closer || dot < best_dot))) continue;
                mat4 m;
                // Read before the best values change, so a failure keeps the earlier find. The
                // outputs are written only on success and stay untouched when the method returns
                // false.
                if (host->psm_bone_get_matrix(psm, bone, &m) < 0) continue;
                axial_t xf;
                instance_transform(inst, &xf);
                found = true;
                best_dist = dist;
                best_dot = dot;
                *tree = inst.position;
                *stand = xf.transform_point(vec3(m.m[3][0], m.m[3][1], m.m[3][2]));
            }
        }
    return found;
}

// ---- Frame ----------------------------------------------------------------------------------

void plant_server_t::refresh_sun()
{
    // Set before the environment check, so the editor state is updated even when there is no
    // environment and the old sun and light are kept.
    play = context_game_type() != game_type_editor;
    const env_processor_t* env = environment_of(proc);
    if (!env) return;
    env->get_sun_vector(&sun);
    shadow_sun_frame(sun, &away_from_sun, &sun_yaw);
    light_colour = env->light_word();
    for (u32 i = 0; i < def_count; ++i)
        for (c_item_t* m : defs[i].model) {
            psm_t* psm = m ? host->psm_get_info(m) : nullptr;
            for (u32 p = 0; psm && p < psm->part_count; ++p) host->psm_set_part_color(psm, p, light_colour);
        }
}

void plant_server_t::sway(f32 t, i32 wind_class)
{
    // Each copy sways with its own frequency, strength and tilt axis, so neighbouring trees
    // drawn from different copies do not move in step.
    static constexpr f32 k1[plant_max_copies] = {2.49f, 2.74f, 2.94f, 2.27f};
    static constexpr f32 k2[plant_max_copies] = {0.667f, 0.74f, 0.55f, 0.40f};
    static const vec3 axis[plant_max_copies] = {vec3(1, 1, 1), vec3(-1, -1, -1), vec3(-1, 1, -1), vec3(1, -1, 1)};
    // Both strength and speed rise with the wind class but never rest: class 0 gives 0.5 for each,
    // class 7 about 1.14 and 2.5.
    const f32 c = static_cast<f32>(wind_class);
    const f32 a = c * (1.0f / 11.0f) + 0.5f;
    const f32 f = c * (2.0f / 7.0f) + 0.5f;
    for (u32 k = 0; k < def_count; ++k) {
        const plant_def_t& d = defs[k];
        if (d.wind_bone < 0) continue;
        // The second bound keeps i inside the tables above, whatever the kind's count says.
        for (u32 i = 0; i < d.inst_count && i < plant_max_copies; ++i) {
            c_item_t* model = i == 0 ? d.model[plant_slot_lod0] : d.model[plant_slot_copy1 + i - 1];
            psm_t* psm = model ? host->psm_get_info(model) : nullptr;
            if (!psm) continue;
            quat_t q1, q2;
            // The angles come from the absolute time t rather than from the previous pose, so no
            // error builds up over the steps.
            q1.set(vec3(0.0f, 1.0f, 0.0f), std::sin(t * k1[i] * f) * a * 0.393f);
            q2.set(axis[i], std::cos(t * f * 1.89f) * k2[i] * a);
            const quat_t q = q2 * q1;
            host->psm_bone_set_ext_rot(psm, d.wind_bone, &q);
        }
    }
}

void plant_server_t::wind_step(f32 dt, i32 wind_class)
{
    wind_clock += dt;
    wind_time += dt;
    // At most one step is taken per call and the remainder is kept: a dt of 0.12 from zero steps
    // once and leaves 0.07, enough for a step on the next call. The phase follows wind_time, which
    // advances even while the sway is off.
    if (wind_clock >= plant_sway_step && lodswitch > plant_sway_min_lodswitch) {
        wind_clock -= plant_sway_step;
        sway(wind_time, wind_class);
    }
}

void plant_server_t::set_shadow_strength(f32 halo, bool sun_by_fog)
{
    // A halo of 1 gives full strength, 0.6 gives 0.4 and alpha 102, and 0.5 gives 0.25, which
    // turns shadows off. The cut-off lies at a halo of about 0.53. Halos above 1 exceed 255 and
    // are capped before the cast to u8.
    const f32 f = 1.0f - (1.0f - halo) * 1.5f;
    if (!sun_by_fog && f > 0.3f) {
        const f32 v = std::round(f * 255.0f);
        shadow_alpha = static_cast<u8>(v > 255.0f ? 255.0f : v);
        shadows_enabled = true;
    } else {
        shadow_alpha = 0;
        shadows_enabled = false;
    }
}

void plant_server_t::handler()
{
    placed_entity_t::handler();
    if (!loaded) return;
    if (cgrid) cgrid->purge_cells(false);
    const game_world_t* world = game_world_of(proc);
    const f32 dt = world ? world->frame_time() : 0.0f;
    sun_countdown -= dt;
    if (sun_countdown <= 0.0f) {
        // Adding the period carries the overshoot into the next interval, so refreshes don't
        // drift. The countdown starts at zero, so the sun is read on the first loaded frame.
        sun_countdown += plant_sun_period;
        refresh_sun();
    }
    const env_processor_t* env = environment_of(proc);
    wind_step(dt, env ? static_cast<i32>(env->wind_class) : 0);
    shadow_countdown -= dt;
    if (shadow_countdown <= 0.0f) {
        // Runs after wind_step, so a changed switch affects the sway from the next frame. The
        // cached value serves as fallback and survives a missing console variable.
        lodswitch = console_lodswitch(lodswitch);
        // Without an environment the halo counts as 1 with no fog, so shadows stay at full
        // strength.
        set_shadow_strength(env ? env->halo_intensity : 1.0f, env && env->update_sun_by_fog);
        shadow_countdown = plant_shadow_period;
    }
}
