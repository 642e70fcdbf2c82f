// An instance's pose and skinning, float for float: the shipped deer through a row of blended
// poses, and a small model whose vertices take every way through the skinning loop (one weight
// or several, totals of 1 and not, no weight with and without the part's bone, a normal of no
// length). Each vertex is checked bit for bit against the skinning worked out here one float
// operation after another, in the order the plug-in promises (per component: corner times the
// x, y and z rows plus the translation, times the weight, summed from +0 in weight order; a total
// other than 1 divides the position; the normal divided by its length when that is above 0), and
// the deer's skin matrices and skinned arrays are checked against hashes of the floats the
// plug-in gave when the skinning went vertex by vertex. The skinned normals of a model whose bones
// turn half round are set against the built normals turned by hand, apart from what was loaded.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/psm/psm_inst.h"
#include "testkit/testkit.h"
#include "tests/data/shipped_data.h"
#include "tests/support/psm_host.h"
#include "tools/psx_builder.h"

namespace {

// The skinned position and normal of vertex v of a part, from the instance's skin matrices.
void reference_skin(const psm_impl_t& impl, const psx_part_data_t& p, u32 v, vec3* position, vec3* normal)
{
    const vec3& c = p.info.corners[v];
    const vec3& n = p.info.normals[v];
    float out[3] = {0.0f, 0.0f, 0.0f}, outn[3] = {0.0f, 0.0f, 0.0f};
    float total = 0.0f;
    for (u32 k = 0; k < psx::max_weights; ++k) {
        const float w = p.weights[4 * v + k];
        if (!(w > 0.0f)) continue;
        const mat4& m = impl.skin[p.bone_ids[4 * v + k]];
        for (int j = 0; j < 3; ++j) {
            const float moved = c.x * m.m[0][j] + c.y * m.m[1][j] + c.z * m.m[2][j] + m.m[3][j];
            const float turned = n.x * m.m[0][j] + n.y * m.m[1][j] + n.z * m.m[2][j];
            out[j] = out[j] + moved * w;
            outn[j] = outn[j] + turned * w;
        }
        total = total + w;
    }
    if (total <= 0.0f) {
        for (int j = 0; j < 3; ++j) {
            if (p.bone >= 0) {
                const mat4& m = impl.skin[p.bone];
                out[j] = c.x * m.m[0][j] + c.y * m.m[1][j] + c.z * m.m[2][j] + m.m[3][j];
                outn[j] = n.x * m.m[0][j] + n.y * m.m[1][j] + n.z * m.m[2][j] + 0.0f * m.m[3][j];
            } else {
                out[j] = c[j];
                outn[j] = n[j];
            }
        }
    } else if (total != 1.0f) {
        for (float& f : out) f = f / total;
    }
    const float len = std::sqrt(outn[0] * outn[0] + outn[1] * outn[1] + outn[2] * outn[2]);
    if (len > 0.0f)
        for (float& f : outn) f = f / len;
    *position = vec3(out[0], out[1], out[2]);
    *normal = vec3(outn[0], outn[1], outn[2]);
}

bool same_bits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// FNV-1a over the bytes of some floats.
void hash_floats(const void* data, size_t bytes, u64* hash)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) *hash = (*hash ^ p[i]) * 1099511628211ull;
}

class psm_impl_skin_t : public host_fixture_t {
protected:
    const host_api_t* h = nullptr;
    c_item_t* inst = nullptr;
    psm_t* psm = nullptr;
    psm_impl_t* impl = nullptr;

