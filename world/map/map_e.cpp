/*
 * Answers collision queries about single map triangles, named by feature ids. The high 16 bits of
 * an id are a mesh reference and the low 16 bits the position of the triangle's first index.
 * Queries go through triangle, which gets the mesh from mesh_of, loading its chunk if necessary,
 * or from a hint. Corners are handed out as pointers into the chunk's positions, so they must not
 * be kept past an unload or move of that chunk.
 */
#include "world/map/map_e.h"

#include "world/collision/cd_overlap.h"
#include "world/map/gdt_chunk.h"
#include "world/map/map_chunks.h"

map_e::map_e(map_chunks_t* chunk_store, const char* folder) : chunks(chunk_store) { (void)load_index(folder); }

const gdt_mesh_t* map_e::mesh_of(u32 ref) const
{
    if (!chunks || ref >= chunks->index.ref_count) return nullptr;
    const map_mesh_ref_t r = chunks->index.refs[ref];
    // May load the chunk, and renews its last_use, which postpones the purge.
    const gdt_chunk_t* data = chunks->acquire(r.chunk);
    if (!data) {
        // Once per chunk: a failed chunk is never retried, and a line per primitive request
        // would push the lines that name the damaged file out of the message history.
        map_chunk_t& failed = chunks->chunks[r.chunk];
        if (!failed.no_data_reported) log_error("unable to get data for chunk %u", r.chunk);
        failed.no_data_reported = 1;
        return nullptr;
    }
    // The chunk stays loaded: chunks are only unloaded by the map's frame, never during a query.
    chunks->release(r.chunk);
    // The mesh number comes from mesh.dat and the count from the chunk file, so one has to be
    // checked against the other.
    return r.mesh < data->count ? data->meshes[r.mesh] : nullptr;
}

// Feature 0x00030006 means reference 3 and indices 6, 7 and 8, its third triangle. On false,
// corners and matter are left unset.
bool map_e::triangle(u32 feature, const vec3* corners[3], u32* matter, cd_prim_hint_t* hint) const
{
    const u32 ref = feature >> 16;
    const gdt_mesh_t* mesh = nullptr;
    // A matching hint skips the lookup altogether, so it may be used only as long as the mesh
    // stays where it was.
    if (hint && hint->key == ref) {
        mesh = static_cast<const gdt_mesh_t*>(hint->data);
    } else {
        mesh = mesh_of(ref);
        // Only a mesh found is noted: a chunk that fails is asked again, as without a hint.
        if (hint && mesh) *hint = cd_prim_hint_t{ref, mesh};
    }
    const u32 t = feature & 0xFFFFu;
    // With 9 indices, t = 6 passes because 8 < 9, and t = 7 is refused. The indices need no test
    // here; gdt_chunk_measure has checked them against the vertex count.
    if (!mesh || t + 2 >= mesh->index_count) return false;
    for (u32 k = 0; k < 3; ++k) corners[k] = &mesh->positions[mesh->indices[t + k]];
    *matter = mesh->matter;
    return true;
}

cd_prim_t* map_e::fill(cd_prim_t* rec, const vec3* const c[3], u32 matter)
{
    if (rec->parts & cd_part_corners) {
        for (int k = 0; k < 3; ++k) rec->corners[k] = c[k];
        rec->corner_count = 3;
    }
    // The last two corners are swapped, which turns the plane's normal round compared with the
    // stored corner order.
    if (rec->parts & cd_part_plane) (void)points_compute_equation(*c[0], *c[2], *c[1], &rec->plane, 0.0f);
    rec->set_matter(true, matter);
    if (rec->parts & cd_part_user) rec->user = 0xFFFFFFFFu;
    if (rec->parts & cd_part_bounds) {
        rec->bounds.set_empty();
        for (int k = 0; k < 3; ++k) rec->bounds.extend(*c[k]);
    }
    return rec;
}

cd_prim_t* map_e::get_primitive(cd_prim_t* rec, bool via_parent) const
{
    // Passing false makes the parent answer itself instead of handing the request further up.
    if (via_parent && parent) return parent->get_primitive(rec, false);
    const vec3* c[3];
    u32 matter = 0;
    rec->kind = cd_prim_triangle;
    if (!triangle(rec->feature, c, &matter)) {
        rec->parts = 0;
        rec->corner_count = 0;
        return nullptr;
    }
    return fill(rec, c, matter);
}

