/*
 * Turns the bytes of a model file into one zeroed block of arrays, refusing the file at the first
 * value that fails a check. read first checks the header and the tables it holds on the stack,
 * then runs the same layout twice, once to count and once to hand out pointers, and last fills the
 * arrays part by part. plan_skinning then sorts each part's vertices into groups of four and
 * leftovers. The block belongs to the model as soon as it is allocated, so the destructor frees it
 * after a later refusal too.
 */
#include "platform/psm/psx_model.h"

#include <cmath>
#include <cstring>

#include "platform/host/host.h"
#include "platform/psm/byte_reader.h"

namespace {

// Hands out aligned pieces of one block; the first pass only counts.
struct block_layout_t {
    char* base = nullptr;   // null while counting
    size_t used = 0;

    template <typename T>
    T* take(size_t count)
    {
        // Rounds up to 16 bytes, the alignment psx_lanes_t needs: with 40 bytes used, the next
        // piece starts at 48. This holds for the addresses only if base is aligned to 16 as well.
        used = (used + 15) & ~size_t(15);
        T* p = base ? reinterpret_cast<T*>(base + used) : nullptr;
        used += sizeof(T) * count;
        return p;
    }
};

bool finite_all(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

void copy_name(char* out, const char* in, size_t size)
{
    std::memcpy(out, in, size);
    out[size - 1] = 0;
}

// The one bone of a vertex moved by a single weight (the others 0), or -1.
i32 single_bone(const psx_part_data_t& d, u32 v, float* weight)
{
    i32 bone = -1;
    for (u32 k = 0; k < psx::max_weights; ++k) {
        if (!(d.weights[4 * v + k] > 0.0f)) continue;
        // A second weight above zero rules the vertex out. *weight then still holds the first one,
        // so it has a meaning only when the result is not -1.
        if (bone >= 0) return -1;
        bone = d.bone_ids[4 * v + k];
        *weight = d.weights[4 * v + k];
    }
    return bone;
}

// Splits a part's vertices into quads (four in a row of one bone, each with a single weight) and
// single vertices for the skinning loop.
void plan_skinning(psx_part_data_t* d)
{
    d->quad_count = 0;
    d->single_count = 0;
    const u32 n = d->info.vertex_count;
    u32 v = 0;
    while (v < n) {
        float w[4] = {};
        const i32 bone = single_bone(*d, v, &w[0]);
        u32 run = bone >= 0 ? 1 : 0;
        while (run > 0 && run < 4 && v + run < n && single_bone(*d, v + run, &w[run]) == bone) ++run;
        // A quad may start at any vertex. With vertex 0 on bone 1 and vertices 1 to 4 on bone 2,
        // vertex 0 becomes a single and the quad starts at 1. After a short run only v itself goes
        // to the singles, and the search resumes at the next vertex.
        if (run < 4) {
            d->singles[d->single_count++] = static_cast<u16>(v++);
            continue;
        }
        psx_skin_quad_t& q = d->quads[d->quad_count++];
        q.first = static_cast<u16>(v);
        q.bone = static_cast<u8>(bone);
        q.divide = 0;
        for (u32 i = 0; i < 4; ++i, ++v) {
            q.cx[i] = d->info.corners[v].x;
            q.cy[i] = d->info.corners[v].y;
            q.cz[i] = d->info.corners[v].z;
            q.nx[i] = d->info.normals[v].x;
            q.ny[i] = d->info.normals[v].y;
            q.nz[i] = d->info.normals[v].z;
            q.weight[i] = w[i];
            // One weight other than exactly 1 marks the whole quad: 1, 1, 0.5, 1 gives divide 1.
            q.divide |= w[i] != 1.0f ? 1 : 0;
        }
    }
}

}  // namespace

psx_model_t::~psx_model_t()
{
    tw_mem_sys_free(block);
}

i32 psx_model_t::find_variant(const char* name) const
{
    for (u32 i = 0; i < variant_count; ++i)
        if (name && std::strncmp(variants[i].name, name, psx::name_size) == 0) return static_cast<i32>(i);
    return -1;
}

bool psx_model_t::read(const void* bytes, size_t size, const char* name)
{
    if (!name) name = "?";
    byte_reader_t in(bytes, size);
    psx::model_header_t h;
    auto refuse = [&](const char* why, long value) {
        tw_error("[psx] %s: %s (%ld)", name, why, value);
        return false;
    };
    if (!in.read(&h)) return refuse("file too short", static_cast<long>(size));
    if (std::memcmp(h.magic, psx::model_magic, 4) != 0) return refuse("not a model file", 0);
    if (h.version != psx::format_version) return refuse("unknown version", h.version);
    if (h.variant_count < 1 || h.variant_count > psx::max_variants) return refuse("bad variant count", h.variant_count);
    if (h.bone_count > psx::max_bones) return refuse("too many bones", h.bone_count);
    if (h.material_count > psx::max_materials) return refuse("too many materials", h.material_count);
    if (h.part_count < 1 || h.part_count > psx::max_parts) return refuse("bad part count", h.part_count);
    if (!finite_all(h.bsphere, 4)) return refuse("bad bounding sphere", 0);

    // The counts were checked above, so the records fit these fixed arrays, which take about 46 KB
    // of stack together.
    psx::variant_t vars[psx::max_variants];
    psx::bone_t file_bones[psx::max_bones];
    psx::material_t mats[psx::max_materials];
    static_assert(sizeof(psx::part_t) * psx::max_parts <= 32768, "part records are read on the stack");
    psx::part_t file_parts[psx::max_parts];
    if (!in.read(vars, h.variant_count) || !in.read(file_bones, h.bone_count) || !in.read(mats, h.material_count) ||
        !in.read(file_parts, h.part_count))
        return refuse("file too short", static_cast<long>(size));
    for (u32 i = 0; i < h.variant_count; ++i) {
        const psx::variant_t& v = vars[i];
        // Subtracting avoids a sum that wraps: with 4 parts, first_part 2 and part_count
        // 0xFFFFFFFF would add up to 1 and pass, while 4 - 2 = 2 refuses them. first_part must be
        // tested before, or the subtraction itself could wrap.
        if (v.part_count < 1 || v.first_part >= h.part_count || v.part_count > h.part_count - v.first_part)
            return refuse("variant parts out of range", i);
    }
    for (u32 i = 0; i < h.bone_count; ++i) {
        const psx::bone_t& b = file_bones[i];
        // Having parents first rules out cycles and lets the rest frames be built in one pass.
        // Bone 0 can only be a root.
        if (b.parent < -1 || b.parent >= static_cast<i32>(i)) return refuse("bone parent not an earlier bone", i);
        if (!finite_all(b.position, 3) || !finite_all(b.rotation, 4)) return refuse("bad bone rest transform", i);
    }
    size_t data_bytes = 0;
    for (u32 i = 0; i < h.part_count; ++i) {
        const psx::part_t& p = file_parts[i];
        if (p.vertex_count < 3 || p.vertex_count > 65535) return refuse("bad vertex count in part", i);
        if (p.index_count < 3 || p.index_count % 3 != 0 || p.index_count > 3u * 65536u) return refuse("bad index count in part", i);
        if (p.material != 0xFFFFFFFFu && p.material >= h.material_count) return refuse("part material out of range", i);
        if (p.bone < -1 || p.bone >= static_cast<i32>(h.bone_count)) return refuse("part bone out of range", i);
        if (!finite_all(p.bsphere, 4)) return refuse("bad part bounding sphere", i);
        // A part of 3 vertices and 3 indices accounts for 3 * 52 + 3 * 2 = 162 bytes.
        data_bytes += sizeof(psx::vertex_t) * p.vertex_count + 2u * p.index_count;
    }
    // The match is exact, so trailing bytes are refused as well, and a file cut short is turned
    // away before the block is allocated.
    if (data_bytes != size - in.at) return refuse("part data does not match the file size", static_cast<long>(size));

    // Two passes over one layout: count, then fill.
    block_layout_t lay;
    // Both passes must make the same take calls in the same order, since the second fills the size
    // the first one counted. While counting, every pointer is null, which is why parts is written
    // only in pass 1.
    for (int pass = 0; pass < 2; ++pass) {
        lay.used = 0;
        variants = lay.take<psx::variant_t>(h.variant_count);
        bones = lay.take<psm_bone_info_t>(h.bone_count);
        rest_position = lay.take<vec3>(h.bone_count);
        rest_rotation = lay.take<quat_t>(h.bone_count);
        inverse_bind = lay.take<mat4>(h.bone_count);
        materials = lay.take<char*>(h.material_count);
        char* paths = lay.take<char>(psx::path_size * h.material_count);
        material_matter = lay.take<u32>(h.material_count);
        parts = lay.take<psx_part_data_t>(h.part_count);
        for (u32 i = 0; i < h.part_count; ++i) {
            const u32 n = file_parts[i].vertex_count;
            vec3* corners = lay.take<vec3>(n);
            vec3* normals = lay.take<vec3>(n);
            float* uvs = lay.take<float>(2 * n);
            u16* indices = lay.take<u16>(file_parts[i].index_count);
            u8* ids = lay.take<u8>(4 * n);
            float* weights = lay.take<float>(4 * n);
            // Both arrays get their worst case: 10 vertices make at most 2 quads, or 10 singles.
            psx_skin_quad_t* quads = lay.take<psx_skin_quad_t>(n / 4);
            u16* singles = lay.take<u16>(n);
            if (pass == 1) {
                psx_part_data_t& d = parts[i];
                d.info.corners = corners;
                d.info.normals = normals;
                d.info.uvs = uvs;
                d.info.indices = indices;
                d.bone_ids = ids;
                d.weights = weights;
                d.quads = quads;
                d.singles = singles;
            }
        }
        if (pass == 0) {
            lay.base = static_cast<char*>(tw_mem_sys_calloc(1, lay.used));
            if (!lay.base) return refuse("out of memory", static_cast<long>(lay.used));
            block = lay.base;
        } else {
            for (u32 i = 0; i < h.material_count; ++i) materials[i] = paths + psx::path_size * i;
        }
    }

    variant_count = h.variant_count;
    std::memcpy(variants, vars, sizeof(psx::variant_t) * h.variant_count);
    // A name in the file may fill its field without a NUL, so the last byte is forced to one.
    for (u32 i = 0; i < h.variant_count; ++i) variants[i].name[psx::name_size - 1] = 0;
    bone_count = h.bone_count;
    for (u32 i = 0; i < h.bone_count; ++i) {
        const psx::bone_t& b = file_bones[i];
        copy_name(bones[i].name, b.name, sizeof bones[i].name);
        bones[i].parent = b.parent;
        rest_position[i] = {b.position[0], b.position[1], b.position[2]};
        rest_rotation[i] = quat_t(b.rotation[0], b.rotation[1], b.rotation[2], b.rotation[3]);
        rest_rotation[i].normalize();
        // Rest frame in the model: the bone's local rest transform, then its parent's.
        mat4 local;
        rest_rotation[i].get_matrix(&local);
        local.m[3][0] = b.position[0];
        local.m[3][1] = b.position[1];
        local.m[3][2] = b.position[2];
        // Translation sits in row 3, so the child's matrix comes first in the product. With no
        // rotation, a root at x = 1 and a child at x = 2 relative to it put the child at x = 3 in
        // the model.
        mat4 global = b.parent >= 0 ? local * inverse_bind[b.parent] : local;   // holds the bind frame for now
        inverse_bind[i] = global;
    }
    // Inverting waits for its own loop because the one above multiplies by the parents' frames as
    // they are before inversion.
    for (u32 i = 0; i < h.bone_count; ++i)
        if (!mat4_invert(&inverse_bind[i], &inverse_bind[i])) return refuse("bone rest frame cannot be inverted", i);
    material_count = h.material_count;
    for (u32 i = 0; i < h.material_count; ++i) {
        copy_name(materials[i], mats[i].path, psx::path_size);
        material_matter[i] = mats[i].matter;
    }
    part_count = h.part_count;
    bsphere = {h.bsphere[0], h.bsphere[1], h.bsphere[2], h.bsphere[3]};
    for (u32 i = 0; i < h.part_count; ++i) {
        const psx::part_t& p = file_parts[i];
        psx_part_data_t& d = parts[i];
        copy_name(d.info.name, p.name, sizeof d.info.name);
        // The deformed bit is not taken from the file; it is worked out below from the weights and
        // the part's bone.
        d.info.flags = p.flags & (psm_part_visible | psm_part_collide);
        d.info.material = p.material == 0xFFFFFFFFu ? -1 : static_cast<i32>(p.material);
        d.info.matter = d.info.material >= 0 ? mats[p.material].matter : p.matter;
        d.info.bsphere = {p.bsphere[0], p.bsphere[1], p.bsphere[2], p.bsphere[3]};
        d.info.vertex_count = p.vertex_count;
        d.info.index_count = p.index_count;
        d.bone = p.bone;
        for (u32& word : d.bones_used) word = 0;
        bool deformed = false;
        bool unweighted = false;   // a vertex with no weight follows the part's bone
        for (u32 v = 0; v < p.vertex_count; ++v) {
            psx::vertex_t fv;
            if (!in.read(&fv)) return refuse("file too short", static_cast<long>(size));
            if (!finite_all(fv.position, 3) || !finite_all(fv.normal, 3) || !finite_all(fv.uv, 2) || !finite_all(fv.weights, 4))
                return refuse("bad vertex in part", i);
            const_cast<vec3*>(d.info.corners)[v] = {fv.position[0], fv.position[1], fv.position[2]};
            const_cast<vec3*>(d.info.normals)[v] = {fv.normal[0], fv.normal[1], fv.normal[2]};
            const_cast<float*>(d.info.uvs)[2 * v] = fv.uv[0];
            const_cast<float*>(d.info.uvs)[2 * v + 1] = fv.uv[1];
            bool weighted = false;
            for (u32 k = 0; k < psx::max_weights; ++k) {
                if (fv.weights[k] < 0.0f || fv.weights[k] > 1.0f) return refuse("bad bone weight in part", i);
                if (fv.weights[k] > 0.0f) {
                    // A bone index is checked only under a weight above zero. The others are
                    // stored as they come, so look at the weight before using an index.
                    if (fv.bones[k] >= h.bone_count) return refuse("vertex bone out of range in part", i);
                    // One bit a bone: bone 37 sets bit 5 of word 1.
                    d.bones_used[fv.bones[k] / 32] |= 1u << (fv.bones[k] % 32);
                    deformed = weighted = true;
                }
                d.bone_ids[4 * v + k] = fv.bones[k];
                d.weights[4 * v + k] = fv.weights[k];
            }
            unweighted = unweighted || !weighted;
        }
        // The part's own bone is added only if some vertex has no weight, as a fully weighted part
        // does not read its matrix.
        if (unweighted && d.bone >= 0) d.bones_used[d.bone / 32] |= 1u << (d.bone % 32);
        // Reads the vertex count, positions, normals, bone ids and weights, so it has to follow
        // the vertex loop.
        plan_skinning(&d);
        // A part without weights still moves if it names a bone, so it is marked too.
        if (deformed || d.bone >= 0) d.info.flags |= psm_part_deformed;
        u16* idx = const_cast<u16*>(d.info.indices);
        if (!in.read(idx, p.index_count)) return refuse("file too short", static_cast<long>(size));
        for (u32 k = 0; k < p.index_count; ++k)
            if (idx[k] >= p.vertex_count) return refuse("index out of range in part", i);
    }
    // Comes last so that a refused file costs no pose memory. If this allocation fails, read still
    // returns true, because the model can do without shared poses.
    poses.init(bone_count, part_count, name);
    return true;
}
