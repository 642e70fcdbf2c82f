/*
 * Gathers bones, materials, parts and variants in memory, or an animation's tracks and keys, and
 * lays them out as one block of bytes behind a header. The add methods hand back indices that
 * later calls take as parents, bones and materials, so a model is built in that order: bones and
 * materials, then parts, then variants, then bytes(). The box functions append vertices and
 * indices to the caller's vectors, which then go to add_part. The rest builds on these: rest
 * skeletons, root-motion keys, behaviour text and a whole wooden structure.
 */
#include "tools/psx_builder.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void put_name(char* out, size_t size, const char* name)
{
    // The zeroes fill the field behind the name and its last byte, which strncpy is kept from
    // writing, so the text always ends. In a field of 8 bytes "platform" becomes "platfor"; a null
    // name leaves the field all zero.
    std::memset(out, 0, size);
    if (name) std::strncpy(out, name, size - 1);
}

template <typename T>
void append(std::vector<uint8_t>* out, const T* records, size_t count)
{
    // Copies the records' memory as it stands, so T must be a plain struct laid out as the file
    // wants it. A count of 0 adds nothing.
    const auto* p = reinterpret_cast<const uint8_t*>(records);
    out->insert(out->end(), p, p + sizeof(T) * count);
}

}  // namespace

int psx_builder_t::add_bone(const char* name, int parent, const float position[3], const float rotation[4])
{
    psx::bone_t b{};
    put_name(b.name, sizeof b.name, name);
    // An index this method returned earlier, or -1: parents are added before their children.
    b.parent = parent;
    std::memcpy(b.position, position, sizeof b.position);
    std::memcpy(b.rotation, rotation, sizeof b.rotation);
    bones.push_back(b);
    return static_cast<int>(bones.size()) - 1;
}

int psx_builder_t::add_material(const char* path, uint32_t matter)
{
    psx::material_t m{};
    put_name(m.path, sizeof m.path, path);
    m.matter = matter;
    materials.push_back(m);
    return static_cast<int>(materials.size()) - 1;
}

int psx_builder_t::use_material(const char* path, uint32_t matter)
{
    // On a match the entry keeps the matter it was added with and the one passed here goes unused:
    // asking for a path with 3 and then with 5 leaves one entry with matter 3.
    for (size_t i = 0; i < materials.size(); ++i)
        if (std::strncmp(materials[i].path, path, sizeof materials[i].path) == 0) return static_cast<int>(i);
    return add_material(path, matter);
}

int psx_builder_t::add_part(const char* name, uint32_t flags, int material, uint32_t matter, int bone,
                            const std::vector<psx::vertex_t>& verts, const std::vector<uint16_t>& idx)
{
    psx::part_t p{};
    put_name(p.name, sizeof p.name, name);
    p.flags = flags;
    // No material is stored as all bits set, since the field is unsigned.
    p.material = material < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(material);
    p.matter = matter;
    p.bone = bone;
    p.vertex_count = static_cast<uint32_t>(verts.size());
    p.index_count = static_cast<uint32_t>(idx.size());
    parts.push_back(p);
    // parts, vertices and indices grow together: entry i of each belongs to the same part, and
    // bytes() walks them by one index. The part's bounding sphere stays zero until then.
    vertices.push_back(verts);
    indices.push_back(idx);
    return static_cast<int>(parts.size()) - 1;
}

void psx_builder_t::add_variant(const char* name, uint32_t first, uint32_t count)
{
    psx::variant_t v{};
    put_name(v.name, sizeof v.name, name);
    // A variant is a run of neighbouring parts, so parts meant to be shown together must be added
    // one after the other.
    v.first_part = first;
    v.part_count = count;
    variants.push_back(v);
}

