/*
 * Draws, casts shadows for and gives collision to many fixed model instances, held as parallel
 * script arrays instead of one entity each. Stage 0 of init runs the load: the arrays are checked,
 * definitions loaded, instances sorted into square cells over x and z, shadow nodes pooled, and
 * the collision grid inserted last. After that handler refreshes sun, day state and lod switch on
 * timers, while draw culls by cell, sorts what is left by distance, and casts shadows and queues
 * models. Records are sorted by cell but keep their index into the arrays, so the arrays stay in
 * script order. A failed step of the load goes through unload, which copes with half-built state.
 */
#include "environment/scenery/psm_server.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "environment/scenery/psm_cgrid.h"
#include "environment/scenery/model_parts.h"
#include "environment/scenery/psm_static.h"
#include "environment/scenery/level_ground.h"
#include "environment/scenery/shadow_decal.h"
#include "environment/scenery/view_cells.h"
#include "environment/weather/env_processor.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "world/world.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"
#include "tolv/vfs.h"
#include "tolv/vtext.h"

namespace {

constexpr u32 def_flags = 0xa00;              // resource flags of a definition file
constexpr u32 psx_flags = 16;                 // resource flags of a model file
constexpr u32 model_alloc_flags = 16;         // _psx_alloc_inst's flag word
constexpr i32 model_static_mode = -1;         // _psm_set_static's mode
constexpr u32 max_cells = 1u << 22;           // a grid of more cells is refused (positions far apart)
constexpr f32 reference_half_fov = 0.5672320127487183f;   // 32.5 degrees, rad
constexpr f32 lod_scale = 3.030303f;          // 1 / (1 - 0.33)
constexpr f32 day_begins = 7.0f;              // hours: day is 7 < h < 19
constexpr f32 day_ends = 19.0f;
// Bytes of the text buffer that write_entity_text passes to get_value for one vector element.
constexpr u32 merge_value_size = 256;
constexpr i32 psm_default_shadows = 3;        // g_shadows when the console has none
constexpr u32 where_size = entity_base_t::name_size + 16;   // "<script>:<line>: " of a message
static_assert(psm_shadow_node_vertices - shadow_vertex_reserve == psm_shadow_vertex_limit);         // text of one exposed vector element

// The lod switch is read once a second for every server of the module.
f32 lod_countdown = 0.0f;
// Used until the console variable has been read, and kept from then on whenever the variable
// cannot be found.
f32 lod_switch_value = 0.99f;

// Sorting by cell first puts a cell's records side by side, so a cell needs just a first pointer
// and a count. Within a cell, instances of one definition follow each other. The index as last key
// makes the order total, which matters because std::sort is not stable.
bool lt_cell_then_look(const psm_instance_t& a, const psm_instance_t& b, const i32* look)
{
    if (a.cell != b.cell) return a.cell < b.cell;
    if (look[a.index] != look[b.index]) return look[a.index] < look[b.index];
    return a.index < b.index;   // keeps the file's order among equals
}

const vec3& vec3_at(const ev_array_t& a, u32 i)
{
    return *a.at<vec3>(i);
}

// |half extents x scale|: the length of the per-axis products.
f32 scaled_radius(const vec3& half, const vec3& scale)
{
    return vec3(half.x * scale.x, half.y * scale.y, half.z * scale.z).length();
}

const char* lod_variant_name(const def_obj_t* object, i32 k)
{
    return object->get_value("lod", k);
}

// Gives null when there is no bridge, the slot is empty, or the item's entity is of another type;
// the dynamic_cast tests the last case. Callers must check the result.
const env_processor_t* environment_of(entity_proc_t* proc)
{
    game_bridge_t* bridge = game_world_bridge(proc);
    c_item_t* item = bridge ? bridge->get(slot_environment) : nullptr;
    return item ? dynamic_cast<const env_processor_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
}

}  // namespace

// The server's own work happens at stage 0; for the other two stages init just hands back the base
// class's result.
const entity_stages_t psm_server_t::init_stages = {3, {-10, 0, 10}};
const entity_stages_t psm_server_t::destroy_stages = {1, {0}};

// Each entry's last field links to the next one and the final entry links on to object_e::defs, so
// an inserted entry must be threaded into the chain. Element i of the four inst_ arrays describes
// instance i, and its inst_look value is an index into model_defs.
const evalue_def_t psm_server_t::evalues[] = {
    {"inst_scale", nullptr, ev_vec3, ev_array, sizeof(vec3), ev_field<&psm_server_t::inst_scale>, nullptr, nullptr,
     &evalues[1]},
    {"inst_rot", nullptr, ev_vec3, ev_array, sizeof(vec3), ev_field<&psm_server_t::inst_rot>, nullptr, nullptr,
     &evalues[2]},
    {"inst_pos", nullptr, ev_vec3, ev_array, sizeof(vec3), ev_field<&psm_server_t::inst_pos>, nullptr, nullptr,
     &evalues[3]},
    {"inst_look", nullptr, ev_int, ev_array, sizeof(i32), ev_field<&psm_server_t::inst_look>, nullptr, nullptr,
     &evalues[4]},
    {"model_defs", nullptr, ev_string, ev_array, psm_def_name_size, ev_field<&psm_server_t::model_defs>, nullptr,
     nullptr, object_e::defs},
};

psm_server_t::psm_server_t() = default;

psm_server_t::~psm_server_t()
{
    // May follow an unload already done by destroy; the second pass finds null pointers and zero
    // counts and frees nothing twice.
    unload();
}

f32 psm_server_t::frame_time() const
{
    // Without a world the time step is 0, so the countdowns in handler stand still.
    const game_world_t* world = game_world_of(proc);
    return world ? world->frame_time() : 0.0f;
}

// ---- Life -----------------------------------------------------------------------------------

