#include "tools/psx_antlers.h"

#include <algorithm>
#include <cmath>

#include "tools/psx_builder.h"

namespace {

// A named bone of a part at its place in the part's frame, turned about z by turn radians (an
// anchor's tine grows along its +y).
struct antler_bone_t {
    const char* name;
    float at[3];
    float turn;
};

// One part: its bones, and the trunk points the geometry follows with the half thickness at the
// base and at the tip.
struct antler_part_def_t {
    const char* file;
    std::vector<antler_bone_t> bones;
    float base_radius, tip_radius;
};

// The trunk runs through the bones named "trunk<n>", in the order they are given.
std::vector<const antler_bone_t*> trunk_of(const antler_part_def_t& part)
{
    std::vector<const antler_bone_t*> trunk;
    for (const antler_bone_t& b : part.bones)
        if (std::string(b.name).rfind("trunk", 0) == 0) trunk.push_back(&b);
    return trunk;
}

std::vector<uint8_t> part_model(const antler_part_def_t& part)
{
    psx_builder_t b;
    const float origin[3] = {0, 0, 0};
    const float upright[4] = {0, 0, 0, 1};
    const int root = b.add_bone("root", -1, origin, upright);
    for (const antler_bone_t& bone : part.bones) {
        const float turn[4] = {0, 0, std::sin(bone.turn * 0.5f), std::cos(bone.turn * 0.5f)};
        (void)b.add_bone(bone.name, root, bone.at, turn);
    }
    const int material = b.add_material(psx_antlers_material, 0);
    // One box round each stretch of the trunk, thinning towards the tip.
    const std::vector<const antler_bone_t*> trunk = trunk_of(part);
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    const size_t stretches = trunk.size() - 1;
    for (size_t i = 0; i < stretches; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(stretches);
        const float r = part.base_radius + (part.tip_radius - part.base_radius) * f;
        float lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(trunk[i]->at[k], trunk[i + 1]->at[k]) - r;
            hi[k] = std::max(trunk[i]->at[k], trunk[i + 1]->at[k]) + r;
        }
        psx_box_faces(lo, hi, -1, 8.0f, &v, &idx);
    }
    (void)b.add_part("antler", psx::part_visible, material, 0, -1, v, idx);
    b.add_variant("default", 0, 1);
    return b.bytes();
}

constexpr float out = -1.5707964f;   // an abnormal tine grows sideways along +x, outward of a right beam
constexpr float down = 3.1415927f;   // a drop tine hangs

// The parts. A beam rises from the skull, sweeps back and then forward over the face (-z); its
// tines stand up from it.
const antler_part_def_t parts[] = {
    {"beam_eight.psx",
     {{"trunk0", {0, 0, 0}, 0},     {"trunk1", {0, 8, 3}, 0},      {"trunk2", {0, 16, 2}, 0},
      {"trunk3", {0, 22, -4}, 0},   {"trunk4", {0, 25, -12}, 0},   {"trunk5", {0, 26, -20}, 0},
      {"pr0", {0, 4, 1}, -0.5f},    {"nr0", {0, 12, 3}, 0},        {"nr1", {0, 19, -1}, 0},
      {"nr2", {0, 24, -8}, 0},      {"ab0", {0, 6, 2}, out},       {"ab1", {0, 14, 3}, down},
      {"inner", {0, 22, -4}, 0}},
     1.5f, 0.8f},
    {"beam_six.psx",
     {{"trunk0", {0, 0, 0}, 0},     {"trunk1", {0, 7, 2}, 0},      {"trunk2", {0, 14, 1}, 0},
      {"trunk3", {0, 19, -5}, 0},   {"trunk4", {0, 21, -12}, 0},   {"pr0", {0, 4, 1}, -0.5f},
      {"nr0", {0, 11, 2}, 0},       {"nr1", {0, 17, -3}, 0},       {"ab0", {0, 9, 2}, out},
      {"inner", {0, 19, -5}, 0}},
     1.3f, 0.7f},
    {"tine_long.psx",
     {{"trunk0", {0, 0, 0}, 0}, {"trunk1", {0, 6, -1}, 0}, {"trunk2", {0, 11, -1}, 0}, {"ab0", {0, 5, -1}, out}},
     0.9f, 0.4f},
    {"tine_short.psx",
     {{"trunk0", {0, 0, 0}, 0}, {"trunk1", {0, 4, -1}, 0}, {"trunk2", {0, 7, -2}, 0}, {"ab0", {0, 3, -1}, out}},
     0.8f, 0.4f},
    {"kicker.psx", {{"trunk0", {0, 0, 0}, 0}, {"trunk1", {0, 3, 0}, 0}, {"trunk2", {0, 5, 1}, 0}}, 0.6f, 0.3f},
    {"drop_tine.psx",
     {{"trunk0", {0, 0, 0}, 0}, {"trunk1", {0, 4, 0}, 0}, {"trunk2", {0, 7, -1}, 0}, {"trunk3", {0, 9, -1}, 0}},
     0.7f, 0.3f},
};

}  // namespace

std::vector<psx_antlers_file_t> psx_antlers_files()
{
    std::vector<psx_antlers_file_t> files;
    for (const antler_part_def_t& p : parts) files.push_back({p.file, part_model(p)});
    return files;
}
