// The model description reader: a small description gives the model, animation and behaviour
// lines it says, and each kind of wrong line is refused with the line's number, leaving the
// description empty.
#include "tools/psx_description.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/psm/psx_format.h"

namespace {

constexpr const char* small = R"(# a barrel and a bolt
bone root - 0 0 0
bone bolt root 0 0.3 -2
material steel /materials/weapons/steel.mat 4
part barrel steel root tile 6
sweep 16 2 1 0 0
ring 0 0 -10 0.62 0.62
ring 0 0 -39 0.42 0.42
part bolt steel bolt
sweep 8 2 0 1 0
ring 0.5 0.3 -1.8 0.2 0.2
ring 2.1 -0.5 -1.4 0.16 0.16
set weapon barrel bolt
set bare bolt
anim open 1
key 0 bolt 0 0 0 0 0 0
key 0.4 bolt 0 0 0 0 0 60
key 0.8 bolt 0 0 4 0 0 60
behaviours weapon
behaviour open open info 0.5 arrow
)";

psx::model_header_t header_of(const std::vector<uint8_t>& bytes)
{
    psx::model_header_t h{};
    if (bytes.size() >= sizeof h) std::memcpy(&h, bytes.data(), sizeof h);
    return h;
}

// The key of track `track` at frame `frame` of an animation file.
psx::key_t key_of(const std::vector<uint8_t>& bytes, int frame, int track)
{
    psx::anim_header_t h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    psx::key_t k{};
    const size_t at = sizeof h + h.bone_count * psx::name_size + (static_cast<size_t>(frame) * h.bone_count + track) * sizeof k;
    if (at + sizeof k <= bytes.size()) std::memcpy(&k, bytes.data() + at, sizeof k);
    return k;
}

TEST(psx_description, a_description_gives_its_sets_poses_and_behaviours)
{
    psx_description_t d;
    ASSERT_TRUE(d.parse(small, "small.desc"));
    const psx::model_header_t all = header_of(d.model(""));
    EXPECT_EQ(all.part_count, 2u);
    EXPECT_EQ(all.bone_count, 2u);
    EXPECT_EQ(all.material_count, 1u);
    EXPECT_EQ(header_of(d.model("bare")).part_count, 1u);
    EXPECT_TRUE(d.model("none").empty());

    // 30 frames a second: the bolt turns 60 degrees about z by 0.4 s, then slides back 4.
    const std::vector<uint8_t> open = d.anim("open", 30.0f);
    psx::anim_header_t h{};
    ASSERT_GE(open.size(), sizeof h);
    std::memcpy(&h, open.data(), sizeof h);
    EXPECT_EQ(h.frame_count, 31u);
    EXPECT_EQ(h.bone_count, 2u);
    const psx::key_t turned = key_of(open, 12, 1), back = key_of(open, 30, 1), half = key_of(open, 6, 1);
    EXPECT_NEAR(turned.rotation[2], std::sin(30.0f * 3.14159265f / 180.0f), 1e-4);
    EXPECT_NEAR(turned.position[2], -2.0f, 1e-4);
    EXPECT_NEAR(back.position[2], 2.0f, 1e-4);
    EXPECT_NEAR(half.rotation[2], std::sin(15.0f * 3.14159265f / 180.0f), 1e-4);   // eased: half way at half time
    EXPECT_NEAR(key_of(open, 3, 1).rotation[2], std::sin(4.6875f * 3.14159265f / 180.0f), 1e-4);   // 0.25 of the way eases to 0.156
    EXPECT_TRUE(d.anim("close", 30.0f).empty());

    EXPECT_EQ(d.behaviour_lines("weapon"), "  \"open\" { channels { \"c\" { 0 anim { anim : \"open\" } 0.500 info { info : \"arrow\" } } } }\n");
    EXPECT_EQ(d.animation_lines("weapon"), "  \"open\" : \"open.psa\"\n");
    EXPECT_EQ(d.behaviour_lines("other"), "");
}