i32 psm_server_t::init(i32 stage)
{
    const i32 base = placed_entity_t::init(stage);
    // A non-zero base result is passed on before anything is loaded, and stages other than 0 end
    // here too.
    if (base != 0 || stage != 0) return base;
    // The slot is taken only by a server that loaded: a refused one is discarded by the
    // processor and must not stay in the bridge.
    if (!load()) return -1;
    if (game_bridge_t* bridge = game_world_bridge(proc); bridge && item)
        registered = bridge->register_slot(slot_psm_server, item);
    return 0;
}

void psm_server_t::destroy(i32 stage)
{
    // unload takes the collision grid out through proc, so it runs ahead of the base class's own
    // teardown.
    if (stage == 0) unload();
    placed_entity_t::destroy(stage);
}

// ---- Loading --------------------------------------------------------------------------------

void psm_server_t::source_of(const char* key, i32 index, char* out, u32 size) const
{
    // The text is made empty first: callers print it with %s in front of their message, and an
    // entity without a script then simply has no prefix.
    out[0] = '\0';
    if (!script[0]) return;
    i32 line = script_line;
    // The script is the cache's while its entities are cloned and initialised; a script that
    // cannot be read again leaves the server's own line.
    if (c_item_t* item = host->mm_precache(script)) {
        if (const esc_block_t* block = esc_block_lock(item)) {
            line = block->value_line(script_line, reg ? reg->name : "", key, index);
            esc_block_unlock(item);
        }
        // Gives back the reference taken by mm_precache, whether or not the block could be locked.
        host->ci_dec_refs(item);
    }
    std::snprintf(out, size, "%s:%d: ", script, line);
}

// Guards the unchecked indexing done everywhere else: defs[inst_look[i]] and the reads of the
// other arrays rely on these two tests. Four empty arrays pass, which gives a server without
// instances.
bool psm_server_t::check_arrays()
{
    char where[where_size];
    const u32 n = inst_pos.count;
    if (inst_scale.count != n || inst_rot.count != n || inst_look.count != n) {
        source_of(nullptr, -1, where, sizeof where);
        error("%sinstance arrays of unequal length (inst_scale %u, inst_rot %u, inst_pos %u, inst_look %u)", where,
              inst_scale.count, inst_rot.count, n, inst_look.count);
        return false;
    }
    for (u32 i = 0; i < n; ++i) {
        const i32 look = *inst_look.at<i32>(i);
        // The sign is tested before the cast to unsigned. With 3 definitions, looks 0 to 2 pass,
        // while 3 and -1 are refused.
        if (look < 0 || static_cast<u32>(look) >= model_defs.count) {
            source_of("inst_look", static_cast<i32>(i), where, sizeof where);
            error("%sinstance %u names model definition %d of %u", where, i, look, model_defs.count);
            return false;
        }
    }
    return true;
}

bool psm_server_t::load()
{
    // Starts from an empty state, so load can be called again on a server that is already loaded.
    unload();
    if (!check_arrays()) return false;
    def_count = model_defs.count;
    if (def_count > 0) {
        defs = static_cast<psm_model_def_t*>(host->mem_sys_alloc(sizeof(psm_model_def_t) * def_count));
        if (!defs) {
            error("cannot allocate %u model definitions", def_count);
            def_count = 0;
            return false;
        }
        for (u32 i = 0; i < def_count; ++i) {
            // Every entry is initialised before the first load_def, because a failure there makes
            // unload walk the whole array and free whatever pointers it finds.
            new (&defs[i]) psm_model_def_t();   // value-initialised: every field zero
            // -1 stands for no decal; zero would name the first definition's set.
            defs[i].decal_set = -1;
        }
        for (u32 i = 0; i < def_count; ++i)
            if (!load_def(i)) {
                unload();
                return false;
            }
    }
    instance_count = inst_pos.count;
    // The grid comes first, since its failure leaves no nodes to make, and it needs the
    // definitions' extents for the cell spheres.
    if (!build_grid() || !reserve_nodes()) {
        unload();
        return false;
    }
    // Set before the test for instances: an empty server counts as loaded, but it has no cells, so
    // draw and the queries return early, and it gets no collision grid.
    loaded = true;
    if (instance_count == 0) return true;
    // Instance transforms are built from inst_pos alone and do not add the entity's own position.
    position = vec3(0.0f, 0.0f, 0.0f);
    cgrid = new psm_cgrid_t(this);
    if (!cgrid) {
        error("cannot allocate the collision grid");
        unload();
        return false;
    }
    geom = cgrid;
    // Last step, as the collision grid is built on this server and needs definitions and cells in
    // place.
    if (!cgrid->insert_into(proc, item)) {
        unload();
        return false;
    }
    return true;
}

