// The model description reader: a small description gives the model, animation and behaviour
// lines it says, and each kind of wrong line is refused with the line's number, leaving the
// description empty.
#include "tools/psx_description.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/psm/psx_format.h"

namespace {

// The refused cases append to this text, so the state it ends in matters as much as its content:
// "bolt" is the last part and its sweep still takes rings, "open" is the last anim with its last
// bolt key at 0.8 s, and "weapon" is the current group. It is twenty lines long and ends in a
// newline, so adding or removing a line here shifts every line number expected after it.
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
    // Bytes too short for a header leave it all zero, so a model that was not written shows up as
    // counts of 0 in the caller's checks instead of a read past the end.
    psx::model_header_t h{};
    if (bytes.size() >= sizeof h) std::memcpy(&h, bytes.data(), sizeof h);
    return h;
}

// The key of track `track` at frame `frame` of an animation file.
psx::key_t key_of(const std::vector<uint8_t>& bytes, int frame, int track)
{
    // The header is copied without a size check, so the caller must first make sure that the file
    // holds one. Only the key itself is checked, and a key past the end comes back all zero.
    psx::anim_header_t h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    psx::key_t k{};
    // The bone names follow the header, one fixed-size name per bone, and then the keys frame by
    // frame with one per bone in each. With 2 bones, track 1 of frame 12 is key 12 * 2 + 1 = 25,
    // counted from 0.
    const size_t at = sizeof h + h.bone_count * psx::name_size + (static_cast<size_t>(frame) * h.bone_count + track) * sizeof k;
    if (at + sizeof k <= bytes.size()) std::memcpy(&k, bytes.data() + at, sizeof k);
    return k;
}

TEST(psx_description, a_description_gives_its_sets_poses_and_behaviours)
{
    psx_description_t d;
    ASSERT_TRUE(d.parse(small, "small.desc"));
    // The empty set name takes every part of the description, here barrel and bolt, while "bare"
    // below lists the bolt alone and so gives one part.
    const psx::model_header_t all = header_of(d.model(""));
    EXPECT_EQ(all.part_count, 2u);
    EXPECT_EQ(all.bone_count, 2u);
    EXPECT_EQ(all.material_count, 1u);
    EXPECT_EQ(header_of(d.model("bare")).part_count, 1u);
    // A set that is not described gives no bytes at all, not a model without parts.
    EXPECT_TRUE(d.model("none").empty());

    // 30 frames a second: the bolt turns 60 degrees about z by 0.4 s, then slides back 4.
    const std::vector<uint8_t> open = d.anim("open", 30.0f);
    psx::anim_header_t h{};
    ASSERT_GE(open.size(), sizeof h);
    std::memcpy(&h, open.data(), sizeof h);
    // One second at 30 frames a second is 30 steps, and the frames at both ends are written: 30 +
    // 1 = 31.
    EXPECT_EQ(h.frame_count, 31u);
    EXPECT_EQ(h.bone_count, 2u);
    // Frame 12 is 0.4 s, exactly on the second key. Frame 30 is 1 s, past the last key at 0.8 s,
    // so it also shows that the last pose is held to the end of the anim. Frame 6 is 0.2 s, midway
    // between the first two keys.
    const psx::key_t turned = key_of(open, 12, 1), back = key_of(open, 30, 1), half = key_of(open, 6, 1);
    // The rotation is a quaternion, whose z is the sine of half the angle: a turn of 60 degrees
    // gives sin 30 = 0.5.
    EXPECT_NEAR(turned.rotation[2], std::sin(30.0f * 3.14159265f / 180.0f), 1e-4);
    // A key's position is an offset from where the bone rests. The bolt rests at z -2, so an
    // offset of 0 leaves it there, and the offset of 4 in the last key brings it to -2 + 4 = 2.
    EXPECT_NEAR(turned.position[2], -2.0f, 1e-4);
    EXPECT_NEAR(back.position[2], 2.0f, 1e-4);
    EXPECT_NEAR(half.rotation[2], std::sin(15.0f * 3.14159265f / 180.0f), 1e-4);   // eased: half way at half time
    // Frame 3 is 0.1 s, a quarter of the way to the key at 0.4 s. Easing by 3t^2 - 2t^3 gives
    // 0.1875 - 0.03125 = 0.15625, so the turn is 60 * 0.15625 = 9.375 degrees and its half is
    // 4.6875. Straight interpolation would give 7.5 here, which is why this frame is checked as
    // well as the half-way one, where both agree.
    EXPECT_NEAR(key_of(open, 3, 1).rotation[2], std::sin(4.6875f * 3.14159265f / 180.0f), 1e-4);   // 0.25 of the way eases to 0.156
    EXPECT_TRUE(d.anim("close", 30.0f).empty());

    // The text is compared whole, spaces and line end included. The event time, written 0.5 in the
    // description, comes out with three decimals.
    EXPECT_EQ(d.behaviour_lines("weapon"), "  \"open\" { channels { \"c\" { 0 anim { anim : \"open\" } 0.500 info { info : \"arrow\" } } } }\n");
    EXPECT_EQ(d.animation_lines("weapon"), "  \"open\" : \"open.psa\"\n");
    EXPECT_EQ(d.behaviour_lines("other"), "");
}

