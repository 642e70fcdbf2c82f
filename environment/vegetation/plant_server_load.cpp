// Loading of the plant server: the data file's kinds and instances, each kind's definition and
// models, the grid and the collision grid; and their release.
#include <strings.h>

#include <cmath>
#include <cstring>
#include <new>

#include "environment/scenery/model_variant.h"
#include "environment/scenery/shadow_decal.h"
#include "environment/vegetation/plant_cgrid.h"
#include "environment/vegetation/plant_server.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "world/world.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/psm_types.h"
#include "tolv/ui_window.h"
#include "tolv/vfs.h"

namespace {

constexpr u32 def_flags = 0xa00;              // resource flags of a definition file
constexpr u32 psx_flags = 16;                 // resource flags of a model file
constexpr u32 model_alloc_flags = 16;         // _psx_alloc_inst's flag word
constexpr i32 model_static_mode = -1;         // _psm_set_static's mode
// This is 4194304 cells, for example 2048 by 2048.
constexpr u32 max_cells = 1u << 22;           // a grid of more cells is refused (positions far apart)
constexpr f32 max_coordinate = 1e30f;         // positions beyond this are refused
constexpr i32 default_bboard_texels = 64;     // billboard material size when it cannot be read
constexpr u32 header_bytes = 8;               // N and D

// Puts the value together from single bytes, lowest first, so p needs no alignment and the host's
// byte order does not matter. The bytes 01 02 00 00 give 513.
u32 read_u32(const u8* p)
{
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

// Copies the bits with memcpy, which avoids reading a u32 through a float pointer.
f32 read_f32(const u8* p)
{
    const u32 bits = read_u32(p);
    f32 v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Takes 12 bytes. An instance record holds three of these: position at 0, rotation at 12 and scale
// at 24.
vec3 read_vec3(const u8* p)
{
    return vec3(read_f32(p), read_f32(p + 4), read_f32(p + 8));
}

// Also refuses a component that is not a number, because every comparison with it is false.
bool finite_vec3(const vec3& v, f32 limit)
{
    return std::fabs(v.x) < limit && std::fabs(v.y) < limit && std::fabs(v.z) < limit;
}

// Grows a sphere (centre c, radius r) to hold the sphere (p, q).
void grow_sphere(vec3* c, f32* r, const vec3& p, f32 q)
{
    const vec3 to = p - *c;
    const f32 d = to.length();
    // The first test finds (p, q) already inside; the second finds the old sphere inside (p, q)
    // and takes that one over. With d = 0 one of the two holds, so the division by d below is not
    // reached with zero.
    if (d + q <= *r) return;
    if (d + *r <= q) {
        *c = p;
        *r = q;
        return;
    }
    // The new sphere spans both far ends. With r = 2, q = 1 and d = 5 the radius becomes 4 and the
    // centre moves 2 towards p, so it reaches from -2 to 6 along the line.
    const f32 grown = (d + q + *r) * 0.5f;
    *c = *c + to * ((grown - *r) / d);
    *r = grown;
}

}  // namespace

// ---- Data file ------------------------------------------------------------------------------

// The file is checked whole before anything is loaded: every kind's path ends inside the file,
// every kind's records fit, the counts sum to N and there are at most 256 kinds.
bool plant_server_t::load_data(const u8* data, u32 size, const char* path)
{
    // The old plants go first, so a refused file leaves the server empty and not with its former
    // contents. This also resets the bounds that the instances widen below.
    unload();
    if (!data || size < header_bytes) {
        error("%s is too short for a plant data file (%u bytes)", path, size);
        return false;
    }
    const u32 n_total = read_u32(data);
    const u32 kinds = read_u32(data + 4);
    if (kinds > plant_max_kinds) {
        error("%s names %u plant kinds; at most %u are allowed", path, kinds, plant_max_kinds);
        return false;
    }
    u32 at = header_bytes;
    u64 sum = 0;
    for (u32 k = 0; k < kinds; ++k) {
        // The guard on at matters when the previous kind ended exactly at the end of the data,
        // where nothing is left to search.
        const void* end = at < size ? std::memchr(data + at, 0, size - at) : nullptr;
        if (!end) {
            error("%s: the path of plant kind %u does not end inside the file", path, k);
            return false;
        }
        // The terminator lies inside the data, so at is at most size and the subtraction in the
        // next test cannot wrap.
        at = static_cast<u32>(static_cast<const u8*>(end) - data) + 1;
        if (size - at < 4) {
            error("%s: plant kind %u has no instance count", path, k);
            return false;
        }
        const u32 n = read_u32(data + at);
        at += 4;
        // Dividing the bytes left avoids a product that could overflow 32 bits for a large n. With
        // 100 bytes left and 36 to a record, n may be 2 at most. After this test n *
        // plant_record_size is known to fit.
        if (n > (size - at) / plant_record_size) {
            error("%s: plant kind %u has %u instances, more than the file holds", path, k, n);
            return false;
        }
        sum += n;
        if (sum > n_total) {
            error("%s: plant kind %u brings the instances past the %u the file names", path, k, n_total);
            return false;
        }
        for (u32 i = 0; i < n; ++i) {
            const u8* r = data + at + static_cast<size_t>(i) * plant_record_size;
            if (!finite_vec3(read_vec3(r), max_coordinate) || !finite_vec3(read_vec3(r + 12), max_coordinate) ||
                !finite_vec3(read_vec3(r + 24), max_coordinate)) {
                error("%s: instance %u of plant kind %u lies outside the world", path, i, k);
                return false;
            }
        }
        at += n * plant_record_size;
    }
    // Too many instances were caught in the loop, so what remains here is a file that holds fewer
    // than it names.
    if (sum != n_total) {
        error("%s: the plant kinds hold %llu instances, the file names %u", path, static_cast<unsigned long long>(sum),
              n_total);
        return false;
    }
    if (!read_grid_size()) return false;

    const size_t def_bytes = sizeof(plant_def_t) * kinds;
    const size_t inst_bytes = sizeof(plant_inst_t) * n_total;
    defs = kinds ? static_cast<plant_def_t*>(host->mem_sys_alloc(def_bytes)) : nullptr;
    insts = n_total ? static_cast<plant_inst_t*>(host->mem_sys_alloc(inst_bytes)) : nullptr;
    // A file without kinds or plants leaves null pointers, and that is no failure. On a real
    // failure def_count and inst_total are still 0, so unload frees the memory without reading the
    // unconstructed elements.
    if ((kinds && !defs) || (n_total && !insts)) {
        error("cannot allocate def memory [%d bytes]", static_cast<i32>(def_bytes + inst_bytes));
        unload();
        return false;
    }
    // A zero would be a valid set or bone index, so -1 marks none. One copy is the default, which
    // gives the plants of a kind that fails to load copy 0.
    for (u32 k = 0; k < kinds; ++k) {
        new (&defs[k]) plant_def_t();   // value-initialised: every field zero
        defs[k].decal_set = -1;
        defs[k].wind_bone = -1;
        defs[k].inst_count = 1;
    }
    def_count = kinds;
    inst_total = n_total;
    // The second walk repeats the steps of the first without checks, since the first has proved
    // that every path, count and record lies inside the data. Both must advance at in the same
    // way.
    at = header_bytes;
    u32 next = 0;
    for (u32 k = 0; k < kinds; ++k) {
        const char* kind_path = reinterpret_cast<const char*>(data + at);
        at += static_cast<u32>(std::strlen(kind_path)) + 1;
        (void)load_def(k, kind_path);   // a kind that cannot load stays empty; its plants stay
        const u32 n = read_u32(data + at);
        at += 4;
        const plant_def_t& d = defs[k];
        for (u32 i = 0; i < n; ++i, at += plant_record_size) {
            plant_inst_t& inst = insts[next++];
            new (&inst) plant_inst_t();
            // A u8 is wide enough, because kinds are limited to 256 and the highest index is 255.
            inst.def = static_cast<u8>(k);
            // Picks one of the kind's copies at random. With 4 copies a random value of 0.5 gives
            // 1.5, which rounds to copy 2; the next line holds the result to the last copy.
            inst.copy = static_cast<i32>(std::lround(host->sys_rand() * static_cast<f32>(d.inst_count - 1)));
            if (inst.copy >= static_cast<i32>(d.inst_count)) inst.copy = static_cast<i32>(d.inst_count) - 1;
            inst.position = read_vec3(data + at);
            inst.rotation = read_vec3(data + at + 12);
            inst.scale = read_vec3(data + at + 24);
            // The bounds cover the positions and not the plants' sizes; build_grid derives the
            // number of cells from them.
            bounds_min = vec3::min(bounds_min, inst.position);
            bounds_max = vec3::max(bounds_max, inst.position);
        }
    }
    // build_grid replaces insts with the sorted array, so prepare_draw comes after it and works on
    // the final instances. Either failure unloads everything, including the definitions.
    if (!build_grid() || !prepare_draw()) {
        unload();
        return false;
    }
    loaded = true;
    return true;
}

// A missing file, pool or object ends as grid size 0, which is refused like a negative one,
// because build_grid divides by it.
bool plant_server_t::read_grid_size()
{
    grid_size = 0;
    vfs_stat_t info{};
    if (host->vfs_stat(plant_server_def_path, &info) == 0 && (info.mode & vfs_mode_file) && info.size > 0) {
        res_lock_t file(plant_server_def_path, def_flags);
        const auto* pool = file.get<def_pool_t>();
        const def_obj_t* object = pool ? pool->find("plant_server") : nullptr;
        grid_size = object ? object->get_int("grid_size", 0) : 0;
    }
    if (grid_size <= 0) {
        error("no usable grid_size in %s (%d); the plants are not loaded", plant_server_def_path, grid_size);
        grid_size = 0;
        return false;
    }
    return true;
}

// ---- One kind -------------------------------------------------------------------------------

bool plant_server_t::load_def(u32 k, const char* path)
{
    plant_def_t& d = defs[k];
    // The path is stored before anything can fail, so report_null can name a kind whose definition
    // did not load.
    strncpy_term(d.path, path, plant_path_size);
    vfs_stat_t info{};
    if (!path[0] || host->vfs_stat(path, &info) != 0 || !(info.mode & vfs_mode_file)) {
        error("error loading def %s", path);
        return false;
    }
    res_lock_t file(path, def_flags);
    const auto* pool = file.get<def_pool_t>();
    if (!pool) {
        error("error loading def %s", path);
        return false;
    }
    const def_obj_t* object = pool->get(0);
    if (!object) {
        error("invalid def %s", path);
        return false;
    }
    const char* type = object->get_dvalue("type", "");
    d.flags = strcasecmp(type, "tree") == 0 ? plant_kind_tree : strcasecmp(type, "plant") == 0 ? plant_kind_plant
                                                                                               : plant_kind_other;
    // Below one copy the copies would be a negative count, above four they have no slots.
    const i32 copies = object->get_int("inst_count", 1);
    d.inst_count = copies < 1 ? 1u : copies > static_cast<i32>(plant_max_copies) ? plant_max_copies : static_cast<u32>(copies);
    const char* psx_path = object->get_dvalue("psx", "");
    // This reference is held until both levels and the extra copies have been allocated from it,
    // then dropped below.
    c_item_t* psx = psx_path[0] ? host->mm_map(psx_path, psx_flags) : nullptr;
    const char* wind = object->get_dvalue("wind_bone", "");
    for (i32 level = 0; level < 2; ++level) {
        const char* variant = object->get_value("lod", level);
        const u32 slot = level == 0 ? plant_slot_lod0 : plant_slot_lod1;
        c_item_t* model = nullptr;
        if (variant) {
            const i32 index = model_variant_index(psx, variant);
            model = index >= 0 ? host->_psx_alloc_inst(psx, index, model_alloc_flags) : nullptr;
            // A model without info is freed at once, so the code below can use the psm_t of a kept
            // model without a test.
            if (model && !host->psm_get_info(model)) {
                host->psm_free(model);
                model = nullptr;
            }
        }
        // A missing LOD 0 is an error, whereas LOD 1 may be left out and is reported just when the
        // definition names one. The distance is kept even without a model, and level_of still
        // reads the one of level 1.
        if (!model) {
            if (variant || level == 0)
                error("cannot load psx %s variant '%s' lod %d", psx_path, variant ? variant : "(null)", level);
            const f32 dist = object->get_real("lod_dist", 0.0f, level);
            d.lod_dist2[level] = static_cast<i32>(std::lround(static_cast<f64>(dist) * dist));
            continue;
        }
        d.model[slot] = model;
        psm_t* psm = host->psm_get_info(model);
        if (level == 1) {
            const f32 dist = object->get_real("lod_dist", 0.0f, 1);
            // Distances are squared once here, to be compared with the squared distances of
            // collect: 1500 becomes 2250000.
            d.lod_dist2[1] = static_cast<i32>(std::lround(static_cast<f64>(dist) * dist));
        } else {
            const i32 index = model_variant_index(psx, variant);
            // Copy 0 is the LOD 0 model itself, so the extra slots start at copy 1. A copy that
            // fails leaves its slot null and does not lower inst_count, so a reader of the slots
            // must allow for null.
            for (u32 c = 1; c < d.inst_count; ++c) {
                c_item_t* copy = host->_psx_alloc_inst(psx, index, model_alloc_flags);
                if (!copy || !host->psm_get_info(copy)) {
                    if (copy) host->psm_free(copy);
                    error("cannot load psx %s variant %s", psx_path, variant);
                    continue;
                }
                d.model[plant_slot_copy1 + c - 1] = copy;
            }
            // The box starts inside out, so the first part's sphere sets both corners.
            vec3 lo(3.37e38f, 3.37e38f, 3.37e38f);
            vec3 hi(-3.37e38f, -3.37e38f, -3.37e38f);
            for (u32 p = 0; p < psm->part_count; ++p) {
                const psm_part_t& part = psm->parts[p];
                const vec3 c(part.bsphere.x, part.bsphere.y, part.bsphere.z);
                const vec3 r(part.bsphere.w, part.bsphere.w, part.bsphere.w);
                lo = vec3::min(lo, c - r);
                hi = vec3::max(hi, c + r);
                // The box above has already taken the part in, so parts that do not collide, or
                // that come after the table is full, still count towards half_extents.
                if (!(part.flags & psm_part_collide) || d.col_count >= plant_max_col_parts) continue;
                if (part.material < 0 || static_cast<u32>(part.material) >= psm->material_count) {
                    error("%s : collision part %d has unassigned material", d.path, static_cast<i32>(p));
                    continue;
                }
                d.col_parts[d.col_count++] = plant_col_part_t{p, part.matter};
                d.col_vertices += part.vertex_count;
                // Counts whole triangles: 32 indices count as 30.
                d.col_indices += part.index_count - part.index_count % 3;
            }
            // The extents are measured from the model's origin and not from the middle of the box.
            // With lo.x = -10 and hi.x = 30 the half extent is 30, so a box around the origin
            // holds all the parts.
            if (psm->part_count > 0)
                d.half_extents = vec3(std::max(std::fabs(lo.x), std::fabs(hi.x)), std::max(std::fabs(lo.y), std::fabs(hi.y)),
                                      std::max(std::fabs(lo.z), std::fabs(hi.z)));
            if (wind[0]) {
                // The bone is looked up in LOD 0, and the result also decides below whether LOD 1
                // is made static. If it is not found, the negative index makes the kind count as
                // one that does not sway.
                d.wind_bone = host->psm_bone_find_global(psm, wind);
                if (d.wind_bone < 0) {
                    error("%s : missing wind_bone '%s'", d.path, wind);
                    if (d.inst_count > 1) error("%s : %d instances without wind_bone", d.path, static_cast<i32>(d.inst_count));
                }
            }
            d.lod_dist2[0] = 0;
        }
        // A kind that does not sway keeps its models still: the host may then skip their bones.
        if (d.wind_bone < 0) {
            host->_psm_set_static(psm, model_static_mode);
            for (u32 c = 1; level == 0 && c < d.inst_count; ++c)
                if (psm_t* copy = d.model[plant_slot_copy1 + c - 1] ? host->psm_get_info(d.model[plant_slot_copy1 + c - 1])
                                                                    : nullptr)
                    host->_psm_set_static(copy, model_static_mode);
        }
    }
    if (psx) host->ci_dec_refs(psx);

    const char* bboard = object->get_dvalue("billboard", "");
    if (bboard[0]) {
        // The definition holds this reference until release_defs drops it.
        d.billboard = host->mm_precache(bboard);
        const f32 dist = object->get_real("billboard_dist", 0.0f);
        d.billboard_dist2 = static_cast<i32>(std::lround(static_cast<f64>(dist) * dist));
        const f32 s = object->get_real("billboard_scale", 1.0f);
        i32 w = default_bboard_texels, h = default_bboard_texels;
        if (!ui_material_size(bboard, &w, &h) || w <= 0 || h <= 0) w = h = default_bboard_texels;
        // One texel is one world unit before the scale. The quad stands on the plant's origin and
        // is centred in x: 64 by 64 texels at scale 1 reach from -32 to 32 and from 0 to 64.
        // draw_billboard later turns and scales these corners.
        const f32 half = static_cast<f32>(w) * s * 0.5f;
        const f32 height = static_cast<f32>(h) * s;
        d.billboard_corners[0] = vec3(-half, 0.0f, 0.0f);
        d.billboard_corners[1] = vec3(-half, height, 0.0f);
        d.billboard_corners[2] = vec3(half, height, 0.0f);
        d.billboard_corners[3] = vec3(half, 0.0f, 0.0f);
    }
    const char* decal = object->get_dvalue("decal", "");
    d.decal_set = decal[0] ? add_decal_set(decal) : -1;
    d.decal_centered = object->get_bool("decal_centered", false) ? 1 : 0;
    // The footprint: the box of the visible parts' vertices of LOD 0.
    if (psm_t* psm = d.model[plant_slot_lod0] ? host->psm_get_info(d.model[plant_slot_lod0]) : nullptr) {
        vec3 lo(3.37e38f, 3.37e38f, 3.37e38f);
        vec3 hi(-3.37e38f, -3.37e38f, -3.37e38f);
        bool any = false;
        for (u32 p = 0; p < psm->part_count; ++p) {
            if (!psm->part_visible || !psm->part_visible[p]) continue;
            const psm_part_t& part = psm->parts[p];
            for (u32 v = 0; v < part.vertex_count; ++v) {
                lo = vec3::min(lo, part.corners[v]);
                hi = vec3::max(hi, part.corners[v]);
                any = true;
            }
        }
        // Without a visible vertex the box is still inside out, so the footprint stays 0 and
        // prepare_draw reserves no shadow node for the kind's plants.
        if (any) {
            d.decal_width = static_cast<i32>(std::lround(hi.x - lo.x));
            // A centred decal takes its depth from the model's z extent, any other from its
            // height. A model 40 wide, 30 deep and 200 high gives 40 by 30 when centred and 40 by
            // 200 when not.
            d.decal_depth = static_cast<i32>(std::lround(d.decal_centered ? hi.z - lo.z : hi.y - lo.y));
        }
    }
    return true;
}

// Kinds that name the same material share one set. The result is an index and not a pointer,
// because growing moves the array; -1 on failure leaves the kind without shadows.
i32 plant_server_t::add_decal_set(const char* material)
{
    for (u32 i = 0; i < decal_set_count; ++i)
        if (std::strcmp(decal_sets[i].name, material) == 0) return static_cast<i32>(i);
    if (decal_set_count == decal_set_capacity) {
        const u32 grown = decal_set_capacity + plant_decal_set_grow;
        auto* sets = static_cast<plant_decal_set_t*>(host->mem_sys_alloc(sizeof(plant_decal_set_t) * grown));
        if (!sets) {
            error("cannot allocate %u decal sets", grown);
            return -1;
        }
        if (decal_sets) {
            std::memcpy(sets, decal_sets, sizeof(plant_decal_set_t) * decal_set_count);
            host->mem_sys_free(decal_sets);
        }
        decal_sets = sets;
        decal_set_capacity = grown;
    }
    // The set starts with no nodes and no capacity; build_grid counts the plants and allocates the
    // array once all kinds are known.
    plant_decal_set_t& set = decal_sets[decal_set_count];
    set = plant_decal_set_t{};
    strncpy_term(set.name, material, plant_path_size);
    set.material = host->mm_precache(material);
    return static_cast<i32>(decal_set_count++);
}

// ---- Grid -----------------------------------------------------------------------------------

bool plant_server_t::build_grid()
{
    if (inst_total == 0) return true;   // no bounds, so no cells and no collision grid
    // Worked out in f64 and checked before the casts below, because a span between far positions
    // may not fit a u32.
    const f64 span_x = (static_cast<f64>(bounds_max.x) - bounds_min.x) / grid_size;
    const f64 span_z = (static_cast<f64>(bounds_max.z) - bounds_min.z) / grid_size;
    if (span_x + 1.0 >= max_cells || span_z + 1.0 >= max_cells || (span_x + 1.0) * (span_z + 1.0) > max_cells) {
        error("a grid of %g x %g cells of %d is too large", span_x + 1.0, span_z + 1.0, grid_size);
        return false;
    }
    // The extra cell takes the plants on the far bound. With a grid size of 1000 and x from 0 to
    // 2000 the span is exactly 2, which gives 3 columns.
    cells_x = static_cast<u32>(span_x) + 1;
    cells_z = static_cast<u32>(span_z) + 1;
    cell_count = cells_x * cells_z;
    const size_t cells_bytes = sizeof(plant_cell_t) * cell_count;
    // The cells and the draw list share one allocation, so unload frees cells and merely clears
    // draw_list.
    const size_t total = cells_bytes + sizeof(plant_draw_entry_t) * plant_draw_list_size;
    auto* block = static_cast<u8*>(host->mem_sys_alloc(total));
    auto* sorted = static_cast<plant_inst_t*>(host->mem_sys_alloc(sizeof(plant_inst_t) * inst_total));
    xforms = static_cast<mat4*>(host->mem_sys_alloc(sizeof(mat4) * inst_total));
    visited[0] = static_cast<u32*>(host->mem_sys_alloc(sizeof(u32) * cell_count * 2));
    // block and sorted are still local and must be freed here. xforms and visited[0] are members
    // already, and the unload that load_data runs after a failure frees them.
    if (!block || !sorted || !xforms || !visited[0]) {
        error("cannot allocate the grid of %u cells and %u plants", cell_count, inst_total);
        if (block) host->mem_sys_free(block);
        if (sorted) host->mem_sys_free(sorted);
        return false;
    }
    visited[1] = visited[0] + cell_count;
    // The counting below relies on every cell starting with a count of 0.
    std::memset(block, 0, total);
    cells = reinterpret_cast<plant_cell_t*>(block);
    draw_list = reinterpret_cast<plant_draw_entry_t*>(block + cells_bytes);
    block_size = static_cast<u32>(total);
    message("plant server memory usage : %d bytes", static_cast<i32>(block_size));
    lodswitch = console_lodswitch(lodswitch);
    // A counting sort by cell keeps the file's order within a cell, which is already by kind:
    // the result is sorted by cell, then kind, stably.
    for (u32 i = 0; i < inst_total; ++i) {
        plant_inst_t& inst = insts[i];
        inst.cell = static_cast<i32>(row_of(inst.position.z) * cells_x + column_of(inst.position.x));
        ++cells[inst.cell].count;
    }
    u32 start = 0;
    // Turns the counts into start positions: counts of 2, 0 and 3 start at 0, 2 and 2. The count
    // then goes back to 0 and serves as the write position of the next loop, which brings it up to
    // its old value.
    for (u32 c = 0; c < cell_count; ++c) {
        cells[c].first = sorted + start;
        start += cells[c].count;
        cells[c].count = 0;
    }
    for (u32 i = 0; i < inst_total; ++i) {
        plant_cell_t& c = cells[insts[i].cell];
        c.first[c.count++] = insts[i];
    }
    // From here the cells point into insts, so the array must not be moved or reordered while the
    // grid exists.
    host->mem_sys_free(insts);
    insts = sorted;
    for (u32 c = 0; c < cell_count; ++c) {
        plant_cell_t& cell = cells[c];
        if (cell.count == 0) cell.first = nullptr;
        for (u32 k = 0; k < cell.count; ++k) {
            const plant_inst_t& inst = cell.first[k];
            // The first plant sets the cell's sphere and the others widen it. collect relies on it
            // holding every plant of the cell when it skips the cell as outside.
            const f32 r = instance_radius(inst);
            if (k == 0) {
                cell.centre = inst.position;
                cell.radius = r;
            } else {
                grow_sphere(&cell.centre, &cell.radius, inst.position, r);
            }
        }
    }
    // Every kind's decal set holds a node for each of its plants, so a node always has room.
    for (u32 i = 0; i < inst_total; ++i)
        if (defs[insts[i].def].decal_set >= 0) ++decal_sets[defs[insts[i].def].decal_set].node_capacity;
    for (u32 s = 0; s < decal_set_count; ++s) {
        plant_decal_set_t& set = decal_sets[s];
        if (set.node_capacity == 0) continue;
        set.nodes = static_cast<shadow_decal_t**>(host->mem_sys_alloc(sizeof(shadow_decal_t*) * set.node_capacity));
        if (!set.nodes) {
            error("cannot allocate %u shadow decal nodes", set.node_capacity);
            // With the capacity at 0 the set matches its missing array; load_data then unloads the
            // rest.
            set.node_capacity = 0;
            return false;
        }
    }
    return true;
}

bool plant_server_t::make_cgrid()
{
    // Without plants there is nothing to collide with, and that counts as success.
    if (inst_total == 0) return true;
    position = vec3(0.0f, 0.0f, 0.0f);
    cgrid = new plant_cgrid_t(this);
    if (!cgrid) {
        error("cannot allocate the collision grid");
        return false;
    }
    // The grid is level geometry that the server owns: it carries the server's item, and no
    // owner entity, so that every trace filter takes it as solid.
    cgrid->owner_item = item;
    geom = cgrid;
    // A missing world or physics is no failure: the grid is made but not inserted. If the
    // insertion fails, cgrid stays set and unload releases it.
    if (game_world_t* world = game_world_of(proc); world && world->physics()) {
        if (!phys_geom_insert(world->physics(), cgrid)) return false;
    }
    return true;
}

// ---- Release --------------------------------------------------------------------------------

void plant_server_t::release_defs()
{
    // The slots include the extra copies, so one loop frees every model of a kind. Kinds that
    // failed to load hold null pointers and pass through.
    for (u32 i = 0; defs && i < def_count; ++i) {
        for (c_item_t*& m : defs[i].model)
            if (m) {
                host->psm_free(m);
                m = nullptr;
            }
        if (defs[i].billboard) host->ci_dec_refs(defs[i].billboard);
        defs[i].billboard = nullptr;
    }
    if (defs) host->mem_sys_free(defs);
    defs = nullptr;
    def_count = 0;
}

// Works from any stage of loading, since each step tests its pointer or runs over a count, and a
// second call finds nothing left. load_data relies on this at its start and after a failure.
void plant_server_t::unload()
{
    // The collision grid leaves the physics world and is released first, while the plants it was
    // made for still exist.
    if (cgrid) {
        if (game_world_t* world = game_world_of(proc); world && world->physics()) (void)phys_geom_remove(world->physics(), cgrid);
        (void)cgrid->release(1);
        cgrid = nullptr;
        geom = nullptr;
    }
    // This has to come before the loop below: it clears the decals that belong to the pool, so the
    // loop deletes just those that do not. In the other order a pool's node would be deleted as if
    // it were a separate object.
    release_draw();
    for (u32 i = 0; insts && i < inst_total; ++i) {
        host_delete(insts[i].decal);
        insts[i].decal = nullptr;
    }
    for (u32 s = 0; s < decal_set_count; ++s) {
        if (decal_sets[s].nodes) host->mem_sys_free(decal_sets[s].nodes);
        if (decal_sets[s].material) host->ci_dec_refs(decal_sets[s].material);
    }
    if (decal_sets) host->mem_sys_free(decal_sets);
    decal_sets = nullptr;
    decal_set_count = decal_set_capacity = 0;
    release_defs();
    if (insts) host->mem_sys_free(insts);
    if (cells) host->mem_sys_free(cells);
    if (xforms) host->mem_sys_free(xforms);
    if (visited[0]) host->mem_sys_free(visited[0]);
    insts = nullptr;
    cells = nullptr;
    draw_list = nullptr;
    xforms = nullptr;
    // visited[1] points into the second half of the same allocation, so it is cleared and not
    // freed.
    visited[0] = visited[1] = nullptr;
    visited_count[0] = visited_count[1] = 0;
    draw_count = 0;
    inst_total = 0;
    block_size = 0;
    cell_count = cells_x = cells_z = 0;
    // The bounds are left inside out, so the first position of the next load sets both corners.
    bounds_min = vec3(3.37e38f, 3.37e38f, 3.37e38f);
    bounds_max = vec3(-3.37e38f, -3.37e38f, -3.37e38f);
    loaded = false;
}