bool psm_server_t::load_def(u32 i)
{
    psm_model_def_t& d = defs[i];
    // Names lie at a fixed stride of psm_def_name_size bytes, so entry i is found by offset from
    // the first.
    const char* path = model_defs.at<char>(0) + static_cast<size_t>(i) * psm_def_name_size;
    strncpy_term(d.name, path, psm_def_name_size);
    // Reports the reason with the script line and returns false, so that each check below can end
    // the method in one statement.
    const auto refuse = [&](const char* why) {
        char where[where_size];
        source_of("model_defs", static_cast<i32>(i), where, sizeof where);
        error("%serror loading def %s (%s)", where, path, why);
        return false;
    };
    vfs_stat_t info{};
    if (!path[0]) return refuse("no path");
    if (host->vfs_stat(path, &info) != 0) return refuse(last_error_text());
    if (!(info.mode & vfs_mode_file)) return refuse("not a file");
    res_lock_t file(path, def_flags);
    const auto* pool = file.get<def_pool_t>();
    if (!pool) return refuse("not a definition text");
    if (pool->count() == 0) return refuse("no definition in it");
    const def_obj_t* object = pool->get(0);
    const char* psx_path = object->get_dvalue("psx", "");
    c_item_t* psx = psx_path[0] ? host->mm_map(psx_path, psx_flags) : nullptr;
    // Pass 0 loads the base model, which must exist; pass 1 loads the distant one, which may be
    // missing. In that case model[1] stays null and lod_level keeps to level 0. A model file that
    // could not be mapped yields index -1 and so fails in pass 0.
    for (i32 k = 0; k < 2; ++k) {
        const char* variant = lod_variant_name(object, k);
        const i32 index = psx ? model_variant_index(psx, variant) : -1;
        c_item_t* model = index >= 0 ? host->_psx_alloc_inst(psx, index, model_alloc_flags) : nullptr;
        psm_t* psm = model ? host->psm_get_info(model) : nullptr;
        if (!psm) {
            // The instance was allocated but has no usable model data; it is not yet stored in
            // d.model, so release_defs would never see it.
            if (model) host->psm_free(model);
            if (k == 1) continue;
            char where[where_size];
            source_of("model_defs", static_cast<i32>(i), where, sizeof where);
            error("%serror loading base lod for psx %s:%s", where, psx_path, variant ? variant : "[unspecified variant]");
            if (psx) host->ci_dec_refs(psx);
            return false;
        }
        d.model[k] = model;
        host->_psm_set_static(psm, model_static_mode);
        if (k == 1) {
            const f32 dist = object->get_real("lod_dist", 0.0f, 1);
            // Kept squared because lod_level compares squared distances: a lod_dist of 50 is
            // stored as 2500. Without the key it is 0, and the distant model is then chosen at
            // every distance.
            d.switch_sq[1] = dist * dist;
            continue;
        }
        d.switch_sq[0] = 0.0f;
        d.half_extents = model_half_extents(psm);
        for (u32 p = 0; p < psm->part_count; ++p) {
            const psm_part_t& part = psm->parts[p];
            // Takes colliding parts of the base model in order, up to psm_max_col_parts; those
            // after that are passed over without a message.
            if (!(part.flags & psm_part_collide) || d.col_count >= psm_max_col_parts) continue;
            if (part.material < 0) {
                error("%s : collision part %d has unassigned material", d.name, static_cast<i32>(p));
                continue;
            }
            d.col_part[d.col_count] = p;
            d.col_matter[d.col_count] = part.matter;
            ++d.col_count;
            d.col_vertices += part.vertex_count;
            // Counts whole triangles only: 100 indices add 99.
            d.col_indices += part.index_count - part.index_count % 3;
        }
        // Definitions naming one decal material share one set: the first such definition's.
        (void)strncpy_term(d.decal, object->get_dvalue("decal", ""), psm_def_name_size);
        // The search includes i itself, so a name not used before finds its own definition. Decals
        // "a", "b", "a" give sets 0, 1, 0. The comparison is case-sensitive, and an empty name
        // leaves the set at -1.
        if (d.decal[0])
            for (u32 j = 0; j <= i && d.decal_set < 0; ++j)
                if (std::strcmp(defs[j].decal, d.decal) == 0) d.decal_set = static_cast<i32>(j);
        // The set's first definition holds its material for the whole level.
        if (d.decal_set == static_cast<i32>(i)) {
            // Definitions that share the set reach the material through defs[decal_set] and hold
            // no pointer of their own, so release_defs drops this reference exactly once.
            d.decal_material = host->mm_precache ? host->mm_precache(d.decal) : nullptr;
            if (!d.decal_material) warning("cannot load decal material %s of %s; its shadows are not drawn", d.decal, d.name);
        }
        d.decal_centered = object->get_bool("decal_centered", false);
        // The footprint: the box of the visible parts' vertices.
        (void)model_footprint(psm, d.decal_centered, &d.foot_width, &d.foot_depth);
    }
    // Gives back the reference from mm_map; the failing path above does the same before it
    // returns.
    if (psx) host->ci_dec_refs(psx);
    return true;
}

