// The model plug-in's skinning as a player sees it: two deer of the shipped species in the demo
// valley, one near the hunter and one far off, drawn by the GL device offscreen (llvmpipe). With
// the world held still, each deer's drawn parts are skinned afresh by the plug-in's own loop and
// checked vertex by vertex against a plain skinning worked out here from the model's rest
// vertices, weights and the pose's skin matrices (the engine's row transform per bone, the sums
// divided by the weights' total, the normal made unit); then the frame is drawn again with the
// plain skinning's vertices in the deer's parts, and must not differ by one pixel.
// TW_FRAME_DUMP=<folder> keeps the frames as PNGs for a look.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "platform/psm/psm_inst.h"
#include "render/render.h"
#include "tests/support/gl_level.h"

namespace {

constexpr int frame_width = 640;
constexpr int frame_height = 480;

// The hunter starts at (2560, 2560) facing along -x and -z; the near deer stands 340 units ahead of
// him, the far one 2300 units ahead and 8 degrees to his left, clear of the near one and of the
// hut and the pines, both turned across his view.
const std::string skin_mission =
    "general { area = \"demo_hunt\" name = \"Skinning\" time = 12 }\n"
    "goals { slot0 = \"deer\" }\n"
    "animals {\n"
    "    near { species = \"deer\" type = \"buck\" position = (2320, 60, 2320) orientation = (1, 0, -1)"
    " scale = (1, 1, 1) score = 60 weight = 60 }\n"
    "    far { species = \"deer\" type = \"doe\" position = (706, 60, 1162) orientation = (-1, 0, 1)"
    " scale = (1, 1, 1) score = 60 weight = 60 }\n"
    "}\n";

struct frame_t {
    std::vector<u8> pixels;   // 3 bytes a pixel, the top row first
    int width = 0;
    int height = 0;
};

// The plain skinning of one vertex of a part in the instance's current pose.
void plain_skin(const psm_impl_t& impl, const psx_part_data_t& p, u32 v, vec3* position, vec3* normal)
{
    const vec3& c = p.info.corners[v];
    const vec3& n = p.info.normals[v];
    vec3 out(0, 0, 0), outn(0, 0, 0);
    float total = 0.0f;
    for (u32 k = 0; k < psx::max_weights; ++k) {
        const float w = p.weights[4 * v + k];
        if (!(w > 0.0f)) continue;
        const mat4& m = impl.skin[p.bone_ids[4 * v + k]];
        out += mult_point(m, c) * w;
        outn += mult_normal(m, n) * w;
        total += w;
    }
    if (!(total > 0.0f)) {
        out = p.bone >= 0 ? mult_point(impl.skin[p.bone], c) : c;
        outn = p.bone >= 0 ? mult_normal(impl.skin[p.bone], n) : n;
    } else if (total != 1.0f) {
        out = vec3(out.x / total, out.y / total, out.z / total);
    }
    const float len = outn.length();
    *position = out;
    *normal = len > 0.0f ? vec3(outn.x / len, outn.y / len, outn.z / len) : outn;
}

// Within float rounding: a few units in the last place of the larger value, or of 1 near zero.
bool rounding_close(float a, float b)
{
    return std::fabs(a - b) <= 4e-6f * std::max({1.0f, std::fabs(a), std::fabs(b)});
}

class psm_skinning_t : public gl_level_test_t {
protected:
    game_world_proc* w = nullptr;
    ai_simple_t* deer[2] = {};    // near, far
    psm_impl_t* impl[2] = {};

    void SetUp() override
    {
        gl_level_test_t::SetUp();
        write_file("/skinning/skin.def", skin_mission);
    }

    void start()
    {
        w = open_gl_level("640x480x32x0", "start /skinning/skin.def");
        if (skipped_no_egl) GTEST_SKIP() << "no EGL surfaceless platform here";
        ASSERT_NE(w, nullptr);
        run_frames(30);   // the fade in from black once the level is ready
        ai_environment_t* ai = ai_environment_of(w->bridge);
        ASSERT_NE(ai, nullptr);
        ASSERT_EQ(ai->animal_count, 2u);
        for (u32 i = 0; i < 2; ++i) {
            deer[i] = dynamic_cast<ai_simple_t*>(static_cast<entity_base_t*>(ai->animal_item(i)->data));
            ASSERT_NE(deer[i], nullptr);
            pba_inst_t* inst = deer[i]->instance();
            psm_t* psm = inst ? inst->psm() : nullptr;
            ASSERT_NE(psm, nullptr);
            impl[i] = static_cast<psm_impl_t*>(psm->impl);
        }
        EXPECT_EQ(deer[0]->view_state, animal_view_near);
        EXPECT_EQ(deer[1]->view_state, animal_view_far);
        game_client_ptr->freeze_world(true);   // from here on no pose changes
        run_frames(2);
    }