TEST(psx_description, wrong_lines_are_refused_with_their_number)
{
    struct case_t {
        const char* line;      // appended after the small description
        const char* message;   // a part of the message on stderr
    };
    const case_t cases[] = {
        {"bone root - 0 0 0", "small.desc:21: bone 'root' is named twice"},
        {"bone arm hand 0 0 0", "parent 'hand' is not an earlier bone"},
        {"bone arm - 0 0 0", "only the first bone is a root"},
        {"bone arm root 0 0 nan", "bone wants"},
        {"part grip wood root", "material 'wood' is not described above"},
        {"part grip steel hand", "bone 'hand' is not described above"},
        {"part grip steel root shiny", "part option 'shiny'"},
        {"sweep 2 2 1 0 0", "sides '2' is not a whole number in [3, 64]"},
        {"sweep 8 0.5 1 0 0", "squareness '0.5' is not in [1, 16]"},
        {"sweep 8 2 0 0 0", "side is 0 0 0"},
        {"box 0 0 0 1 1 0", "lo is not below its hi"},
        {"ring 0 0 0 -1 1", "half widths are negative"},
        {"ring 0 0 0 0 1", "only one of them is 0"},
        {"ring 0 0 0 1 1 hand", "ring's bone 'hand'"},
        {"set grip stock", "part 'stock' of set 'grip'"},
        {"set weapon bolt", "set 'weapon' is named twice"},
        {"anim open 1", "anim 'open' is named twice"},
        {"anim slow 61", "anim wants"},
        {"key 2 bolt 0 0 0 0 0 0", "key time '2' is outside its anim"},
        {"key 0.5 bolt 0 0 0 0 0 0", "keys of bone 'bolt' are not in time order"},
        {"key 0.9 hand 0 0 0 0 0 0", "key's bone 'hand'"},
        {"behaviour fire fire", "anim 'fire' is not described above"},
        {"behaviour fire open info 2 arrow", "event wants"},
        {"wobble 1", "unknown line 'wobble'"},
    };
    for (const case_t& c : cases) {
        psx_description_t d;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(d.parse(std::string(small) + c.line + "\n", "small.desc")) << c.line;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.message), std::string::npos) << c.line << " said " << said;
        EXPECT_TRUE(d.bones.empty() && d.parts.empty() && d.anims.empty()) << c.line;
    }
    // A sweep of one ring is found at the end; a file that is not there is named.
    psx_description_t d;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.parse(std::string(small) + "part grip steel root\nsweep 8 2 1 0 0\nring 0 0 0 1 1\n", "small.desc"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("a sweep of part 'grip' has fewer than two rings"), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.read("/nonexistent/model.desc"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot read the model description /nonexistent/model.desc"),
              std::string::npos);
}

// A map's sheet: a "picture" box whose every face shows the part's texture once, the right way
// round seen from outside. A box 12 wide, 2 high and 12 deep:
//
//          -z (forward, far)              top face from above: the picture's top edge far,
//      (-6,-24) +--------+ (6,-24)        its left edge at -x; each side face upright (its
//               |  +y    |                top edge at y 1), its left edge the one on the
//      (-6,-12) +--------+ (6,-12)        viewer's left as he faces it from outside.
//          +z (near)
constexpr const char* sheet = R"(bone root - 0 0 0
material map /materials/maps/demo_hunt.mat 9
part sheet map root
picture -6 -1 -24 6 1 -12
)";