std::vector<uint8_t> psx_builder_t::bytes()
{
    // Bounding spheres: the box centre and the farthest vertex from it.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    // The spheres must be ready before the part records are appended below. A part without
    // vertices keeps plo at 1e30 and phi at -1e30, whose sum is 0: it gets a sphere of radius 0 at
    // the origin and leaves the model's box as it was.
    for (size_t i = 0; i < parts.size(); ++i) {
        float plo[3] = {1e30f, 1e30f, 1e30f}, phi[3] = {-1e30f, -1e30f, -1e30f};
        for (const psx::vertex_t& v : vertices[i])
            for (int k = 0; k < 3; ++k) {
                plo[k] = std::fmin(plo[k], v.position[k]);
                phi[k] = std::fmax(phi[k], v.position[k]);
            }
        float r = 0.0f;
        for (int k = 0; k < 3; ++k) {
            // A box from (-5, 0, -5) to (5, 10, 5) gets the centre (0, 5, 0) and, below, the
            // radius sqrt(75), about 8.66.
            parts[i].bsphere[k] = (plo[k] + phi[k]) * 0.5f;
            lo[k] = std::fmin(lo[k], plo[k]);
            hi[k] = std::fmax(hi[k], phi[k]);
        }
        for (const psx::vertex_t& v : vertices[i]) {
            const float dx = v.position[0] - parts[i].bsphere[0], dy = v.position[1] - parts[i].bsphere[1],
                        dz = v.position[2] - parts[i].bsphere[2];
            r = std::fmax(r, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        parts[i].bsphere[3] = r;
    }
    float r = 0.0f;
    for (int k = 0; k < 3; ++k) bsphere[k] = parts.empty() ? 0.0f : (lo[k] + hi[k]) * 0.5f;
    // Measured from the vertices again, about the model's own centre, which gives a tighter sphere
    // than one drawn round the part spheres.
    for (const auto& vs : vertices)
        for (const psx::vertex_t& v : vs) {
            const float dx = v.position[0] - bsphere[0], dy = v.position[1] - bsphere[1], dz = v.position[2] - bsphere[2];
            r = std::fmax(r, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    bsphere[3] = r;
    // The added variant stays in the builder with the present number of parts, so all parts go in
    // before the first call.
    if (variants.empty()) add_variant("default", 0, static_cast<uint32_t>(parts.size()));

    psx::model_header_t h{};
    std::memcpy(h.magic, psx::model_magic, 4);
    h.version = psx::format_version;
    h.variant_count = static_cast<uint32_t>(variants.size());
    h.bone_count = static_cast<uint32_t>(bones.size());
    h.material_count = static_cast<uint32_t>(materials.size());
    h.part_count = static_cast<uint32_t>(parts.size());
    std::memcpy(h.bsphere, bsphere, sizeof h.bsphere);
    std::vector<uint8_t> out;
    // This order is the layout: header, variants, bones, materials, parts, then for each part its
    // vertices and its indices. No offsets are stored here, so where a table starts follows from
    // the counts before it; order and counts must change together.
    append(&out, &h, 1);
    append(&out, variants.data(), variants.size());
    append(&out, bones.data(), bones.size());
    append(&out, materials.data(), materials.size());
    append(&out, parts.data(), parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        append(&out, vertices[i].data(), vertices[i].size());
        append(&out, indices[i].data(), indices[i].size());
    }
    return out;
}

std::vector<uint8_t> psa_builder_t::bytes() const
{
    psx::anim_header_t h{};
    std::memcpy(h.magic, psx::anim_magic, 4);
    h.version = psx::format_version;
    h.flags = flags;
    h.bone_count = static_cast<uint32_t>(tracks.size());
    // Whole frames: 62 keys on 2 tracks make 31. The last frame must be full, with a key for each
    // track. The test keeps an empty track list from dividing by zero.
    h.frame_count = tracks.empty() ? 0 : static_cast<uint32_t>(keys.size() / tracks.size());
    h.frame_rate = frame_rate;
    std::vector<uint8_t> out;
    append(&out, &h, 1);
    for (const std::string& t : tracks) {
        // Names take a fixed size, so where the keys start follows from bone_count alone.
        char name[psx::name_size];
        put_name(name, sizeof name, t.c_str());
        append(&out, name, sizeof name);
    }
    append(&out, keys.data(), keys.size());
    return out;
}

psx::vertex_t psx_vertex(float x, float y, float z, int bone)
{
    psx::vertex_t v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    // An upward normal stands until the caller sets another, as the box functions do. A bone index
    // must fit a byte; a negative one leaves all the weights at zero.
    v.normal[1] = 1.0f;
    if (bone >= 0) {
        v.bones[0] = static_cast<uint8_t>(bone);
        v.weights[0] = 1.0f;
    }
    return v;
}

bool psx_write_file(const char* path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    // fclose runs after a short write too, and its result counts because buffered bytes may be
    // written out only then. After a failure a partial file can remain.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void psx_push_triangle(const std::vector<psx::vertex_t>* v, std::vector<uint16_t>* idx, uint16_t a, uint16_t b, uint16_t c,
                       const float outward[3])
{
    const float* pa = (*v)[a].position;
    const float* pb = (*v)[b].position;
    const float* pc = (*v)[c].position;
    const float e1[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
    const float e2[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
    // For a (0, 0, 0), b (1, 0, 0) and c (0, 1, 0) this is (0, 0, -1). With outward -z the dot
    // product is 1 and the order stays; with outward +z it is -1 and b and c change places. A
    // triangle without area gives 0 and keeps its order.
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const bool clockwise = n[0] * outward[0] + n[1] * outward[1] + n[2] * outward[2] >= 0.0f;
    idx->push_back(a);
    idx->push_back(clockwise ? b : c);
    idx->push_back(clockwise ? c : b);
}

void psx_box_vertices(const float lo[3], const float hi[3], int bone, std::vector<psx::vertex_t>* v,
                      std::vector<uint16_t>* idx)
{
    // Taken before the corners go in, so the indices point at this box even when v already holds
    // others.
    const auto base = static_cast<uint16_t>(v->size());
    // The bits of i pick the corner: 1 takes hi x, 2 hi y and 4 hi z, so corner 5 is (hi, lo, hi).
    for (int i = 0; i < 8; ++i) {
        psx::vertex_t x = psx_vertex(i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2], bone);
        // A corner shared by three faces: its normal leans out of all three.
        const float n = 0.57735027f;
        x.normal[0] = i & 1 ? n : -n;
        x.normal[1] = i & 2 ? n : -n;
        x.normal[2] = i & 4 ? n : -n;
        v->push_back(x);
    }
    // Two triangles a face, in the order -z, +z, -y, +y, -x, +x, already wound clockwise seen from
    // outside. They depend on the corner numbering above.
    for (uint16_t i : {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7, 0, 4, 1, 1, 4, 5, 2, 3, 6, 3, 7, 6, 0, 2, 4, 2, 6, 4, 1, 5, 3, 3, 5, 7})
        idx->push_back(static_cast<uint16_t>(base + i));
}

namespace {

// A face of a box: the axis of its normal and its side; the axes its texture's u and v run along,
// and whether each runs from the box's hi towards its lo.
struct box_face_t {
    int axis;
    float sign;
    int u, v;
    bool u_from_hi, v_from_hi;
};

// Each face seen from outside, the right way round: on the four side faces u runs to the
// viewer's right and v downwards; on the top face (seen from above with forward, -z, up the
// picture) and the bottom face (seen from below, forward up the picture) u runs to the right and
// v towards +z.
constexpr box_face_t box_faces[6] = {
    {0, 1, 2, 1, true, true},     // +x: right is -z
    {0, -1, 2, 1, false, true},   // -x: right is +z
    {1, 1, 0, 2, false, false},   // +y: right is +x
    {1, -1, 0, 2, true, false},   // -y: right is -x
    {2, 1, 0, 1, false, true},    // +z: right is +x
    {2, -1, 0, 1, true, true},    // -z: right is -x
};

// Appends the six faces of a box from lo to hi, each corner's texture coordinates given by
// uv(face, position).
template <typename Uv>
void append_box_faces(const float lo[3], const float hi[3], int bone, std::vector<psx::vertex_t>* v, std::vector<uint16_t>* idx,
                      const Uv& uv)
{
    for (const box_face_t& f : box_faces) {
        const auto base = static_cast<uint16_t>(v->size());
        for (int corner = 0; corner < 4; ++corner) {
            float p[3];
            p[f.axis] = f.sign > 0 ? hi[f.axis] : lo[f.axis];
            // Bit 1 of the corner moves along the face's u axis and bit 2 along its v axis. The
            // four corners belong to this face alone, because its neighbours need other normals
            // and texture coordinates at the same points.
            p[f.u] = corner & 1 ? hi[f.u] : lo[f.u];
            p[f.v] = corner & 2 ? hi[f.v] : lo[f.v];
            psx::vertex_t x = psx_vertex(p[0], p[1], p[2], bone);
            x.normal[0] = x.normal[1] = x.normal[2] = 0.0f;
            x.normal[f.axis] = f.sign;
            uv(f, p, x.uv);
            v->push_back(x);
        }
        float out[3] = {0, 0, 0};
        out[f.axis] = f.sign;
        // The two triangles share the edge between corners 1 and 2. The winding is left to
        // psx_push_triangle, since the same corner order turns one way on +x and the other way on
        // -x.
        psx_push_triangle(v, idx, base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), out);
        psx_push_triangle(v, idx, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 3),
                          static_cast<uint16_t>(base + 2), out);
    }
}

}  // namespace

void psx_box_faces(const float lo[3], const float hi[3], int bone, float tile, std::vector<psx::vertex_t>* v,
                   std::vector<uint16_t>* idx)
{
    append_box_faces(lo, hi, bone, v, idx, [&](const box_face_t& f, const float p[3], float uv[2]) {
        // Taken from the position itself, so the texture runs on across boxes that touch. With
        // tile 64 a post from y 0 to 250 takes v from 0 to about -3.9; the minus makes v grow
        // downwards on the side faces. tile must not be 0.
        uv[0] = p[f.u] / tile;
        uv[1] = -p[f.v] / tile;
    });
}

void psx_box_fitted(const float lo[3], const float hi[3], int bone, std::vector<psx::vertex_t>* v, std::vector<uint16_t>* idx)
{
    append_box_faces(lo, hi, bone, v, idx, [&](const box_face_t& f, const float p[3], float uv[2]) {
        // On the +x face the corner at hi z and hi y gives 1 and 1, turned round to uv (0, 0), the
        // picture's top left. lo and hi must differ on every axis, or this divides by zero.
        const float u = (p[f.u] - lo[f.u]) / (hi[f.u] - lo[f.u]), w = (p[f.v] - lo[f.v]) / (hi[f.v] - lo[f.v]);
        uv[0] = f.u_from_hi ? 1.0f - u : u;
        uv[1] = f.v_from_hi ? 1.0f - w : w;
    });
}

void psx_add_rest_bones(const psx_bone_rest_t* rest, int count, psx_builder_t* b)
{
    const float upright[4] = {0, 0, 0, 1};
    // The parents are indices into rest itself, so they match only when the builder holds no bones
    // yet.
    for (int i = 0; i < count; ++i) b->add_bone(rest[i].name, rest[i].parent, rest[i].position, upright);
}

psx::key_t psx_key_x(const float position[3], float angle_x)
{
    psx::key_t k{};
    for (int i = 0; i < 3; ++i) k.position[i] = position[i];
    // A quaternion takes half the angle: a quarter turn gives x and w of about 0.707.
    k.rotation[0] = std::sin(angle_x * 0.5f);
    k.rotation[3] = std::cos(angle_x * 0.5f);
    return k;
}

std::vector<uint8_t> psx_root_motion_anim(const psx_bone_rest_t* rest, int count, float seconds, float frame_rate,
                                          const std::function<void(float t, std::vector<psx::key_t>* keys)>& pose)
{
    psa_builder_t a;
    a.flags = psx::anim_root_motion;
    a.frame_rate = frame_rate;
    for (int i = 0; i < count; ++i) a.tracks.push_back(rest[i].name);
    // One more than the number of steps, so both the first and the last pose are there: 1 s at 30
    // gives 31 frames. Rounding keeps a product just under a whole number from losing a frame.
    const int frames = static_cast<int>(std::lround(seconds * frame_rate)) + 1;
    // pose must append exactly count keys a call, in the order of rest, because bytes() works out
    // the frame count from the number of keys.
    for (int f = 0; f < frames; ++f) pose(static_cast<float>(f) / frame_rate, &a.keys);
    return a.bytes();
}

std::string psx_pba_time(float seconds)
{
    char number[32];
    std::snprintf(number, sizeof number, "%.3f", seconds);
    return number;
}

std::string psx_pba_animation(const char* name)
{
    return "  \"" + std::string(name) + "\" : \"" + name + ".psa\"\n";
}

std::string psx_pba_body_channel(const char* name, float seconds, int footfalls)
{
    std::string text = std::string(" channels { \"body\" { 0 anim { anim : \"") + name + "\" length : \"" +
                       psx_pba_time(seconds) + "\" }";
    // 4 footfalls in 1 s fall at 0.000, 0.250, 0.500 and 0.750; the end gets none. With 0
    // footfalls the division is not reached. The braces of channels and "body" stay open for the
    // caller.
    for (int f = 0; f < footfalls; ++f)
        text += " " + psx_pba_time(seconds * static_cast<float>(f) / static_cast<float>(footfalls)) + " info { info : \"f\" }";
    return text;
}

std::vector<uint8_t> psx_wood_boxes(const std::vector<psx_box_t>& boxes, const float* cam_point, const float* enter)
{
    constexpr uint32_t matter_wood = 9;   // data/materials/matters.txt
    const float origin[3] = {0, 0, 0};
    const float upright[4] = {0, 0, 0, 1};
    psx_builder_t b;
    // The root is bone 0, which the boxes hang on. "enter" is bone 2, or bone 1 when cam_point is
    // null, so its index is not fixed.
    const int root = b.add_bone("root", -1, origin, upright);
    if (cam_point) (void)b.add_bone("cam_point", root, cam_point, upright);
    if (enter) (void)b.add_bone("enter", root, enter, upright);
    const int wood = b.add_material("/materials/scenery/wood.mat", matter_wood);
    for (const psx_box_t& x : boxes) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        psx_box_faces(x.lo, x.hi, root, 64.0f, &v, &idx);
        b.add_part(x.part, psx::part_visible | psx::part_collide, wood, 0, root, v, idx);
    }
    b.add_variant("default", 0, static_cast<uint32_t>(boxes.size()));
    return b.bytes();
}