bool psm_server_t::build_grid()
{
    if (instance_count == 0) return true;   // no bounds, so no cells and no collision grid
    // Starts each bound at the opposite extreme, so the first instance replaces both.
    bounds_min = vec3(3.37e38f, 3.37e38f, 3.37e38f);
    bounds_max = vec3(-3.37e38f, -3.37e38f, -3.37e38f);
    for (u32 i = 0; i < instance_count; ++i) {
        const vec3& p = vec3_at(inst_pos, i);
        // Written as a negated "less than" so that a NaN, for which each comparison is false, is
        // refused along with huge values.
        if (!(std::fabs(p.x) < 1e30f && std::fabs(p.y) < 1e30f && std::fabs(p.z) < 1e30f)) {
            char where[where_size];
            source_of("inst_pos", static_cast<i32>(i), where, sizeof where);
            error("%sinstance %u lies outside the world (%g %g %g)", where, i, p.x, p.y, p.z);
            return false;
        }
        bounds_min = vec3::min(bounds_min, p);
        bounds_max = vec3::max(bounds_max, p);
        ++defs[*inst_look.at<i32>(i)].instance_count;
    }
    grid_size = psm_default_grid_size;
    vfs_stat_t info{};
    // The settings file is optional: a missing or empty file, or one without the key, leaves the
    // default cell size.
    if (host->vfs_stat(psm_server_def_path, &info) == 0 && (info.mode & vfs_mode_file) && info.size > 0) {
        res_lock_t file(psm_server_def_path, def_flags);
        const auto* pool = file.get<def_pool_t>();
        const def_obj_t* object = pool ? pool->find("psm_server") : nullptr;
        if (object && object->find_key("grid_size")) {
            const i32 size = object->get_int("grid_size", psm_default_grid_size);
            if (size <= 0) warning("grid_size %d is not positive; cells of %d are used", size, psm_default_grid_size);
            else grid_size = size;
        }
    }
    // Worked out in f64 and tested against the limit before any conversion, as a large span would
    // not fit a u32. Each axis is tested by itself and then the product, so cells_x * cells_z
    // cannot overflow below.
    const f64 span_x = (static_cast<f64>(bounds_max.x) - bounds_min.x) / grid_size;
    const f64 span_z = (static_cast<f64>(bounds_max.z) - bounds_min.z) / grid_size;
    if (span_x + 1.0 >= max_cells || span_z + 1.0 >= max_cells || (span_x + 1.0) * (span_z + 1.0) > max_cells) {
        error("a grid of %g x %g cells of %d is too large", span_x + 1.0, span_z + 1.0, grid_size);
        return false;
    }
    // The extra cell gives the far bound a place and keeps at least one cell when all positions
    // coincide. With cells of 100, a span of 250 gives 2 + 1 = 3 columns, and so does a span of
    // exactly 200.
    cells_x = static_cast<u32>(span_x) + 1;
    cells_z = static_cast<u32>(span_z) + 1;
    cell_count = cells_x * cells_z;
    // One block: the records, the cells, the draw list, and the two visited lists of cells.
    const size_t records_bytes = sizeof(psm_instance_t) * instance_count;
    const size_t cells_bytes = sizeof(psm_cell_t) * cell_count;
    const size_t draw_bytes = sizeof(psm_draw_entry_t) * psm_draw_list_size;
    const size_t total = cells_bytes + draw_bytes + records_bytes;
    block = host->mem_sys_alloc(total);
    transforms = static_cast<mat4*>(host->mem_sys_alloc(sizeof(mat4) * instance_count));
    // One allocation holds both visited lists, the second starting cell_count entries in. Each has
    // room for every cell once.
    visited[0] = static_cast<u32*>(host->mem_sys_alloc(sizeof(u32) * cell_count * 2));
    // Whatever was allocated is left for the caller's unload, which frees each pointer that is not
    // null.
    if (!block || !transforms || !visited[0]) {
        error("cannot allocate the grid of %u cells and %u instances", cell_count, instance_count);
        return false;
    }
    visited[1] = visited[0] + cell_count;
    visited_count[0] = visited_count[1] = 0;
    block_size = static_cast<u32>(total);
    message("psm server memory usage : %d bytes", static_cast<i32>(block_size));
    // Zero is the starting state the rest relies on: cells with no instances and no first record.
    std::memset(block, 0, total);
    auto* bytes = static_cast<u8*>(block);
    // The offsets must follow the same order as the sizes above: records, then cells, then the
    // draw list.
    records = reinterpret_cast<psm_instance_t*>(bytes);
    cells = reinterpret_cast<psm_cell_t*>(bytes + records_bytes);
    draw_list = reinterpret_cast<psm_draw_entry_t*>(bytes + records_bytes + cells_bytes);
    for (u32 i = 0; i < instance_count; ++i) {
        const vec3& p = vec3_at(inst_pos, i);
        const u32 column = grid_clamped_index(p.x, bounds_min.x, grid_size, cells_x);
        const u32 row = grid_clamped_index(p.z, bounds_min.z, grid_size, cells_z);
        // Cells are numbered row by row: with 6 columns, row 2 and column 3 make cell 15. The two
        // null pointers are the cached transform and the shadow.
        records[i] = psm_instance_t{i, nullptr, row * cells_x + column, nullptr};
    }
    const i32* look = inst_look.at<i32>(0);
    // Only the records move; r.index still points to the untouched arrays. The sort must come
    // before the cells are filled, since they keep pointers into the records, and the records must
    // not be moved afterwards.
    std::sort(records, records + instance_count,
              [look](const psm_instance_t& a, const psm_instance_t& b) { return lt_cell_then_look(a, b, look); });
    for (u32 r = 0; r < instance_count; ++r) {
        psm_cell_t& c = cells[records[r].cell];
        const u32 i = records[r].index;
        const f32 radius = instance_radius(i);
        // The first record met starts the cell's run and its sphere. The sphere has to take in
        // each later instance as well, because draw rejects a whole cell on it.
        if (c.count++ == 0) {
            c.first = &records[r];
            c.sphere.set(vec3_at(inst_pos, i), radius);
        } else {
            c.sphere.resize(vec3_at(inst_pos, i), radius);
        }
    }
    return true;
}

void psm_server_t::release_defs()
{
    for (u32 i = 0; defs && i < def_count; ++i) {
        for (c_item_t*& m : defs[i].model)
            if (m) {
                host->psm_free(m);
                m = nullptr;
            }
        // Non-null only in the first definition of a decal set, so a shared material is released
        // once.
        if (defs[i].decal_material) host->ci_dec_refs(defs[i].decal_material);
        defs[i].decal_material = nullptr;
    }
    if (defs) host->mem_sys_free(defs);
    defs = nullptr;
    def_count = 0;
}

void psm_server_t::unload()
{
    // The order matters here. The collision grid was built on this server, so it goes first, while
    // cells and definitions still exist. Then the shadows return from the records to the pool, and
    // only after that is the pool freed.
    if (cgrid) {
        cgrid->remove_from(proc);
        cgrid = nullptr;
        geom = nullptr;
    }
    // A grid whose block could not be had has its cell count but no cells.
    for (u32 c = 0; cells && c < cell_count; ++c) release_shadows(&cells[c]);
    free_nodes();
    release_defs();
    if (block) host->mem_sys_free(block);
    if (transforms) host->mem_sys_free(transforms);
    if (visited[0]) host->mem_sys_free(visited[0]);
    block = nullptr;
    transforms = nullptr;
    visited[0] = visited[1] = nullptr;
    visited_count[0] = visited_count[1] = 0;
    block_size = 0;
    records = nullptr;
    cells = nullptr;
    draw_list = nullptr;
    instance_count = 0;
    cell_count = cells_x = cells_z = 0;
    loaded = false;
}

// ---- Shadows --------------------------------------------------------------------------------