cd_prim_t* map_e::get_primitive_in_box(cd_prim_t* rec, const cd_bvnode_t& box, cd_prim_hint_t* hint) const
{
    if (parent) return cd_geo_t::get_primitive_in_box(rec, box, hint);
    const vec3* c[3];
    u32 matter = 0;
    rec->kind = cd_prim_triangle;
    if (!triangle(rec->feature, c, &matter, hint)) {
        rec->parts = 0;
        rec->corner_count = 0;
        return nullptr;
    }
    // A triangle outside the box also returns null but leaves parts as requested, unlike missing
    // data, which clears them.
    if (!box.overlaps_triangle(*c[0], *c[1], *c[2])) return nullptr;
    return fill(rec, c, matter);
}

i32 map_e::collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32) const
{
    const vec3* c[3];
    u32 matter = 0;
    // A triangle whose data cannot be had counts as a miss, so the trace passes through it.
    if (!triangle(feature, c, &matter)) return cd_seg_miss;
    return seg_triangle_test(c[0], c[1], c[2], start, delta, t) ? cd_seg_hit : cd_seg_miss;
}

bool map_e::triangle_corners(u32 feature, const vec3** c0, const vec3** c1, const vec3** c2) const
{
    // Only loaded chunks: a copy never loads geometry the traces themselves have not needed.
    const u32 ref = feature >> 16;
    // Must come before triangle, whose lookup would otherwise load the chunk.
    if (!chunks || ref >= chunks->index.ref_count || !chunks->is_loaded(chunks->index.refs[ref].chunk)) return false;
    const vec3* c[3];
    u32 matter = 0;
    if (!triangle(feature, c, &matter)) return false;
    *c0 = c[0];
    *c1 = c[1];
    *c2 = c[2];
    return true;
}

bool map_e::feature_at_hand(u32 feature) const
{
    const u32 ref = feature >> 16;
    // Tells whether the lookup can go without a load; it does not check that the triangle exists.
    return chunks && ref < chunks->index.ref_count && chunks->is_loaded(chunks->index.refs[ref].chunk);
}

u32 map_e::triangle_epoch() const
{
    // Grows with each chunk load and is unaffected by unloads, so a changed value tells the caller
    // that more geometry has arrived.
    return chunks ? chunks->loads : 0u;
}

bool map_e::refit_sector_node(cd_bvnode_t* node)
{
    if (!node->is_leaf()) {
        (void)refit_sector_node(node->left);
        (void)refit_sector_node(node->right);
        // The children are refitted first, since this box is the union of theirs.
        node->set_empty();
        node->extend(*node->left);
        node->extend(*node->right);
        return true;
    }
    bool complete = true;
    cd_bvnode_t fitted;
    fitted.set_empty();
    const cd_bvleaf_t* leaf = cd_as_leaf(node);
    // A leaf's triangles mostly share one mesh: it is looked up once for a run of them.
    u32 ref = 0xFFFFFFFFu;
    const gdt_mesh_t* mesh = nullptr;
    for (u32 i = 0; i < leaf->count; ++i) {
        const u32 feature = leaf->ids[i];
        // ref starts at 0xFFFFFFFF, which a 16-bit reference cannot equal, so the first id does a
        // lookup.
        if (feature >> 16 != ref) {
            ref = feature >> 16;
            // Asked before mesh_of, which may load the chunk and so change the answer. References
            // beyond the index do not count, as no load could supply them.
            if (!feature_at_hand(feature) && ref < chunks->index.ref_count) complete = false;
            mesh = mesh_of(ref);
        }
        const u32 t = feature & 0xFFFFu;
        if (!mesh || t + 2 >= mesh->index_count) continue;
        for (u32 k = 0; k < 3; ++k) fitted.extend(mesh->positions[mesh->indices[t + k]]);
    }
    // A leaf without ids keeps its old box. Just the five min and max pairs are copied, so the
    // leaf's count and ids stay as they are.
    if (leaf->count) {
        for (int k = 0; k < 5; ++k) {
            node->min[k] = fitted.min[k];
            node->max[k] = fitted.max[k];
        }
    }
    return complete;
}