// A description of `count` lines made by line(i): the bones or parts up to a limit and one past.
std::string lines_of(int count, const std::function<std::string(int)>& line)
{
    // Each line gets its own newline, so line(i) lands on line i + 1 of the text when nothing
    // stands before it.
    std::string text;
    for (int i = 0; i < count; ++i) text += line(i) + "\n";
    return text;
}

// One bone over the limit of 128, one part over the limit of 256, a material path one character
// over 63; each at its limit reads.
std::string bones(int count)
{
    return lines_of(count, [](int i) { return i == 0 ? std::string("bone b0 - 0 0 0") : "bone b" + std::to_string(i) + " b0 0 1 0"; });
}
std::string parts(int count)
{
    return "bone root - 0 0 0\nmaterial steel /materials/weapons/steel.mat\n" +
           lines_of(count, [](int i) { return "part p" + std::to_string(i) + " steel root"; });
}
std::string material_path(size_t length)
{
    // "/materials/" is 11 characters and ".mat" is 4, so 15 are fixed and the x's fill the rest:
    // 49 of them for a length of 64. A length below 15 would wrap round, as size_t has no negative
    // values.
    const std::string path = "/materials/" + std::string(length - 15, 'x') + ".mat";
    return "bone root - 0 0 0\nmaterial steel " + path + "\n";
}