bool psm_server_t::cast_shadow(psm_instance_t* r, const cd_geo_t* ground)
{
    // An instance keeps its shadow as cast: a later change of the sun does not alter it until the
    // shadow has been released and cast anew.
    if (r->decal) return true;
    const psm_model_def_t& d = defs[*inst_look.at<i32>(r->index)];
    shadow_cast_t cast;
    cast.position = vec3_at(inst_pos, r->index);
    // The footprint is scaled by the x factor alone.
    cast.scale = vec3_at(inst_scale, r->index).x;
    cast.foot_width = d.foot_width;
    cast.foot_depth = d.foot_depth;
    cast.centered = d.decal_centered;
    cast.sun = sun;
    cast.away_from_sun = away_from_sun;
    axial_t frame;
    vec3 half;
    // These refusals come before take_node, so an instance that cannot cast does not draw a node
    // from the pool.
    if (d.decal_set < 0 || !ground || !shadow_decal_t::cast_box(cast, &frame, &half)) return false;
    shadow_decal_t* node = take_node();
    if (!node) return false;
    node->alpha = shadow_alpha;
    if (!node->build(ground, cast)) {
        // The node goes back and r->decal stays null, so a later frame may try again.
        give_back(node);
        return false;
    }
    r->decal = node;
    return true;
}

void psm_server_t::release_shadows(psm_cell_t* c)
{
    for (u32 k = 0; k < c->count; ++k) {
        if (c->first[k].decal) give_back(c->first[k].decal);
        c->first[k].decal = nullptr;
    }
    // Lets draw and queue_shadows pass over the cell until draw_shadow casts into it again and
    // clears the flag.
    c->decals_released = 1;
}

// Sizes the pool's pointer array for one node per casting instance, but builds only the first
// psm_shadow_nodes_at_load nodes, or fewer if fewer instances cast. On failure the nodes already
// pooled are left for the caller's unload.
bool psm_server_t::reserve_nodes()
{
    u32 casting = 0;
    for (u32 i = 0; i < instance_count; ++i)
        if (defs[*inst_look.at<i32>(i)].decal_set >= 0) ++casting;
    if (casting == 0) return true;
    spare_nodes = static_cast<shadow_decal_t**>(host->mem_sys_alloc(sizeof(shadow_decal_t*) * casting));
    if (!spare_nodes) {
        error("cannot allocate the shadow nodes of %u instances", casting);
        return false;
    }
    spare_capacity = casting;
    spare_count = 0;
    // Nodes beyond these come one at a time as shadows are cast, and stay in the pool.
    for (u32 n = 0; n < std::min(casting, psm_shadow_nodes_at_load); ++n) {
        shadow_decal_t* node = host_new<shadow_decal_t>();
        if (!node || !node->reserve(psm_shadow_node_vertices)) {
            if (node) host_delete(node);
            error("cannot allocate the shadow nodes of %u instances", casting);
            return false;
        }
        spare_nodes[spare_count++] = node;
    }
    return true;
}

// Hands out a pooled node, or makes a new one when the pool is empty. The caller holds it until
// give_back; on null the instance merely goes without a shadow for now.
shadow_decal_t* psm_server_t::take_node()
{
    if (spare_count > 0) return spare_nodes[--spare_count];
    shadow_decal_t* node = host_new<shadow_decal_t>();
    if (!node) {
        error("cannot allocate a shadow decal");
        return nullptr;
    }
    if (!node->reserve(psm_shadow_node_vertices)) {
        host_delete(node);
        return nullptr;
    }
    return node;
}

void psm_server_t::give_back(shadow_decal_t* node)
{
    node->clear();
    // The pool holds a node for every casting instance, so it never overflows; a node made
    // outside the pool's count (none should be) is freed.
    if (spare_count < spare_capacity) spare_nodes[spare_count++] = node;
    else host_delete(node);
}

void psm_server_t::free_nodes()
{
    // Reaches the pooled nodes only. Nodes still held by records must have come back through
    // release_shadows before this, or they would be lost.
    for (u32 n = 0; n < spare_count; ++n) host_delete(spare_nodes[n]);
    if (spare_nodes) host->mem_sys_free(spare_nodes);
    spare_nodes = nullptr;
    spare_capacity = spare_count = 0;
}

// Goes through the cells that draw noted for this parity, so it must run after draw has filled
// that list. It queues each shadow in those cells, also where the instance's own sphere was out of
// view, as the shadow may lie elsewhere.
u32 psm_server_t::queue_shadows(game_world_t* world, u8 parity) const
{
    u32 queued = 0;
    for (u32 v = 0; v < visited_count[parity]; ++v) {
        const psm_cell_t& c = cells[visited[parity][v]];
        if (c.decals_released) continue;
        for (u32 k = 0; k < c.count; ++k) {
            const psm_instance_t& r = c.first[k];
            if (!r.decal) continue;
            const i32 set = defs[*inst_look.at<i32>(r.index)].decal_set;
            if (set >= 0 && r.decal->queue(world, defs[set].decal_material)) ++queued;
        }
    }
    return queued;
}

void psm_server_t::draw_shadow(psm_instance_t* r, f32 d2, const cd_geo_t* ground, bool scene)
{
    if (d2 > psm_shadow_far_sq) return;
    // At most shadow_budget new shadows are cast per frame, except in scene mode, where the budget
    // does not hold them back. A failed cast costs nothing from the budget.
    if (!r->decal && (shadow_budget > 0 || scene) && cast_shadow(r, ground)) {
        if (shadow_budget > 0) --shadow_budget;
        // Without this the cell would stay marked as released and queue_shadows would skip the new
        // shadow.
        cells[r->cell].decals_released = 0;
    }
    if (r->decal) r->decal->set_alpha(shadow_decal_t::fade_alpha(d2, psm_shadow_near_sq, psm_shadow_far_sq));
}