    void SetUp() override
    {
        host_fixture_t::SetUp();
        h = psm_bind_host_for_tests();
    }
    void TearDown() override
    {
        if (inst) h->psm_free(inst);
        EXPECT_EQ(host_cache_items(nullptr, 0), 0);
        host_fixture_t::TearDown();
    }
    void make(const char* path)
    {
        inst = h->_psx_alloc(path, 0, 16);
        ASSERT_NE(inst, nullptr);
        psm = h->psm_get_info(inst);
        ASSERT_NE(psm, nullptr);
        impl = static_cast<psm_impl_t*>(psm->impl);
    }
    // Skins every part of the variant afresh and checks each vertex against reference_skin; the
    // count of vertices the pose moves off their rest.
    u32 expect_reference_skinning()
    {
        u32 moved = 0;
        for (u32 i = 0; i < psm->part_count; ++i) {
            impl->skinned_serial[i] = 0;
            EXPECT_EQ(h->psm_update_gdata(psm, i), 1);
            const psx_part_data_t& p = impl->model->parts[impl->first_part + i];
            if (!(p.info.flags & psm_part_deformed)) continue;
            for (u32 v = 0; v < p.info.vertex_count; ++v) {
                vec3 position, normal;
                reference_skin(*impl, p, v, &position, &normal);
                const vec3& got = psm->parts[i].current[v];
                const vec3& got_normal = psm->parts[i].current_normals[v];
                for (int c = 0; c < 3; ++c) {
                    if (same_bits(got[c], position[c]) && same_bits(got_normal[c], normal[c])) continue;
                    ADD_FAILURE() << psm->parts[i].name << " vertex " << v << " component " << c << ": position "
                                  << got[c] << " against " << position[c] << ", normal " << got_normal[c]
                                  << " against " << normal[c];
                    return moved;
                }
                moved += (position - p.info.corners[v]).length() > 0.01f ? 1 : 0;
            }
        }
        return moved;
    }
    // The hash of the skin matrices and of every part's skinned arrays.
    u64 pose_hash() const
    {
        u64 hash = 14695981039346656037ull;
        hash_floats(impl->skin, sizeof(mat4) * impl->model->bone_count, &hash);
        for (u32 i = 0; i < psm->part_count; ++i) {
            hash_floats(psm->parts[i].current, sizeof(vec3) * psm->parts[i].vertex_count, &hash);
            hash_floats(psm->parts[i].current_normals, sizeof(vec3) * psm->parts[i].vertex_count, &hash);
        }
        return hash;
    }
};