// The vertices of the first part of a model file.
std::vector<psx::vertex_t> first_part_vertices(const std::vector<uint8_t>& bytes)
{
    const psx::model_header_t h = header_of(bytes);
    const size_t parts_at = sizeof h + h.variant_count * sizeof(psx::variant_t) + h.bone_count * sizeof(psx::bone_t) +
                            h.material_count * sizeof(psx::material_t);
    const size_t vertices_at = parts_at + h.part_count * sizeof(psx::part_t);
    psx::part_t part{};
    if (h.part_count < 1 || bytes.size() < vertices_at) return {};
    std::memcpy(&part, bytes.data() + parts_at, sizeof part);
    std::vector<psx::vertex_t> v(part.vertex_count);
    if (bytes.size() < vertices_at + v.size() * sizeof(psx::vertex_t)) return {};
    std::memcpy(v.data(), bytes.data() + vertices_at, v.size() * sizeof(psx::vertex_t));
    return v;
}

TEST(psx_description, a_picture_shows_its_texture_once_on_each_face_the_right_way_round)
{
    psx_description_t d;
    ASSERT_TRUE(d.parse(sheet, "sheet.desc"));
    const std::vector<psx::vertex_t> v = first_part_vertices(d.model(""));
    ASSERT_EQ(v.size(), 24u);
    struct corner_t {
        const char* name;
        float normal[3];
        float position[3];
        float uv[2];
    };
    const corner_t corners[] = {
        {"top_far_left_is_the_pictures_top_left", {0, 1, 0}, {-6, 1, -24}, {0, 0}},
        {"top_near_right_is_its_bottom_right", {0, 1, 0}, {6, 1, -12}, {1, 1}},
        {"top_far_right_is_its_top_right", {0, 1, 0}, {6, 1, -24}, {1, 0}},
        {"bottom_seen_from_below_far_right_is_top_left", {0, -1, 0}, {6, -1, -24}, {0, 0}},
        {"bottom_near_left_is_bottom_right", {0, -1, 0}, {-6, -1, -12}, {1, 1}},
        {"near_side_upright_left_top", {0, 0, 1}, {-6, 1, -12}, {0, 0}},
        {"near_side_right_bottom", {0, 0, 1}, {6, -1, -12}, {1, 1}},
        {"far_side_seen_from_ahead_left_top_at_plus_x", {0, 0, -1}, {6, 1, -24}, {0, 0}},
        {"right_side_left_top_at_the_near_end", {1, 0, 0}, {6, 1, -12}, {0, 0}},
        {"left_side_left_top_at_the_far_end", {-1, 0, 0}, {-6, 1, -24}, {0, 0}},
        {"left_side_right_bottom_at_the_near_end", {-1, 0, 0}, {-6, -1, -12}, {1, 1}},
    };
    for (const corner_t& c : corners) {
        SCOPED_TRACE(c.name);
        int found = 0;
        for (const psx::vertex_t& x : v) {
            bool same = true;
            for (int k = 0; k < 3; ++k) same = same && x.normal[k] == c.normal[k] && x.position[k] == c.position[k];
            if (!same) continue;
            ++found;
            EXPECT_NEAR(x.uv[0], c.uv[0], 1e-6f);
            EXPECT_NEAR(x.uv[1], c.uv[1], 1e-6f);
        }
        EXPECT_EQ(found, 1);
    }

    struct refusal_t {
        const char* text;
        const char* message;
    };
    const refusal_t refusals[] = {
        {"bone root - 0 0 0\npicture 0 0 0 1 1 1\n", "sheet.desc:2: picture before any part"},
        {"picture 0 0 0 1 1\n", "sheet.desc:5: picture wants: picture <lo x y z> <hi x y z>"},
        {"picture 0 0 0 1 1 0\n", "picture's lo is not below its hi on every axis"},
        {"ring 0 0 0 1 1\n", "sheet.desc:5: ring outside a sweep"},
    };
    for (const refusal_t& r : refusals) {
        SCOPED_TRACE(r.text);
        const std::string text = r.text[0] == 'b' ? std::string(r.text) : std::string(sheet) + r.text;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(d.parse(text, "sheet.desc"));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(r.message), std::string::npos) << said;
        EXPECT_TRUE(d.parts.empty());
    }
}

}  // namespace
