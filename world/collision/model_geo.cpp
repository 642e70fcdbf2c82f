/*
 * Builds one collision mesh from the visible parts of a model instance, then answers segment
 * queries in two steps: the base mesh finds a candidate triangle, and the host's per-part test
 * decides whether and where the model itself is hit. create copies scaled corners, indices and
 * matters into a single block while the instance is locked, and the geom it returns owns that
 * block and a counted reference to the instance. set_transform supplies the frame the exact test
 * works in. The last answer is kept in mutable members, so even a const query writes to the geom.
 */
#include "world/collision/model_geo.h"

#include <cmath>
#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"

namespace {

constexpr float cache_near = 0.1f;     // squared distance under which a segment repeats the last one

}  // namespace

model_geo_t::model_geo_t(c_item_t* instance_item, void* data_block, u32 part_count)
    : cd_geo_mesh_t(part_count > 0 ? part_count : 1), instance(instance_item), block(data_block)
{
    // The huge start makes the first squared distance far exceed cache_near, so no query matches
    // the cache before an answer has been stored.
    last_start = {cd_empty_min, cd_empty_min, cd_empty_min};
    last_delta = {0, 0, 0};
    if (instance) host->ci_inc_refs(instance);
}

model_geo_t::~model_geo_t()
{
    item_ref_reset(&instance);
    if (block) host->mem_sys_free(block);
}

model_geo_t* model_geo_t::create(c_item_t* model_item, c_item_t* instance_item, const vec3* scale, bool own_copy,
                                 bool* failed)
{
    if (failed) *failed = false;
    const char* model_name = host->ci_get_name(model_item ? model_item : instance_item);
    if (!ci_acquire(instance_item)) {
        host->error("[model_geo_t::create] cannot read the model instance of '%s'", model_name);
        if (failed) *failed = true;
        return nullptr;
    }
    const psm_t* psm = host->psm_get_info(instance_item);
    u32 parts = 0, corners = 0, indices = 0;
    for (u32 p = 0; psm && p < psm->part_count; ++p) {
        // The copy loop below must skip exactly the same parts, since these totals size the block
        // that its cursors walk through.
        if (!psm->part_visible[p]) continue;
        ++parts;
        corners += psm->parts[p].vertex_count;
        indices += psm->parts[p].index_count;
    }
    // Null without failed being set tells the caller that the model has nothing to collide with,
    // as opposed to an error.
    if (parts == 0) {
        cache_item_unlock(instance_item);
        return nullptr;
    }
    // Corners come first, then 16-bit indices, then one matter byte per part, so falling alignment
    // needs no padding: 100 corners, 300 indices and 2 parts take 1200 + 600 + 2 = 1802 bytes.
    const size_t bytes = 12u * corners + 2u * indices + parts;
    void* block = host->mem_sys_alloc(bytes);
    if (!block) {
        host->error("[model_geo_t::create] cannot allocate enough memory(%u bytes) for '%s' collision data",
                    static_cast<unsigned>(bytes), model_name);
        cache_item_unlock(instance_item);
        if (failed) *failed = true;
        return nullptr;
    }
    mat4 sm = mat4::identity();
    sm.m[0][0] = scale ? scale->x : 1.0f;
    sm.m[1][1] = scale ? scale->y : 1.0f;
    sm.m[2][2] = scale ? scale->z : 1.0f;
    // Once constructed, the geom owns the block, so the later failures release only the geom.
    auto* geom = new model_geo_t(instance_item, block, parts);
    if (!geom) {
        host->error("[model_geo_t::create] cannot allocate the collision geom of '%s'", model_name);
        host->mem_sys_free(block);
        cache_item_unlock(instance_item);
        if (failed) *failed = true;
        return nullptr;
    }
    geom->build_begin(own_copy);
    auto* c = static_cast<vec3*>(block);
    auto* idx = reinterpret_cast<u16*>(c + corners);
    auto* matter = reinterpret_cast<u8*>(idx + indices);
    bool ok = true;
    for (u32 p = 0; p < psm->part_count && ok; ++p) {
        if (!psm->part_visible[p]) continue;
        const psm_part_t& part = psm->parts[p];
        _mult_point_matrix_fast(&sm, part.corners, sizeof(vec3), c, sizeof(vec3), part.vertex_count);
        std::memcpy(idx, part.indices, 2u * part.index_count);
        if (part.material < 0) {
            host->warning("[model_geo_t::create] '%s' part %u material not assigned or invalid", model_name, p);
            *matter = 0;
        } else {
            *matter = static_cast<u8>(part.matter);
        }
        ok = geom->add_mesh(c, part.vertex_count, idx, part.index_count, matter, 1, nullptr, 0);
        c += part.vertex_count;
        idx += part.index_count;
        ++matter;
    }
    // What the mesh needs from the instance now sits in the block, so the lock ends here, before
    // the tree is built and on failure too.
    cache_item_unlock(instance_item);
    if (!ok) {
        // The mesh has said what it lacked; this names the model it was for.
        host->error("[model_geo_t::create] cannot build the collision mesh of '%s'", model_name);
        geom->release(1);
        if (failed) *failed = true;
        return nullptr;
    }
    geom->build_tree(50.0f, 8);
    // Fewer than three indices make no triangle, so a missing tree counts as an error only from
    // three up.
    if (!geom->root && indices >= 3) {
        // The tree's builder has said what it lacked; without a tree the geom meets nothing.
        host->error("[model_geo_t::create] cannot build the collision tree of '%s'", model_name);
        geom->release(1);
        if (failed) *failed = true;
        return nullptr;
    }
    return geom;
}