// The deer at rest, walking, walking, grazing and standing blended in one layer (weights summing
// above 1, in the order the descriptors were made), with a look layered over them and its neck
// turned, and with a leap over all of that.
// The pose's matrix product in four-lane rows gives the engine's mat4 product to the bit: rows
// whose sums round differently in another order, products of -0 that a sum from +0 turns to +0,
// and a plain turn and move.
TEST(psm_matrix_product_t, gives_the_engines_product_to_the_bit)
{
    const auto make = [](std::initializer_list<float> values) {
        mat4 m;
        auto v = values.begin();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) m.m[i][j] = *v++;
        return m;
    };
    struct row_t { const char* name; mat4 a, b; };
    const row_t rows[] = {
        {"order_of_the_sums", make({1e8f, 1, -1e8f, 1, 1, 1e-8f, 1, -1, 3, 1, 7, 1e8f, 0.1f, 0.2f, 0.3f, 0.7f}),
         make({1, 1e8f, 3, 1, 1, 1, 0.1f, 1e-8f, 1, -1e8f, 0.3f, 1, 1, 1, 0.7f, 1e8f})},
        {"negative_zero_products", make({-1, -1, -1, -1, -2, -2, -2, -2, -1, -3, -1, -3, -0.5f, -1, -2, -4}),
         make({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"turn_and_move", make({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 10, 0, 1}),
         make({0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1, 0, 5, -3, 2, 1})},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        const mat4 expected = r.a * r.b;
        const mat4 got = psm_matrix_product(r.a, r.b);
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(std::signbit(got.m[i][j]), std::signbit(expected.m[i][j]));
    }
}

TEST_F(psm_impl_skin_t, the_shipped_deer_poses_and_skins_to_the_same_floats)
{
    const char* const folders[] = {"models/animals/deer"};
    copy_shipped_folders(data_dir, folders);
    make("/models/animals/deer/deer.psx");
    if (!impl) return;
    const i32 walk = h->_psm_anim_add_file(psm, "/models/animals/deer/walk.psa");
    const i32 graze = h->_psm_anim_add_file(psm, "/models/animals/deer/walk_graze.psa");
    const i32 look = h->_psm_anim_add_file(psm, "/models/animals/deer/look.psa");
    const i32 leap = h->_psm_anim_add_file(psm, "/models/animals/deer/gallop_leap.psa");
    const i32 stand = h->_psm_anim_add_file(psm, "/models/animals/deer/stand_look.psa");
    ASSERT_EQ(stand, 4);
    const i32 neck = h->psm_bone_find(psm, "neck");
    ASSERT_GE(neck, 0);
    struct pose_t {
        const char* name;
        u64 hash;   // of the floats the vertex-by-vertex skinning gave
    };
    const pose_t poses[] = {
        {"rest", 0x1ab3ad3f1589bafeull},
        {"walking", 0xc10089b2f1098f87ull},
        {"walking_grazing_and_standing", 0xa5e46fd90164fc16ull},
        {"looking_with_the_neck_turned", 0x52ac795f8966ac30ull},
        {"leaping", 0xe5681e2c241a18c2ull},
    };
    // Plays an animation from a frame at a priority, moved on by a time and, but for a weight
    // below 0, weighed.
    const auto play = [&](i32 anim, i32 start_frame, i32 priority, f32 time, f32 weight) {
        const i32 ad = h->_psm_adesc_create(psm, anim, start_frame, 0, priority);
        h->psm_adesc_add_time(psm, ad, time);
        if (weight >= 0.0f) h->psm_adesc_set_cur_weight(psm, ad, weight);
    };
    for (u32 step = 0; step < std::size(poses); ++step) {
        SCOPED_TRACE(poses[step].name);
        if (step == 1) {
            play(walk, 0, 0, 0.37f, 0.7f);
        } else if (step == 2) {
            play(graze, 3, 0, 0.9f, 0.6f);
            play(stand, 0, 0, 0.45f, 0.35f);
        } else if (step == 3) {
            play(look, 0, 1, 0.5f, 0.45f);
            quat_t turn;
            turn.set(vec3(0.0f, 1.0f, 0.0f), 35.0f);
            h->psm_bone_set_ext_rot(psm, neck, &turn);
        } else if (step == 4) {
            play(leap, 0, 2, 0.21f, -1.0f);
        }
        const u32 moved = expect_reference_skinning();
        if (step > 0) {
            EXPECT_GT(moved, 100u) << "vertices the pose moves";
        }
        EXPECT_EQ(pose_hash(), poses[step].hash);
    }
}

// A model of two bones (a root and an arm 10 above it, turned by the wave) with two parts; the
// rows give each vertex's bones and weights. Runs of four vertices of one bone and one weight
// (weights of 1, and of 0.75) stand beside vertices of several weights, of no weight (moved by
// the first part's bone, kept by the second's none) and of no normal.
TEST_F(psm_impl_skin_t, every_kind_of_vertex_skins_as_worked_out)
{
    struct row_t {
        u8 bones[4];
        float weights[4];
        bool flat;   // no normal
    };
    constexpr u8 root = 0, arm = 1;
    const row_t rows[] = {
        {{arm}, {1.0f}, false},          {{arm}, {1.0f}, false},       {{arm}, {1.0f}, true},
        {{arm}, {1.0f}, false},          {{arm}, {1.0f}, false},       {{arm}, {0.75f}, false},
        {{arm}, {0.75f}, false},         {{arm}, {0.75f}, false},      {{arm}, {0.75f}, false},
        {{root}, {0.5f}, false},         {{root}, {0.5f}, false},      {{arm}, {0.5f}, false},
        {{root}, {0.5f}, false},         {{root, arm}, {0.3f, 0.7f}, false},
        {{root, arm}, {0.25f, 0.25f}, true},                           {{arm, root, root, arm}, {0.2f, 0.0f, 0.3f, 0.4f}, false},
        {{}, {}, false},                 {{}, {}, true},               {{0, arm}, {0.0f, 1.0f}, false},
        {{root}, {1.0f}, false},         {{root}, {1.0f}, false},      {{root}, {1.0f}, false},
        {{root}, {1.0f}, false},
    };
    psx_builder_t b;
    const float zero[3] = {0, 0, 0}, up[3] = {0, 10, 0}, none[4] = {0, 0, 0, 1};
    b.add_bone("root", -1, zero, none);
    b.add_bone("arm", 0, up, none);
    for (int part = 0; part < 2; ++part) {
        std::vector<psx::vertex_t> verts;
        std::vector<uint16_t> idx;
        for (u32 i = 0; i < std::size(rows); ++i) {
            const float f = static_cast<float>(i) + 3.0f * static_cast<float>(part);
            psx::vertex_t v = psx_vertex(0.37f * f - 3.0f, 0.71f * f, 1.3f - 0.29f * f, -1);
            const float normal[3] = {0.3f - 0.05f * f, 0.8f, 0.1f * f - 1.1f};
            for (int c = 0; c < 3; ++c) v.normal[c] = rows[i].flat ? 0.0f : normal[c];
            std::memcpy(v.bones, rows[i].bones, sizeof v.bones);
            std::memcpy(v.weights, rows[i].weights, sizeof v.weights);
            verts.push_back(v);
            if (i >= 2) idx.insert(idx.end(), {0, static_cast<uint16_t>(i - 1), static_cast<uint16_t>(i)});
        }
        b.add_part(part == 0 ? "on_the_root" : "loose", psx::part_visible, -1, 0, part == 0 ? root : -1, verts, idx);
    }
    b.add_variant("default", 0, 2);
    write_file("/models/kinds.psx", psm_bytes(b.bytes()));
    write_file("/models/wave.psa", psm_bytes(psx_demo_wave()));
    make("/models/kinds.psx");
    if (!impl) return;
    const i32 ad = h->_psm_adesc_create(psm, h->_psm_anim_add_file(psm, "/models/wave.psa"), 0, 0, 0);
    h->psm_adesc_add_time(psm, ad, 0.6f);
    h->psm_adesc_set_cur_weight(psm, ad, 0.8f);
    quat_t tilt;
    tilt.set(vec3(1.0f, 0.2f, 0.0f), -25.0f);
    h->psm_bone_set_ext_rot(psm, root, &tilt);
    EXPECT_GT(expect_reference_skinning(), 30u) << "vertices the pose moves";
}

// A skinned part is lit as its file's normals say, turned with its bones: a root turned half round
// the y axis and an arm on it turned half round the x axis, so that the arm's normals turn half
// round z, whichever way a turn is taken. Each row is a run of vertices of one normal and one
// way of weighing (four of a bone at weight 1 go through the skinning's quads, the rest one by
// one); its skinned normal is worked out here from the builder's normal alone.
//   half round y: (x, y, z) -> (-x, y, -z)     half round z: (x, y, z) -> (-x, -y, z)
TEST_F(psm_impl_skin_t, skinned_normals_turn_with_their_bones)
{
    constexpr u8 root = 0, arm = 1;
    struct row_t {
        const char* name;
        u32 count;           // vertices of the row
        u8 bones[2];
        float weights[2];
        vec3 normal;         // as built
        vec3 skinned;        // after the turns
    };
    const row_t rows[] = {
        {"root_quad", 4, {root}, {1.0f}, vec3(0.6f, 0.0f, 0.8f), vec3(-0.6f, 0.0f, -0.8f)},
        {"arm_quad", 4, {arm}, {1.0f}, vec3(0.0f, 0.6f, 0.8f), vec3(0.0f, -0.6f, 0.8f)},
        {"root_single", 1, {root}, {1.0f}, vec3(0.48f, 0.6f, 0.64f), vec3(-0.48f, 0.6f, -0.64f)},
        {"arm_single", 1, {arm}, {1.0f}, vec3(-0.8f, 0.0f, 0.6f), vec3(0.8f, 0.0f, 0.6f)},
        // Half of each: the sum (-0.6, 0, 0) made unit.
        {"both_halves", 2, {root, arm}, {0.5f, 0.5f}, vec3(0.6f, 0.8f, 0.0f), vec3(-1.0f, 0.0f, 0.0f)},
        {"arm_at_three_quarters", 1, {arm}, {0.75f}, vec3(0.0f, 0.0f, -1.0f), vec3(0.0f, 0.0f, -1.0f)},
    };
    psx_builder_t b;
    const float zero[3] = {0, 0, 0}, up[3] = {0, 10, 0}, none[4] = {0, 0, 0, 1};
    b.add_bone("root", -1, zero, none);
    b.add_bone("arm", 0, up, none);
    std::vector<psx::vertex_t> verts;
    std::vector<uint16_t> idx;
    for (const row_t& r : rows)
        for (u32 i = 0; i < r.count; ++i) {
            const float f = static_cast<float>(verts.size());
            psx::vertex_t v = psx_vertex(0.5f * f - 3.0f, 0.7f * f, 1.0f - 0.3f * f, -1);
            for (int c = 0; c < 3; ++c) v.normal[c] = r.normal[c];
            std::memcpy(v.bones, r.bones, sizeof r.bones);
            std::memcpy(v.weights, r.weights, sizeof r.weights);
            verts.push_back(v);
        }
    for (uint16_t i = 2; i < verts.size(); ++i) idx.insert(idx.end(), {0, static_cast<uint16_t>(i - 1), i});
    b.add_part("turned", psx::part_visible, -1, 0, -1, verts, idx);
    b.add_variant("default", 0, 1);
    write_file("/models/turned.psx", psm_bytes(b.bytes()));
    make("/models/turned.psx");
    if (!impl) return;
    quat_t half_y, half_x;
    half_y.set(vec3(0.0f, 1.0f, 0.0f), 180.0f);
    half_x.set(vec3(1.0f, 0.0f, 0.0f), 180.0f);
    h->psm_bone_set_ext_rot(psm, root, &half_y);
    h->psm_bone_set_ext_rot(psm, arm, &half_x);
    ASSERT_EQ(h->psm_update_gdata(psm, 0), 1);
    const vec3* normals = psm->parts[0].current_normals;
    u32 v = 0;
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        for (u32 i = 0; i < r.count; ++i, ++v)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(normals[v][c], r.skinned[c], 1e-5f) << "vertex " << v << " component " << c;
    }
}

}  // namespace