// ---- Queries --------------------------------------------------------------------------------

f32 psm_server_t::instance_radius(u32 i) const
{
    return scaled_radius(defs[*inst_look.at<i32>(i)].half_extents, vec3_at(inst_scale, i));
}

void psm_server_t::instance_transform(u32 i, axial_t* out) const
{
    // These steps do not commute, so their order is part of the result.
    out->identity();
    out->translate(vec3_at(inst_pos, i));
    out->rotate(vec3_at(inst_rot, i));
    // A zero scale is refused by the transform, which keeps the model at its own size.
    (void)out->scale(vec3_at(inst_scale, i));
}

bool psm_server_t::cell_of(const vec3& p, u32* column, u32* row) const
{
    // When this returns false the two outputs are left unwritten.
    if (!loaded || cell_count == 0) return false;
    *column = grid_clamped_index(p.x, bounds_min.x, grid_size, cells_x);
    *row = grid_clamped_index(p.z, bounds_min.z, grid_size, cells_z);
    return true;
}

// Writes position and radius of instances in the cells around the box; it picks whole cells and
// does not test each instance against the box, nor the height. If the buffer fills up, the count
// comes back negated: with room for 8 and a ninth match, the result is -8 and the eight entries
// are valid.
i32 psm_server_t::collect_spheres(const vec3* box_min, const vec3* box_max, vec4* out, i32 max_count) const
{
    if (!loaded || cell_count == 0 || max_count <= 0) return 0;
    const f32 g = static_cast<f32>(grid_size);
    // Cells hold instances by position alone, so one in a neighbouring cell can still reach into
    // the box. Widening the box by one cell size brings those in.
    const vec3 lo = vec3::max(*box_min - vec3(g, g, g), bounds_min);
    const vec3 hi = vec3::min(*box_max + vec3(g, g, g), bounds_max);
    if (lo.x > hi.x || lo.z > hi.z) return 0;
    const u32 x0 = grid_clamped_index(lo.x, bounds_min.x, grid_size, cells_x);
    const u32 x1 = grid_clamped_index(hi.x, bounds_min.x, grid_size, cells_x);
    const u32 z0 = grid_clamped_index(lo.z, bounds_min.z, grid_size, cells_z);
    const u32 z1 = grid_clamped_index(hi.z, bounds_min.z, grid_size, cells_z);
    i32 written = 0;
    for (u32 z = z0; z <= z1; ++z)
        for (u32 x = x0; x <= x1; ++x) {
            const psm_cell_t& c = cells[z * cells_x + x];
            for (u32 k = 0; k < c.count; ++k) {
                const u32 i = c.first[k].index;
                const psm_model_def_t& d = defs[*inst_look.at<i32>(i)];
                // The matter of the first collision part decides for the whole definition; later
                // parts are not looked at.
                if (d.col_count == 0 || (d.col_matter[0] != 4 && d.col_matter[0] != 9)) continue;
                if (written >= max_count) return -written;
                const vec3& p = vec3_at(inst_pos, i);
                out[written++] = vec4(p.x, p.y, p.z, instance_radius(i));
            }
        }
    return written;
}

psm_lod_factors_t psm_server_t::lod_factors(f32 fov, f32 lod_switch)
{
    psm_lod_factors_t f{};
    // Compares the view's half angle, given in degrees as a full fov, with the reference. A fov of
    // 65 gives 1; a fov of 90 gives 1 / 0.637 = 1.57, so zoom_sq is about 2.46 and the distant
    // model comes in sooner.
    const f32 z = std::tan(fov * 0.5f * 3.14159265f / 180.0f) / std::tan(reference_half_fov);
    f.zoom_sq = z * z;
    if (lod_switch < psm_forced_lod_below) {
        f.level_sq = 1.0f;
        f.force_level1 = true;
    } else {
        // Scales the switch distance linearly from one half at the threshold: there l is 0.5 and
        // level_sq 0.25. A switch value 0.33 above the threshold gives l = 2, twice the
        // definition's distance.
        const f32 l = (lod_switch - psm_forced_lod_below) * lod_scale * 1.5f + 0.5f;
        f.level_sq = l * l;
        f.force_level1 = false;
    }
    return f;
}

u32 psm_server_t::lod_level(const psm_model_def_t& def, f32 d2, const psm_lod_factors_t& f) const
{
    // Tested ahead of the forced level, so a definition without a distant model is still drawn
    // with its base model.
    if (!def.model[1]) return 0;
    if (f.force_level1) return 1;
    // With both factors at 1 and a lod_dist of 50, level 1 begins at d2 = 2500, the limit itself
    // included.
    return def.switch_sq[1] * f.level_sq <= d2 * f.zoom_sq ? 1 : 0;
}

bool psm_server_t::colbox_drawn(const char* g_colbox)
{
    // Looks at the first character only, so "10" counts as on as well.
    return g_colbox && g_colbox[0] == '1';
}

bool psm_server_t::shadows_drawn(i32 g_shadows, bool fog_dims_sun)
{
    // Values 0 and 2 turn these shadows off; others, including the default of 3, leave them on
    // unless fog dims the sun.
    return g_shadows != 0 && g_shadows != 2 && !fog_dims_sun;
}

// ---- Time of day ----------------------------------------------------------------------------

bool psm_server_t::is_day(f32 time_of_day)
{
    // Seconds become hours within one day: 90000 s is 25 h, hence 1 h. fmod keeps the sign, so
    // -3600 s gives -1, which the next line turns into 23.
    f64 h = std::fmod(static_cast<f64>(time_of_day) / 3600.0, 24.0);
    if (h < 0.0) h += 24.0;
    // Both ends are excluded: at exactly 7:00 or 19:00 it is night.
    return h > day_begins && h < day_ends;
}