    frame_t frame(const std::string& name)
    {
        frame_t f;
        EXPECT_TRUE(read_gl_frame(1, name, &f.pixels, &f.width, &f.height));
        return f;
    }

public:
    // Every deformed part the deer's last frame drew: shown, and skinned to the current pose.
    static std::vector<u32> drawn_parts(const psm_impl_t& m)
    {
        std::vector<u32> parts;
        for (u32 i = 0; i < m.pub.part_count; ++i)
            if (m.visible[i] && (m.pub.parts[i].flags & psm_part_deformed) && m.skinned_serial[i] == m.pose_serial)
                parts.push_back(i);
        return parts;
    }
};

// Every vertex of every part the deer's last frame drew matches the plain skinning within float
// rounding, and some lie away from their rest (the check sees a pose).
void expect_plain_skinning(const psm_impl_t& m)
{
    const std::vector<u32> parts = psm_skinning_t::drawn_parts(m);
    ASSERT_GE(parts.size(), 2u) << "the deer's moving parts are drawn";
    u32 checked = 0, off_rest = 0;
    for (u32 i : parts) {
        const psx_part_data_t& p = m.model->parts[m.first_part + i];
        for (u32 v = 0; v < p.info.vertex_count; ++v, ++checked) {
            vec3 position, normal;
            plain_skin(m, p, v, &position, &normal);
            const vec3& got = m.pub.parts[i].current[v];
            const vec3& got_normal = m.pub.parts[i].current_normals[v];
            for (int c = 0; c < 3; ++c) {
                ASSERT_TRUE(rounding_close(got[c], position[c]))
                    << m.pub.parts[i].name << " vertex " << v << " position " << c << ": " << got[c] << " against "
                    << position[c];
                ASSERT_TRUE(rounding_close(got_normal[c], normal[c]))
                    << m.pub.parts[i].name << " vertex " << v << " normal " << c << ": " << got_normal[c] << " against "
                    << normal[c];
            }
            off_rest += (position - p.info.corners[v]).length() > 0.5f ? 1 : 0;
        }
    }
    EXPECT_GT(checked, 500u);
    EXPECT_GT(off_rest, 0u) << "the pose moves the deer's vertices from their rest";
}

// Both deer turn their necks while the rest of them stands (the pose changes for the neck's
// bones alone); at the next draw every part they draw is as the plain skinning has it: the parts
// the neck moves are skinned again, the others keep theirs. Then every drawn part is skinned
// afresh; the same frame drawn from the plain skinning's vertices is the same picture, pixel for
// pixel. Collapsing either deer changes the picture, so both are in it.
TEST_F(psm_skinning_t, near_and_far_deer_draw_as_the_plain_skinning_does)
{
    start();
    if (IsSkipped()) return;
    std::vector<vec3> head_before[2];
    for (int d = 0; d < 2; ++d) {
        psm_t* psm = &impl[d]->pub;
        const i32 neck = host->psm_bone_find(psm, "neck");
        const i32 head = host->psm_part_find(psm, "head");
        ASSERT_GE(neck, 0);
        ASSERT_GE(head, 0);
        head_before[d].assign(psm->parts[head].current, psm->parts[head].current + psm->parts[head].vertex_count);
        quat_t turn;
        turn.set(vec3(0.0f, 1.0f, 0.0f), 35.0f);
        host->psm_bone_set_ext_rot(psm, neck, &turn);
    }
    run_frames(1);
    for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE(d == 0 ? "near deer, neck turned" : "far deer, neck turned");
        expect_plain_skinning(*impl[d]);
        const psm_part_t& head = impl[d]->pub.parts[host->psm_part_find(&impl[d]->pub, "head")];
        EXPECT_GT((head.current[0] - head_before[d][0]).length(), 1.0f) << "the head turns with the neck";
    }

    for (psm_impl_t* m : impl)
        for (u32& serial : m->skinned_serial) serial = 0;   // the next draw skins every drawn part
    const frame_t skinned = frame("skinning_plugin");
    ASSERT_EQ(skinned.width, frame_width);
    ASSERT_EQ(skinned.height, frame_height);
    for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE(d == 0 ? "near deer" : "far deer");
        expect_plain_skinning(*impl[d]);
    }

    // The same frame from the plain skinning's vertices (the pose is unchanged, so the draw does
    // not skin again).
    for (psm_impl_t* m : impl)
        for (u32 i : drawn_parts(*m)) {
            const psx_part_data_t& p = m->model->parts[m->first_part + i];
            for (u32 v = 0; v < p.info.vertex_count; ++v)
                plain_skin(*m, p, v, &m->parts[i].current[v], &m->parts[i].current_normals[v]);
        }
    const frame_t plain = frame("skinning_plain");
    ASSERT_EQ(plain.pixels.size(), skinned.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < plain.pixels.size(); ++i) differing += plain.pixels[i] != skinned.pixels[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "bytes of the frame that differ";

    for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE(d == 0 ? "near deer" : "far deer");
        psm_impl_t* m = impl[d];
        std::vector<std::vector<vec3>> kept;
        for (u32 i : drawn_parts(*m)) {
            kept.emplace_back(m->parts[i].current, m->parts[i].current + m->parts[i].vertex_count);
            for (u32 v = 0; v < m->parts[i].vertex_count; ++v) m->parts[i].current[v] = vec3(0, 0, 0);
        }
        const frame_t collapsed = frame(d == 0 ? "skinning_near_collapsed" : "skinning_far_collapsed");
        size_t changed = 0;
        for (size_t i = 0; i < collapsed.pixels.size(); i += 3)
            changed += std::memcmp(&collapsed.pixels[i], &plain.pixels[i], 3) != 0 ? 1 : 0;
        EXPECT_GT(changed, d == 0 ? 2000u : 40u) << "pixels the deer covers";
        size_t k = 0;
        for (u32 i : drawn_parts(*m)) std::copy(kept[k].begin(), kept[k].end(), m->parts[i].current), ++k;
    }
}

}  // namespace