void model_geo_t::set_transform(const vec3* scale, const quat_t* q)
{
    model_xf.identity();
    if (q) model_xf.qrotate(*q);
    if (scale) (void)model_xf.scale(*scale);
}

// A hit of the collision mesh is confirmed against the instance's parts in the model frame; the
// answer for a segment is kept, so the other triangles the same segment crosses cost no host call.
i32 model_geo_t::collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32 spare) const
{
    // The collision triangle is tested before the cache is asked: the cached answer belongs to
    // the segment, and only a triangle the segment crosses may report it under its feature.
    float mesh_t = 0.0f;
    if (cd_geo_mesh_t::collide_segment(start, delta, feature, &mesh_t, spare) == cd_seg_miss) return cd_seg_miss;
    // Start and delta must each lie within about 0.32 units (0.1 squared) of the stored segment. A
    // match does not refresh the stored segment, so slow drift still ends in a new exact test.
    if (vec3_dist_sq(*start, last_start) < cache_near && vec3_dist_sq(*delta, last_delta) < cache_near) {
        if (last_t < 0.0f) return cd_seg_miss;
        *t = last_t;
        return cd_seg_hit;
    }
    last_start = *start;
    last_delta = *delta;
    const vec3 end_local = {start->x + delta->x, start->y + delta->y, start->z + delta->z};
    const vec3 s = model_xf.inverse_point(*start);
    const vec3 e = model_xf.inverse_point(end_local);
    bool hit = false;
    float best = 0.0f;
    vec3 nearest;
    const i32 parts = host->psm_get_num_parts_item(instance);
    const psm_t* psm = host->psm_get_info(instance);
    for (i32 p = 0; p < parts && psm; ++p) {
        if (!host->psm_part_get_visible(psm, static_cast<u32>(p))) continue;
        vec3 point;
        if (!host->_psm_part_collide(instance, &s, &e, static_cast<u32>(p), &point, 0)) continue;
        const float d = vec3_dist_sq(s, point);
        if (!hit || d < best) {
            hit = true;
            best = d;
            nearest = point;
        }
    }
    if (!hit) {
        last_t = cd_empty_max;
        return cd_seg_miss;
    }
    const float length = std::sqrt(vec3_dist_sq(s, e));
    // Distance to the nearest point over the segment's length, both in the model frame: 50 along a
    // segment of 200 gives 0.25. The fraction holds in the geom frame too, because rotation and
    // scale keep ratios along a line.
    last_t = length > 0.0f ? std::sqrt(best) / length : 0.0f;
    *t = last_t;
    return cd_seg_hit;
}