void psm_server_t::apply_day_night(f32 time_of_day)
{
    const bool day = is_day(time_of_day);
    day_state = day ? 1 : 0;
    for (u32 i = 0; i < def_count; ++i)
        for (c_item_t* m : defs[i].model) {
            psm_t* psm = m ? host->psm_get_info(m) : nullptr;
            if (!psm) continue;
            for (u32 p = 0; p < psm->part_count; ++p) {
                // Parts are told apart by the start of their name, whatever the case; parts with
                // neither prefix keep their visibility. The models belong to the definitions, so
                // one change shows on all their instances.
                const char* name = psm->parts[p].name;
                if (strncasecmp(name, "day", 3) == 0) host->psm_part_set_visible(psm, p, day ? 1 : 0);
                else if (strncasecmp(name, "night", 5) == 0) host->psm_part_set_visible(psm, p, day ? 0 : 1);
            }
        }
}

// ---- Frame ----------------------------------------------------------------------------------

void psm_server_t::refresh_sun()
{
    const env_processor_t* env = environment_of(proc);
    // Without an environment the last sun direction and part colours stay in force.
    if (!env) return;
    env->get_sun_vector(&sun);
    // Derived from the sun vector just read; cast_shadow copies both into each new cast.
    shadow_sun_frame(sun, &away_from_sun, &sun_yaw);
    const u32 colour = env->light_word();
    for (u32 i = 0; i < def_count; ++i)
        for (c_item_t* m : defs[i].model) {
            psm_t* psm = m ? host->psm_get_info(m) : nullptr;
            for (u32 p = 0; psm && p < psm->part_count; ++p) host->psm_set_part_color(psm, p, colour);
        }
}

void psm_server_t::handler()
{
    placed_entity_t::handler();
    if (!loaded) return;
    if (cgrid) cgrid->purge_cells(false);
    const f32 dt = frame_time();
    sun_countdown -= dt;
    if (sun_countdown <= 0.0f) {
        // Adding the period keeps the overshoot, so the rate does not drift with frame length.
        // After one very long step the countdown may stay negative, and the next call refreshes
        // again.
        sun_countdown += psm_sun_period;
        refresh_sun();
    }
    day_countdown -= dt;
    if (day_countdown <= 0.0f) {
        day_countdown += psm_day_period;
        // The countdown restarts even without an environment, so the next attempt is a full period
        // away.
        if (const env_processor_t* env = environment_of(proc)) apply_day_night(env->time_of_day);
    }
    lod_countdown -= dt;
    if (lod_countdown <= 0.0f) {
        const cvar_t* v = host->cvar_get ? host->cvar_get("g_tree_lodswitch") : nullptr;
        if (v) lod_switch_value = v_atof(cvar_t::get_value(v));
        const env_processor_t* env = environment_of(proc);
        sun_by_fog = env && env->update_sun_by_fog;
        // Assigned, not added to, so any overshoot is dropped here.
        lod_countdown = psm_lod_period;
    }
}

void psm_server_t::draw()
{
    if (!loaded || cell_count == 0) return;
    game_world_t* world = game_world_of(proc);
    game_bridge_t* bridge = game_world_bridge(proc);
    if (!world) return;
    // Without a bridge a fov of 90 degrees is assumed.
    const psm_lod_factors_t f = lod_factors(bridge ? bridge->fov : 90.0f, lod_switch_value);
    const vec3 eye = gfx_get_camera();
    // Two visited lists take turns: this frame fills the one for parity while the other still
    // holds the cells of the frame before.
    const u8 parity = frame_parity;
    u32 listed = 0;
    view_cell_range_t range;
    if (view_cell_range(bounds_min, bounds_max, grid_size, cells_x, cells_z, &range)) {
        const u32 x0 = range.x0, x1 = range.x1, z0 = range.z0, z1 = range.z1;
        for (u32 z = z0; z <= z1; ++z)
            for (u32 x = x0; x <= x1; ++x) {
                const u32 index = z * cells_x + x;
                psm_cell_t& c = cells[index];
                if (c.count == 0) continue;
                const i32 state = gfx_sphere_state(&c.sphere.centre.x, c.sphere.radius);
                if (state == gfx_sphere_outside) {
                    // A cell out of view keeps its shadows while it is near, so that turning the
                    // camera back needs no new casts. They are released only once the cell's
                    // centre is beyond the shadow range.
                    if (!c.decals_released && std::round((c.sphere.centre - eye).length_sq()) > psm_shadow_far_sq)
                        release_shadows(&c);
                    continue;
                }
                // Marks the cell as seen this frame; the clean-up below uses the mark to spare
                // cells that were seen in both frames.
                c.parity = parity;
                if (visited_count[parity] < cell_count) visited[parity][visited_count[parity]++] = index;
                for (u32 k = 0; k < c.count; ++k) {
                    const psm_instance_t& r = c.first[k];
                    const vec3& p = vec3_at(inst_pos, r.index);
                    const f32 d2 = std::round((p - eye).length_sq());
                    // Single instances are tested only in cells that cross the edge of the view;
                    // in a cell wholly inside, they are all taken.
                    if (state == gfx_sphere_intersecting && !gfx_sphere_visible(&p.x, instance_radius(r.index))) continue;
                    // When the list is full, instances met later in the walk over the cells are
                    // not drawn this frame.
                    if (listed < psm_draw_list_size) draw_list[listed++] = psm_draw_entry_t{&r, d2};
                }
            }
    }
    // Cells visited the frame before but not now drop their cached transforms.
    const u8 other = parity ^ 1;
    for (u32 v = 0; v < visited_count[other]; ++v) {
        psm_cell_t& c = cells[visited[other][v]];
        if (c.parity == parity) continue;
        for (u32 k = 0; k < c.count; ++k) c.first[k].transform = nullptr;
    }
    // Empties the list that the next frame will fill, as frame_parity switches to it on the next
    // line.
    visited_count[other] = 0;
    frame_parity = other;
    // Farthest first; the loop below also spends the shadow budget in this order.
    std::sort(draw_list, draw_list + listed,
              [](const psm_draw_entry_t& a, const psm_draw_entry_t& b) { return a.d2 > b.d2; });
    // Shadows fall on the level map's collision; none without one.
    const cvar_t* shadows_var = host->cvar_get ? host->cvar_get("g_shadows") : nullptr;
    const i32 shadows_value = shadows_var ? v_atoi(cvar_t::get_value(shadows_var)) : psm_default_shadows;
    // With shadows off or no level map, ground is null, and then neither new shadows are cast nor
    // existing ones queued.
    const level_ground_t map(bridge, shadows_drawn(shadows_value, sun_by_fog));
    const cd_geo_t* ground = map.geo;
    const bool scene = bridge && bridge->mode == bridge_mode_scene;
    shadow_budget = psm_new_decals_per_frame;
    for (u32 e = 0; e < listed; ++e) {
        auto* r = const_cast<psm_instance_t*>(draw_list[e].record);
        const psm_model_def_t& d = defs[*inst_look.at<i32>(r->index)];
        // The matrix is built once and reused as long as the cell stays in view. It is stored by
        // instance index, not by record position, and the record only points to it.
        if (!r->transform) {
            axial_t xf;
            instance_transform(r->index, &xf);
            transforms[r->index] = xf.m;
            r->transform = &transforms[r->index];
        }
        if (ground && d.decal_set >= 0) draw_shadow(r, draw_list[e].d2, ground, scene);
        // A failed push leaves nothing to pop, so the instance is skipped before the matching
        // gfx_pop.
        if (!gfx_push_mult(&r->transform->m[0][0], nullptr)) continue;
        const u32 level = lod_level(d, draw_list[e].d2, f);
        c_item_t* model = d.model[level] ? d.model[level] : d.model[0];
        if (model) (void)world->queue_model_parts(model);
        (void)gfx_pop();
    }
    // The shadow nodes of the cells seen this frame go to the world's queues with their materials.
    if (ground) (void)queue_shadows(world, parity);
    // The collision grid's debug lines around the camera.
    const cvar_t* colbox = host->cvar_get ? host->cvar_get("g_colbox") : nullptr;
    if (colbox) grid_debug_view(cgrid, cvar_t::get_value(colbox), eye, psm_colbox_range);
}