TEST(psx_description, wrong_lines_are_refused_with_their_number)
{
    struct case_t {
        const char* name;
        std::string text;      // the whole description
        std::string message;   // a part of the message on stderr
    };
    const std::string s = small;   // each wrong line is appended to the small description: line 21 on
    // Each case should break one rule only, or an earlier check may answer with another message. A
    // key for an unknown bone is therefore put at 0.9 s, inside the one-second anim, and an
    // appended ring needs no sweep of its own because the bolt's is still open. Cases about
    // something missing or about a limit bring their whole text instead of starting from the small
    // one.
    const case_t cases[] = {
        {"bone_named_twice", s + "bone root - 0 0 0", "small.desc:21: bone 'root' is named twice"},
        {"parent_described_later", s + "bone arm hand 0 0 0", "parent 'hand' is not an earlier bone"},
        {"second_root", s + "bone arm - 0 0 0", "only the first bone is a root"},
        {"bone_at_nan", s + "bone arm root 0 0 nan", "bone wants"},
        {"bone_name_of_32", s + "bone " + std::string(32, 'b') + " root 0 0 0", "is longer than 31 characters"},
        {"bone_129", bones(129), "small.desc:129: more than 128 bones"},
        {"no_bone", "material steel /m.mat", ": no bone"},
        {"material_named_twice", s + "material steel /materials/weapons/wood.mat", "material 'steel' is named twice"},
        {"material_path_of_64", material_path(64), "small.desc:2: material path '/materials/"},
        {"matter_256", s + "material wood /w.mat 256", "matter '256' is not a whole number in [0, 255]"},
        {"part_of_unknown_material", s + "part grip wood root", "material 'wood' is not described above"},
        {"part_on_unknown_bone", s + "part grip steel hand", "bone 'hand' is not described above"},
        {"part_option", s + "part grip steel root shiny", "part option 'shiny'"},
        {"part_named_twice", s + "part bolt steel root", "part 'bolt' is named twice"},
        {"part_name_of_32", s + "part " + std::string(32, 'p') + " steel root", "' is longer than 31 characters"},
        {"part_257", parts(257), "small.desc:259: more than 256 parts"},
        {"sweep_before_any_part", "bone root - 0 0 0\nsweep 8 2 1 0 0", "small.desc:2: sweep before any part"},
        {"sweep_of_2_sides", s + "sweep 2 2 1 0 0", "sides '2' is not a whole number in [3, 64]"},
        {"sweep_squareness", s + "sweep 8 0.5 1 0 0", "squareness '0.5' is not in [1, 16]"},
        {"sweep_side_0", s + "sweep 8 2 0 0 0", "side is 0 0 0"},
        {"box_inside_out", s + "box 0 0 0 1 1 0", "lo is not below its hi"},
        {"ring_negative", s + "ring 0 0 0 -1 1", "half widths are negative"},
        {"ring_half_a_tip", s + "ring 0 0 0 0 1", "only one of them is 0"},
        {"ring_on_unknown_bone", s + "ring 0 0 0 1 1 hand", "ring's bone 'hand'"},
        //  a sweep's rings: ... (tip) (tip): no side between two points
        {"two_tips_in_a_row", s + "ring 0 0 -1 0 0\nring 0 0 -2 0 0", "small.desc:22: two tips in a row"},
        {"ring_after_a_box", s + "box 0 0 0 1 1 1\nring 0 0 0 1 1", "small.desc:22: ring outside a sweep"},
        {"ring_of_a_part_without_sweep", s + "part grip steel root\nring 0 0 0 1 1", "small.desc:22: ring outside a sweep"},
        {"ring_before_any_part", "bone root - 0 0 0\nring 0 0 0 1 1", "small.desc:2: ring outside a sweep"},
        {"set_of_unknown_part", s + "set grip stock", "part 'stock' of set 'grip'"},
        {"set_named_twice", s + "set weapon bolt", "set 'weapon' is named twice"},
        {"anim_named_twice", s + "anim open 1", "anim 'open' is named twice"},
        {"anim_of_61_s", s + "anim slow 61", "anim wants"},
        {"anim_named_as_a_path", s + "anim ../open 1", "anim name '../open' is not made of letters, digits, '_' and '-'"},
        {"key_before_any_anim", "bone root - 0 0 0\nkey 0 root 0 0 0 0 0 0", "small.desc:2: key before any anim"},
        {"key_after_its_anim", s + "key 2 bolt 0 0 0 0 0 0", "key time '2' is outside its anim"},
        {"keys_out_of_order", s + "key 0.5 bolt 0 0 0 0 0 0", "keys of bone 'bolt' are not in time order"},
        {"key_of_unknown_bone", s + "key 0.9 hand 0 0 0 0 0 0", "key's bone 'hand'"},
        {"behaviour_before_any_group", "bone root - 0 0 0\nanim a 1\nbehaviour a a", "small.desc:3: behaviour before any 'behaviours' group"},
        {"behaviour_of_unknown_anim", s + "behaviour fire fire", "anim 'fire' is not described above"},
        {"behaviour_named_twice", s + "behaviour open open", "behaviour 'open' is named twice in group 'weapon'"},
        {"behaviour_name_quoted", s + "behaviour \"fire\" open", "behaviour name '\"fire\"' is not made of"},
        {"event_after_its_anim", s + "behaviour fire open info 2 arrow", "event wants"},
        {"event_text_quoted", s + "behaviour fire open info 0.5 ar\"row", "event text 'ar\"row' holds a '\"'"},
        {"unknown_line", s + "wobble 1", "unknown line 'wobble'"},
        {"sweep_of_one_ring", s + "part grip steel root\nsweep 8 2 1 0 0\nring 0 0 0 1 1", "a sweep of part 'grip' has fewer than two rings"},
    };
    // Every case gets a fresh reader, so the empty lists at the end show that a refusal drops what
    // the same parse had already taken in: in the cases built on the small description, twenty
    // good lines come before the wrong one.
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        psx_description_t d;
        // The capture has to be closed by GetCapturedStderr before the next one starts, so nothing
        // between the two may leave the loop early.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(d.parse(c.text + "\n", "small.desc"));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_TRUE(d.bones.empty() && d.materials.empty() && d.parts.empty() && d.anims.empty() && d.behaviours.empty());
    }
    // At the limits the same descriptions read.
    for (const std::string& text : {bones(128), parts(256), material_path(63)}) {
        psx_description_t d;
        // Only the first 80 characters are shown on a failure, as these texts run to hundreds of
        // lines.
        EXPECT_TRUE(d.parse(text, "small.desc")) << text.substr(0, 80);
    }
    // A file that is not there is named.
    psx_description_t d;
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
    // The file holds the header, variants, bones, materials and the table of all parts, in that
    // order. The first part's vertices start right after the whole table, not after the first
    // entry.
    const size_t parts_at = sizeof h + h.variant_count * sizeof(psx::variant_t) + h.bone_count * sizeof(psx::bone_t) +
                            h.material_count * sizeof(psx::material_t);
    const size_t vertices_at = parts_at + h.part_count * sizeof(psx::part_t);
    psx::part_t part{};
    // This check comes before the copy of the part entry: a file that reaches vertices_at holds
    // the complete table. Empty bytes give a zeroed header and end here by its part count of 0.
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
    // Six faces with four vertices each. A box corner cannot be shared between faces, because the
    // normal and the texture position differ on each of the three that meet there.
    ASSERT_EQ(v.size(), 24u);
    struct corner_t {
        const char* name;
        float normal[3];
        float position[3];
        float uv[2];
    };
    // In these uv pairs 0, 0 is the picture's top left and v grows downward. The left edge depends
    // on where the viewer stands: facing the far side from ahead he looks toward +z and has +x on
    // his left, so that face's top left is at x 6. Two opposite corners fix a face's direction,
    // and the top has a third one.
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
            // The normal picks the face, since the position alone would match three vertices.
            // Comparing floats exactly works because the box's corners are small whole numbers and
            // the normals are 0, 1 or -1.
            for (int k = 0; k < 3; ++k) same = same && x.normal[k] == c.normal[k] && x.position[k] == c.position[k];
            if (!same) continue;
            ++found;
            EXPECT_NEAR(x.uv[0], c.uv[0], 1e-6f);
            EXPECT_NEAR(x.uv[1], c.uv[1], 1e-6f);
        }
        // None found means that the face or its corner is missing, and the uv checks above would
        // then never have run. More than one means that the face was written twice.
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
    // The reader that has just taken the sheet is used again on purpose here: the empty parts list
    // after each refusal shows that a failed parse also clears what an earlier, successful one
    // left behind.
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
