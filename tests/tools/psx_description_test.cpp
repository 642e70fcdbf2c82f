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

}  // namespace
