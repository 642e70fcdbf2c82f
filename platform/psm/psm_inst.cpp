#include "platform/psm/psm_inst.h"

#include <cmath>
#include <cstring>
#include <new>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "platform/host/host.h"
#include "tolv/render_queue.h"

namespace {

// Reads a whole file through the virtual file system into a host allocation; null on failure.
void* read_whole(const char* path, size_t* size)
{
    const i32 file = tw__vfs_open(path, vfs_rdonly, 0666);
    if (file < 0) return nullptr;
    const i64 bytes = tw_vfs_fstat(file);
    void* data = bytes >= 0 && bytes < INT32_MAX ? tw_mem_sys_alloc(static_cast<size_t>(bytes) + 1) : nullptr;
    if (!data || tw_vfs_read(file, data, static_cast<i32>(bytes)) != static_cast<i32>(bytes)) {
        tw_mem_sys_free(data);
        tw_vfs_close(file);
        return nullptr;
    }
    tw_vfs_close(file);
    *size = static_cast<size_t>(bytes);
    return data;
}

// The skinning loop works on psx_lanes_t: a single vertex with the three components of a point
// at once, lane j holding what the engine's row transform (p' = p * M) computes for component j,
// or a quad of vertices one bone moves, lane i holding vertex i. Either way each lane sums the
// same products in the same order as mult_point and mult_normal, so a vertex skins to the same
// floats whichever way it goes. A single vertex's fourth lane is carried along and never stored.
inline psx_lanes_t splat(float f)
{
    return psx_lanes_t{f, f, f, f};
}

// A skin matrix's four rows as lanes: the x, y and z rows and the translation.
struct skin_rows_t {
    psx_lanes_t r0, r1, r2, r3;
};

inline skin_rows_t skin_rows(const mat4& m)
{
    skin_rows_t r;
    std::memcpy(&r.r0, m.m[0], sizeof r.r0);
    std::memcpy(&r.r1, m.m[1], sizeof r.r1);
    std::memcpy(&r.r2, m.m[2], sizeof r.r2);
    std::memcpy(&r.r3, m.m[3], sizeof r.r3);
    return r;
}

// Square roots lane by lane, rounded as std::sqrt rounds.
inline psx_lanes_t sqrt_lanes(psx_lanes_t v)
{
#if defined(__SSE__)
    return _mm_sqrt_ps(v);
#else
    return psx_lanes_t{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// Stores four points given by component (x, y and z lanes) as four packed vec3 records.
inline void store_quad(vec3* out, psx_lanes_t x, psx_lanes_t y, psx_lanes_t z)
{
    const psx_lanes_t xy_low = __builtin_shufflevector(x, y, 0, 4, 1, 5);    // x0 y0 x1 y1
    const psx_lanes_t xy_high = __builtin_shufflevector(x, y, 2, 6, 3, 7);   // x2 y2 x3 y3
    const psx_lanes_t yz_one = __builtin_shufflevector(xy_low, z, 3, 5, 3, 5);   // y1 z1 y1 z1
    const psx_lanes_t first = __builtin_shufflevector(xy_low, z, 0, 1, 4, 2);      // x0 y0 z0 x1
    const psx_lanes_t second = __builtin_shufflevector(yz_one, xy_high, 0, 1, 4, 5);   // y1 z1 x2 y2
    const psx_lanes_t third = __builtin_shufflevector(xy_high, z, 6, 2, 3, 7);     // z2 x3 y3 z3
    static_assert(3 * sizeof(psx_lanes_t) == 4 * sizeof(vec3));
    char* bytes = reinterpret_cast<char*>(out);
    std::memcpy(bytes, &first, sizeof first);
    std::memcpy(bytes + sizeof first, &second, sizeof second);
    std::memcpy(bytes + 2 * sizeof first, &third, sizeof third);
}

mat4 bone_matrix(const quat_t& q, const vec3& p)
{
    mat4 m;
    q.get_matrix(&m);
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    return m;
}

// Segment against a triangle, both faces: the fraction along the segment, or -1.
float segment_triangle(const vec3& s, const vec3& d, const vec3& a, const vec3& b, const vec3& c)
{
    const vec3 e1 = b - a;
    const vec3 e2 = c - a;
    const vec3 p = d.cross(e2);
    const float det = e1.dot(p);
    if (std::fabs(det) < 1e-12f) return -1.0f;
    const float inv = 1.0f / det;
    const vec3 t0 = s - a;
    const float u = t0.dot(p) * inv;
    if (u < 0.0f || u > 1.0f) return -1.0f;
    const vec3 q = t0.cross(e1);
    const float v = d.dot(q) * inv;
    if (v < 0.0f || u + v > 1.0f) return -1.0f;
    const float t = e2.dot(q) * inv;
    return t >= 0.0f && t <= 1.0f ? t : -1.0f;
}

}  // namespace

psm_impl_t::psm_impl_t(c_item_t* model_item_in, psx_model_t* model_in, u32 variant)
    : model_item(model_item_in), model(model_in)
{
    const psx::variant_t& v = model->variants[variant];
    first_part = v.first_part;
    pub = {};
    pub.model_name = tw_ci_get_name(model_item);
    pub.variant = variant;
    pub.part_count = v.part_count;
    pub.parts = nullptr;
    pub.part_visible = visible;
    pub.bone_count = model->bone_count;
    pub.bones = model->bones;
    pub.material_count = model->material_count;
    pub.materials = model->materials;
    pub.impl = this;
    for (u32 i = 0; i < v.part_count; ++i) {
        visible[i] = (model->parts[first_part + i].info.flags & psm_part_visible) ? 1 : 0;
        colours[i] = 0xFFFFFFFFu;
    }
    for (u32 b = 0; b < psx::max_bones; ++b) {
        global[b] = mat4::identity();
        skin[b] = mat4::identity();
    }
}

bool psm_impl_t::init_parts()
{
    size_t bytes = sizeof(psm_part_t) * pub.part_count;
    for (u32 i = 0; i < pub.part_count; ++i) bytes += 2 * sizeof(vec3) * part(i)->info.vertex_count;
    parts_block = tw_mem_sys_calloc(1, bytes);
    if (!parts_block) return false;
    parts = static_cast<psm_part_t*>(parts_block);
    vec3* next = reinterpret_cast<vec3*>(parts + pub.part_count);
    for (u32 i = 0; i < pub.part_count; ++i) {
        const psm_part_t& src = part(i)->info;
        parts[i] = src;
        parts[i].current = next;
        parts[i].current_normals = next + src.vertex_count;
        next += 2 * src.vertex_count;
        std::memcpy(parts[i].current, src.corners, sizeof(vec3) * src.vertex_count);
        std::memcpy(parts[i].current_normals, src.normals, sizeof(vec3) * src.vertex_count);
    }
    pub.parts = parts;
    return true;
}

psm_impl_t::~psm_impl_t()
{
    model->poses.forget(this);
    for (r_proto_t* proto : protos) gfx_proto_let_go(proto);
    for (auto& part : packets)
        for (r_packet_t* packet : part) (void)gfx_packet_release(packet);
    tw_mem_sys_free(parts_block);
    for (c_item_t* material : materials)
        if (material) tw_ci_dec_refs(material);
    for (c_item_t* material : table_materials)
        if (material) tw_ci_dec_refs(material);
    if (fallback_material) tw_ci_dec_refs(fallback_material);
    for (u32 i = 0; i < anim_count; ++i) {
        anims[i].anim->~psa_anim_t();
        tw_mem_sys_free(anims[i].anim);
    }
}

psx_part_data_t* psm_impl_t::part(u32 index) const
{
    return index < pub.part_count ? &model->parts[first_part + index] : nullptr;
}

i32 psm_impl_t::add_anim(const char* path)
{
    if (!path || !*path) return -1;
    if (anim_count >= psm_max_anims) {
        tw_error("[psm] %s: too many animations (%u)", pub.model_name, anim_count);
        return -1;
    }
    size_t size = 0;
    void* bytes = read_whole(path, &size);
    if (!bytes) {
        tw_error("[psm] cannot read animation %s (%s)", path, tw_v_strerror(*tw_v_errno_addr()));
        return -1;
    }
    void* mem = tw_mem_sys_alloc(sizeof(psa_anim_t));
    psa_anim_t* anim = mem ? new (mem) psa_anim_t() : nullptr;
    if (!anim) tw_error("[psm] cannot allocate animation %s", path);
    const bool ok = anim && anim->read(bytes, size, path);
    tw_mem_sys_free(bytes);
    if (!ok) {
        if (anim) anim->~psa_anim_t();
        tw_mem_sys_free(mem);
        return -1;
    }
    psm_anim_slot_t& slot = anims[anim_count];
    slot.anim = anim;
    slot.priority = 0;
    slot.pose_file = model->poses.file_id(*anim);
    std::memset(slot.track_of_bone, 255, sizeof slot.track_of_bone);
    for (u32 b = 0; b < model->bone_count; ++b)
        for (u32 t = 0; t < anim->track_count; ++t)
            if (std::strncmp(model->bones[b].name, anim->track_names[t], psx::name_size) == 0) {
                slot.track_of_bone[b] = static_cast<u8>(t);
                break;
            }
    pub.anim_count = ++anim_count;
    return static_cast<i32>(anim_count - 1);
}

psm_adesc_t* psm_impl_t::adesc(i32 index)
{
    if (index < 0 || index >= static_cast<i32>(psm_max_adescs) || !adescs[index].used) return nullptr;
    return &adescs[index];
}

i32 psm_impl_t::create_adesc(i32 anim, i32 start_frame, u32 flags, i32 priority)
{
    if (anim < 0 || anim >= static_cast<i32>(anim_count)) return -1;
    for (u32 i = 0; i < psm_max_adescs; ++i) {
        psm_adesc_t& ad = adescs[i];
        if (ad.used) continue;
        const psa_anim_t* a = anims[anim].anim;
        ad = {};
        ad.used = 1;
        if (i >= adesc_end) adesc_end = i + 1;
        ad.anim = anim;
        ad.flags = flags;
        ad.priority = priority;
        ad.stop_frame = psm_no_stop_frame;
        ad.weight = 1.0f;
        const i32 last = static_cast<i32>(a->frame_count) - 1;
        ad.time = static_cast<float>(start_frame < 0 ? 0 : (start_frame > last ? last : start_frame)) / a->frame_rate;
        pose_dirty = true;
        return static_cast<i32>(i);
    }
    tw_error("[psm] %s: no free animation descriptor (%u in use)", pub.model_name, psm_max_adescs);
    return -1;
}

void psm_impl_t::advance(psm_adesc_t* ad, float dt)
{
    if (ad->stopped || !(dt > 0.0f)) return;
    const psa_anim_t* a = anims[ad->anim].anim;
    const float old_time = ad->time;
    float t = old_time + dt;
    float end = a->length;
    bool hold = ad->broken;
    if (ad->stop_frame >= 0) {
        const float stop = static_cast<float>(ad->stop_frame) / a->frame_rate;
        if (old_time <= stop && t >= stop) {
            end = stop;
            hold = true;
        }
    }
    bool wrapped = false;
    if (t >= end) {
        if (hold || a->length <= 0.0f) t = end;
        else {
            t = std::fmod(t, a->length);
            wrapped = true;
        }
    }
    ad->time = t;
    pose_dirty = true;
    // Root motion: the root track's travel over the step, the wrap counted as its two pieces.
    const u8 track = anims[ad->anim].track_of_bone[0];
    if (!(a->flags & psx::anim_root_motion) || model->bone_count == 0 || track == 255) return;
    vec3 p0, p1, pe, ps;
    quat_t q;
    a->sample(track, old_time, &p0, &q);
    a->sample(track, t, &p1, &q);
    vec3 d = p1 - p0;
    if (wrapped) {
        a->sample(track, a->length, &pe, &q);
        a->sample(track, 0.0f, &ps, &q);
        d = pe - p0 + p1 - ps;
    }
    move_delta += d * ad->weight;
}

void psm_impl_t::update_pose()
{
    if (!pose_dirty) return;
    pose_dirty = false;
    ++pose_serial;
    // Active descriptors by priority, lowest first; each priority layer blends over the ones below.
    struct playing_t {
        const psa_anim_t* anim;
        const u8* track_of_bone;   // the animation's slot's
        float time;
        float weight;
        i32 layer;                 // the descriptor's priority plus its animation's
        u16 pose_file;             // the slot's
    };
    playing_t order[psm_max_adescs];
    u32 n = 0;
    for (u32 i = 0; i < adesc_end; ++i) {
        const psm_adesc_t& ad = adescs[i];
        if (!ad.used || !(ad.weight > 0.0f)) continue;
        const psm_anim_slot_t& slot = anims[ad.anim];
        const playing_t playing = {slot.anim, slot.track_of_bone, ad.time, ad.weight, ad.priority + slot.priority,
                                   slot.pose_file};
        u32 k = n++;
        for (; k > 0 && order[k - 1].layer > playing.layer; --k) order[k] = order[k - 1];
        order[k] = playing;
    }
    // A herd running one animation in step blends the same pose many times a frame: the first
    // instance to blend it keeps it in the model's cache, the others take it from there. An
    // instance with a bone turned from outside, or blending more than the cache keeps, blends its
    // own.
    psm_pose_key_t key;
    std::memset(&key, 0, sizeof key);
    bool shared = n <= psm_pose_max_playing;
    for (u32 b = 0; shared && b < model->bone_count; ++b) shared = !has_ext[b];
    for (u32 i = 0; shared && i < n; ++i) {
        shared = order[i].pose_file != psm_pose_no_file;
        key.playing[i] = {order[i].pose_file, 0, order[i].layer, order[i].time, order[i].weight};
    }
    key.count = n;
    pose_entry = shared ? model->poses.find(key) : psm_pose_none;
    if (pose_entry != psm_pose_none) {
        pose_generation = model->poses.entries[pose_entry].generation;
        const mat4* stored = model->poses.pose(pose_entry);
        std::memcpy(global, stored, sizeof(mat4) * model->bone_count);
        take_skin(stored + model->bone_count);
        return;
    }
    for (u32 b = 0; b < model->bone_count; ++b) {
        vec3 pos = model->rest_position[b];
        quat_t rot = model->rest_rotation[b];
        u32 i = 0;
        while (i < n) {
            const i32 layer = order[i].layer;
            float wsum = 0.0f;
            vec3 lp = {0, 0, 0};
            quat_t lq(0, 0, 0, 0);
            for (; i < n && order[i].layer == layer; ++i) {
                const playing_t& ad = order[i];
                const u8 track = ad.track_of_bone[b];
                if (track == 255) continue;
                vec3 p;
                quat_t q;
                ad.anim->sample(track, ad.time, &p, &q);
                if (b == 0 && (ad.anim->flags & psx::anim_root_motion)) {
                    quat_t unused;
                    ad.anim->sample(track, 0.0f, &p, &unused);   // the travel goes to the move delta
                }
                const float w = ad.weight;
                if (lq.x * q.x + lq.y * q.y + lq.z * q.z + lq.w * q.w < 0.0f) q = quat_t(-q.x, -q.y, -q.z, -q.w);
                lp += p * w;
                lq = quat_t(lq.x + q.x * w, lq.y + q.y * w, lq.z + q.z * w, lq.w + q.w * w);
                wsum += w;
            }
            if (wsum <= 0.0f) continue;
            lp = {lp.x / wsum, lp.y / wsum, lp.z / wsum};
            lq.normalize();
            const float a = wsum < 1.0f ? wsum : 1.0f;
            pos = vec3::lerp(pos, lp, a);
            rot = quat_t::slerp(rot, lq, a);
        }
        if (has_ext[b]) rot = rot * ext_rot[b];
        const mat4 local = bone_matrix(rot, pos);
        const i32 parent = model->bones[b].parent;
        global[b] = parent >= 0 ? psm_matrix_product(local, global[parent]) : local;
        set_skin(b, psm_matrix_product(model->inverse_bind[b], global[b]));
    }
    if (shared) pose_entry = model->poses.store(key, global, skin);
    if (pose_entry != psm_pose_none) pose_generation = model->poses.entries[pose_entry].generation;
}

bool psm_impl_t::pose_in_cache() const
{
    return pose_entry != psm_pose_none && model->poses.entries[pose_entry].generation == pose_generation;
}

void psm_impl_t::set_skin(u32 bone, const mat4& moved)
{
    if (std::memcmp(&moved, &skin[bone], sizeof moved) != 0) {
        skin[bone] = moved;
        bone_serial[bone] = pose_serial;
    }
}

void psm_impl_t::take_skin(const mat4* moved)
{
    for (u32 b = 0; b < model->bone_count; ++b) set_skin(b, moved[b]);
}

bool psm_impl_t::bones_moved_since(const u32 (&bones)[psx_bone_words], u32 serial) const
{
    for (u32 word = 0; word < psx_bone_words; ++word)
        for (u32 bits = bones[word]; bits; bits &= bits - 1)
            if (bone_serial[32 * word + static_cast<u32>(__builtin_ctz(bits))] > serial) return true;
    return false;
}

bool psm_impl_t::update_part(u32 index)
{
    psx_part_data_t* p = part(index);
    if (!p) return false;
    if (!(p->info.flags & psm_part_deformed)) return true;
    update_pose();
    const u32 skinned = skinned_serial[index];
    if (skinned == pose_serial) return true;
    skinned_serial[index] = pose_serial;
    // A standing animal's legs, a grazing one's body: most parts keep their pose from frame to
    // frame, and what was skinned from the same matrices is what skinning would give again.
    if (skinned != 0 && !bones_moved_since(p->bones_used, skinned)) return true;
    vec3* positions_out = parts[index].current;
    vec3* normals_out = parts[index].current_normals;
    // Another instance in the same stored pose that skinned this part of the model skinned it to
    // the same floats: they are copied.
    const u32 model_part = first_part + index;
    psm_impl_t** skinner = pose_in_cache() ? &model->poses.skinner(pose_entry, model_part) : nullptr;
    if (skinner && *skinner && *skinner != this) {
        const psm_impl_t& from = **skinner;
        const u32 local = model_part - from.first_part;
        if (from.pose_entry == pose_entry && from.pose_generation == pose_generation &&
            from.skinned_serial[local] == from.pose_serial) {
            const size_t bytes = sizeof(vec3) * p->info.vertex_count;
            std::memcpy(positions_out, from.parts[local].current, bytes);
            std::memcpy(normals_out, from.parts[local].current_normals, bytes);
            ++model->poses.skins_taken;
            return true;
        }
    }
    if (skinner) *skinner = this;
    const psx_skin_quad_t* quads = p->quads;
    const u32 quad_count = p->quad_count;
    const psx_lanes_t zero = {}, one = splat(1.0f);
    for (u32 i = 0; i < quad_count;) {
        // The skin matrix of a run of quads of one bone, each of the 12 elements read in all lanes.
        const u8 bone = quads[i].bone;
        psx_lanes_t m[12];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) m[3 * r + c] = splat(skin[bone].m[r][c]);
        for (; i < quad_count && quads[i].bone == bone; ++i) {
            const psx_skin_quad_t& q = quads[i];
            // The weighted sums start from +0, as a single vertex's.
            psx_lanes_t x = zero + (q.cx * m[0] + q.cy * m[3] + q.cz * m[6] + m[9]) * q.weight;
            psx_lanes_t y = zero + (q.cx * m[1] + q.cy * m[4] + q.cz * m[7] + m[10]) * q.weight;
            psx_lanes_t z = zero + (q.cx * m[2] + q.cy * m[5] + q.cz * m[8] + m[11]) * q.weight;
            psx_lanes_t nx = zero + (q.nx * m[0] + q.ny * m[3] + q.nz * m[6]) * q.weight;
            psx_lanes_t ny = zero + (q.nx * m[1] + q.ny * m[4] + q.nz * m[7]) * q.weight;
            psx_lanes_t nz = zero + (q.nx * m[2] + q.ny * m[5] + q.nz * m[8]) * q.weight;
            if (q.divide) {
                x = x / q.weight;
                y = y / q.weight;
                z = z / q.weight;
            }
            // A normal of no length (or a NaN one) is divided by 1, which leaves it as it is.
            const psx_lanes_t len = sqrt_lanes(nx * nx + ny * ny + nz * nz);
            const psx_lanes_t by = len > zero ? len : one;
            vec3* const positions = positions_out + q.first;
            vec3* const normals = normals_out + q.first;
            store_quad(positions, x, y, z);
            store_quad(normals, nx / by, ny / by, nz / by);
        }
    }
    const float* weights = p->weights;
    const u8* bone_ids = p->bone_ids;
    const vec3* corners = p->info.corners;
    const vec3* normals = p->info.normals;
    // A vertex of no weight moves with the part's bone; the engine's normal transform adds the
    // translation row times 0, which only settles the sign of a zero component.
    const bool rigid = p->bone >= 0;
    const skin_rows_t part_bone = skin_rows(skin[rigid ? p->bone : 0]);
    const psx_lanes_t part_bone_zero = splat(0.0f) * part_bone.r3;
    for (u32 i = 0; i < p->single_count; ++i) {
        const u32 v = p->singles[i];
        const float* w = &weights[4 * v];
        const u8* ids = &bone_ids[4 * v];
        const psx_lanes_t cx = splat(corners[v].x), cy = splat(corners[v].y), cz = splat(corners[v].z);
        const psx_lanes_t nx = splat(normals[v].x), ny = splat(normals[v].y), nz = splat(normals[v].z);
        // Weighted sums start from +0, so the normal's translation term cannot change them.
        psx_lanes_t out = {}, outn = {};
        float total = 0.0f;
        for (u32 k = 0; k < psx::max_weights; ++k) {
            if (!(w[k] > 0.0f)) continue;
            const skin_rows_t m = skin_rows(skin[ids[k]]);
            const psx_lanes_t wk = splat(w[k]);
            out += (cx * m.r0 + cy * m.r1 + cz * m.r2 + m.r3) * wk;
            outn += (nx * m.r0 + ny * m.r1 + nz * m.r2) * wk;
            total += w[k];
        }
        if (total <= 0.0f) {
            if (rigid) {
                const skin_rows_t& m = part_bone;
                out = cx * m.r0 + cy * m.r1 + cz * m.r2 + m.r3;
                outn = nx * m.r0 + ny * m.r1 + nz * m.r2 + part_bone_zero;
            } else {
                out = psx_lanes_t{corners[v].x, corners[v].y, corners[v].z, 0.0f};
                outn = psx_lanes_t{normals[v].x, normals[v].y, normals[v].z, 0.0f};
            }
        } else if (total != 1.0f) {
            out = out / splat(total);
        }
        const float len = std::sqrt(outn[0] * outn[0] + outn[1] * outn[1] + outn[2] * outn[2]);
        if (len > 0.0f) outn = outn / splat(len);
        positions_out[v] = vec3(out[0], out[1], out[2]);
        normals_out[v] = vec3(outn[0], outn[1], outn[2]);
    }
    return true;
}

bool psm_impl_t::collide_part(u32 index, const vec3& start, const vec3& end, vec3* hit, vec3* normal) const
{
    const psx_part_data_t* p = part(index);
    if (!p) return false;
    const vec3 d = end - start;
    const vec3* c = parts[index].current;
    float best = 2.0f;
    u32 best_k = 0;
    for (u32 k = 0; k + 2 < p->info.index_count; k += 3) {
        const float t = segment_triangle(start, d, c[p->info.indices[k]], c[p->info.indices[k + 1]], c[p->info.indices[k + 2]]);
        if (t >= 0.0f && t < best) {
            best = t;
            best_k = k;
        }
    }
    if (best > 1.0f) return false;
    if (hit) *hit = start + d * best;
    if (normal) {
        const vec3& a = c[p->info.indices[best_k]];
        vec3 n = (c[p->info.indices[best_k + 1]] - a).cross(c[p->info.indices[best_k + 2]] - a);
        if (n.dot(d) > 0.0f) n = n * -1.0f;
        *normal = n.normalize() > 0.0f ? n : vec3(0.0f, 1.0f, 0.0f);
    }
    return true;
}