namespace {

// Deer of one model in a herd: an instance whose animations, times, weights and layers are those
// of one posed before it takes that pose from the model's cache, and its skinned parts from that
// instance; one that differs in any of them, or has a bone turned from outside, blends and skins
// its own, and so does one in step with a pose whose first instance has moved on since it skinned
// or whose last skinning instance is freed.
// Each row's pose and skinned parts are set against the same state posed alone, in a model read
// from a copy of the file (a cache of its own), bit for bit.
TEST_F(psm_impl_skin_t, deer_in_step_share_a_pose_and_the_others_blend_their_own)
{
    const char* const folders[] = {"models/animals/deer"};
    copy_shipped_folders(data_dir, folders);
    const char* const model = "/models/animals/deer/deer.psx";
    struct state_t {
        const char* anims[2];   // played in this order, null: none
        f32 times[2];
        f32 weights[2];
        i32 priorities[2];
        bool neck_turned;
    };
    const state_t first = {{"gallop.psa", "look.psa"}, {0.3f, 0.2f}, {1.0f, 0.5f}, {0, 0}, false};
    struct row_t {
        const char* name;
        state_t state;
        bool shares;               // the pose is taken from the cache
        bool leader_moves_on;      // the first instance in the row's state is posed on and skinned first
    };
    const row_t rows[] = {
        {"in_step", first, true, false},
        {"later_in_the_gallop", {{"gallop.psa", "look.psa"}, {0.31f, 0.2f}, {1.0f, 0.5f}, {0, 0}, false}, false, false},
        {"looking_less", {{"gallop.psa", "look.psa"}, {0.3f, 0.2f}, {1.0f, 0.4f}, {0, 0}, false}, false, false},
        {"looking_over_the_gallop", {{"gallop.psa", "look.psa"}, {0.3f, 0.2f}, {1.0f, 0.5f}, {0, 1}, false}, false, false},
        {"walking", {{"walk.psa", "look.psa"}, {0.3f, 0.2f}, {1.0f, 0.5f}, {0, 0}, false}, false, false},
        {"not_looking", {{"gallop.psa", nullptr}, {0.3f, 0.0f}, {1.0f, 0.0f}, {0, 0}, false}, false, false},
        {"neck_turned", {{"gallop.psa", "look.psa"}, {0.3f, 0.2f}, {1.0f, 0.5f}, {0, 0}, true}, false, false},
        {"in_step_after_the_leader_moved_on", first, true, true},
    };
    std::vector<c_item_t*> made;
    // A posed instance of a model in a state.
    const auto pose = [&](const char* path, const state_t& s) -> psm_impl_t* {
        c_item_t* item = h->_psx_alloc(path, 0, 16);
        if (!item) return nullptr;
        made.push_back(item);
        psm_t* p = h->psm_get_info(item);
        for (int i = 0; i < 2 && s.anims[i]; ++i) {
            const std::string file = std::string("/models/animals/deer/") + s.anims[i];
            const i32 ad = h->_psm_adesc_create(p, h->_psm_anim_add_file(p, file.c_str()), 0, 0, s.priorities[i]);
            h->psm_adesc_add_time(p, ad, s.times[i]);
            h->psm_adesc_set_cur_weight(p, ad, s.weights[i]);
        }
        if (s.neck_turned) {
            quat_t turn;
            turn.set(vec3(0.0f, 1.0f, 0.0f), 35.0f);
            h->psm_bone_set_ext_rot(p, h->psm_bone_find(p, "neck"), &turn);
        }
        h->psm_update_skeleton(p);
        for (u32 i = 0; i < p->part_count; ++i) EXPECT_EQ(h->psm_update_gdata(p, i), 1);
        return static_cast<psm_impl_t*>(p->impl);
    };
    // Whether two instances' parts hold the same floats.
    const auto same_parts = [](const psm_impl_t* a, const psm_impl_t* b) {
        for (u32 i = 0; i < a->pub.part_count; ++i) {
            const size_t bytes = sizeof(vec3) * a->pub.parts[i].vertex_count;
            if (std::memcmp(a->pub.parts[i].current, b->pub.parts[i].current, bytes) != 0 ||
                std::memcmp(a->pub.parts[i].current_normals, b->pub.parts[i].current_normals, bytes) != 0)
                return false;
        }
        return true;
    };
    const psm_impl_t* leader = pose(model, first);
    ASSERT_NE(leader, nullptr);
    const u32 bones = leader->model->bone_count;
    ASSERT_GT(bones, 10u);
    u32 deformed = 0;
    for (u32 i = 0; i < leader->pub.part_count; ++i) deformed += (leader->pub.parts[i].flags & psm_part_deformed) ? 1 : 0;
    ASSERT_GT(deformed, 2u);
    for (u32 r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE(rows[r].name);
        if (rows[r].leader_moves_on) {
            psm_t* p = h->psm_get_info(made.front());
            h->psm_add_time(p, 0.1f);
            for (u32 i = 0; i < p->part_count; ++i) EXPECT_EQ(h->psm_update_gdata(p, i), 1);
        }
        const u32 taken = leader->model->poses.taken, skins_taken = leader->model->poses.skins_taken;
        const psm_impl_t* deer = pose(model, rows[r].state);
        ASSERT_NE(deer, nullptr);
        EXPECT_EQ(leader->model->poses.taken - taken, rows[r].shares ? 1u : 0u) << "poses taken from the cache";
        EXPECT_EQ(leader->model->poses.skins_taken - skins_taken,
                  rows[r].shares && !rows[r].leader_moves_on ? deformed : 0u)
            << "skinned parts taken from the leader";
        // The same state alone in a model of its own.
        const std::string twin = "/models/twin" + std::to_string(r) + "/deer.psx";
        std::filesystem::create_directories(data_dir + "/models/twin" + std::to_string(r));
        std::filesystem::copy_file(data_dir + model, data_dir + twin);
        const psm_impl_t* alone = pose(twin.c_str(), rows[r].state);
        ASSERT_NE(alone, nullptr);
        ASSERT_NE(alone->model, deer->model);
        EXPECT_EQ(std::memcmp(deer->skin, alone->skin, sizeof(mat4) * bones), 0) << "skin matrices";
        EXPECT_EQ(std::memcmp(deer->global, alone->global, sizeof(mat4) * bones), 0) << "bone matrices";
        EXPECT_TRUE(same_parts(deer, alone)) << "skinned parts";
        EXPECT_EQ(rows[r].shares && !rows[r].leader_moves_on,
                  std::memcmp(deer->skin, leader->skin, sizeof(mat4) * bones) == 0)
            << "the pose is the leader's";
    }
    // The last row's deer skinned the first pose's parts last; once it is freed, the next deer in
    // that pose skins its own.
    const psm_impl_t* alone = static_cast<const psm_impl_t*>(h->psm_get_info(made.back())->impl);
    h->psm_free(made[made.size() - 2]);
    made.erase(made.end() - 2);
    const u32 taken = leader->model->poses.taken, skins_taken = leader->model->poses.skins_taken;
    const psm_impl_t* deer = pose(model, first);
    ASSERT_NE(deer, nullptr);
    EXPECT_EQ(leader->model->poses.taken - taken, 1u);
    EXPECT_EQ(leader->model->poses.skins_taken - skins_taken, 0u) << "skinned parts taken from a freed deer";
    EXPECT_TRUE(same_parts(deer, alone));
    for (c_item_t* item : made) h->psm_free(item);
}

}  // namespace