// ---- Editor merge ---------------------------------------------------------------------------

bool psm_server_t::add_static(const psm_static_t* s)
{
    const char* name = s->def_name;
    if (!name[0]) return false;
    // write_entity_text puts the name between double quotes on one line, so either character would
    // break the written script.
    if (std::strpbrk(name, "\"\r\n")) {
        error("the def_name of %s holds a double quote or a line break; it is left out of the level", s->name);
        return false;
    }
    i32 look = -1;
    // Reuses an existing definition, ignoring case, so many statics of one kind share a single
    // entry and its models.
    for (u32 i = 0; i < model_defs.count && look < 0; ++i)
        if (strcasecmp(model_defs.at<char>(0) + static_cast<size_t>(i) * psm_def_name_size, name) == 0)
            look = static_cast<i32>(i);
    if (look < 0) {
        auto* entry = static_cast<char*>(model_defs.append(psm_def_name_size));
        if (!entry) return false;
        strncpy_term(entry, name, psm_def_name_size);
        look = static_cast<i32>(model_defs.count - 1);
    }
    // Only the arrays grow here; records, cells and transforms are sized by load, so a new
    // instance takes part after the next load. The four pointers belong to different arrays, so a
    // later append does not move an earlier one.
    auto* l = static_cast<i32*>(inst_look.append(sizeof(i32)));
    auto* p = static_cast<vec3*>(inst_pos.append(sizeof(vec3)));
    auto* r = static_cast<vec3*>(inst_rot.append(sizeof(vec3)));
    auto* sc = static_cast<vec3*>(inst_scale.append(sizeof(vec3)));
    if (!l || !p || !r || !sc) {
        // Keep the four arrays of one length: drop whatever was appended.
        if (l) --inst_look.count;
        if (p) --inst_pos.count;
        if (r) --inst_rot.count;
        if (sc) --inst_scale.count;
        return false;
    }
    *l = look;
    *p = s->position;
    *r = s->model_rotation;
    *sc = s->model_scale;
    return true;
}

void psm_server_t::write_entity_text(void* context, edit_writer_fn writer) const
{
    // The three indents follow the nesting of the text: entity, its evalues block, and the values
    // within.
    const char* const s18 = "                  ";
    const char* const s24 = "                        ";
    const char* const s30 = "                              ";
    writer(context, "%sentity \"%s\" {\n", s18, "psm.server");
    writer(context, "%sevalues {\n", s24);
    // Order counts in what is written: inst_look holds positions in this list, and the n-th values
    // of the instance arrays belong together.
    for (u32 i = 0; i < model_defs.count; ++i)
        writer(context, "%s\"%s\" : \"%s\"\n", s30, "model_defs", model_defs.at<char>(0) + static_cast<size_t>(i) * psm_def_name_size);
    for (u32 i = 0; i < inst_look.count; ++i) writer(context, "%s\"%s\" : \"%d\"\n", s30, "inst_look", *inst_look.at<i32>(i));
    const char* const vectors[] = {"inst_pos", "inst_rot", "inst_scale"};
    char text[merge_value_size];
    for (const char* key : vectors) {
        // The vector arrays go through the entity's own text conversion by key, so one loop serves
        // all three.
        const i32 n = value_count(key);
        for (i32 i = 0; i < n; ++i) {
            if (get_value(key, text, sizeof text, i) < 0) continue;
            writer(context, "%s\"%s\" : \"%s\"\n", s30, key, text);
        }
    }
    writer(context, "%s}\n", s24);
    writer(context, "%s}\n", s18);
}
