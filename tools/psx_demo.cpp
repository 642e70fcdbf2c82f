/*
 * Builds a small model and two animations with the builders, from fixed numbers, so repeated calls
 * give the same bytes. The animations' track names match the model's bones.
 */
#include "tools/psx_demo.h"

#include <cmath>

#include "tools/psx_builder.h"

namespace {

// Twelve triangles of an axis-aligned box, every vertex on one bone.
void add_box(psx_builder_t* b, const char* name, const float lo[3], const float hi[3], int material, int bone)
{
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    // Eight shared corners without texture coordinates of their own, unlike the faced boxes.
    psx_box_vertices(lo, hi, bone, &v, &idx);
    b->add_part(name, psx::part_visible, material, 0, bone, v, idx);
}

psx::key_t key(float x, float y, float z, float angle_z)
{
    psx::key_t k{};
    k.position[0] = x;
    k.position[1] = y;
    k.position[2] = z;
    // Half the angle, as quaternions want: 90 degrees gives z and w of about 0.707.
    k.rotation[2] = std::sin(angle_z * 0.5f);
    k.rotation[3] = std::cos(angle_z * 0.5f);
    return k;
}

}  // namespace

std::vector<uint8_t> psx_demo_model()
{
    psx_builder_t b;
    const float zero[3] = {0, 0, 0}, up[3] = {0, 10, 0}, none[4] = {0, 0, 0, 1};
    const int root = b.add_bone("root", -1, zero, none);
    const int arm = b.add_bone("arm", root, up, none);
    const int fur = b.add_material("/materials/fur", 3);
    const int antler = b.add_material("/materials/antler", 5);
    const float blo[3] = {-5, 0, -5}, bhi[3] = {5, 10, 5};
    // The box starts at y 10, where the arm bone rests, so turning the bone swings it about its
    // lower end.
    const float alo[3] = {-1, 10, -1}, ahi[3] = {1, 20, 1};
    add_box(&b, "body", blo, bhi, fur, root);
    add_box(&b, "arm", alo, ahi, antler, arm);
    b.add_variant("default", 0, 2);
    b.add_variant("body_only", 0, 1);
    return b.bytes();
}

std::vector<uint8_t> psx_demo_wave()
{
    psa_builder_t a;
    a.tracks = {"root", "arm"};
    for (int f = 0; f <= 30; ++f) {
        a.keys.push_back(key(0, 0, 0, 0));
        // Keys hold the whole translation, so the rest offset of 10 is repeated; frame 15 stands
        // at 45 degrees.
        a.keys.push_back(key(0, 10, 0, static_cast<float>(M_PI / 2) * static_cast<float>(f) / 30.0f));
    }
    return a.bytes();
}

std::vector<uint8_t> psx_demo_walk()
{
    psa_builder_t a;
    a.flags = psx::anim_root_motion;
    a.tracks = {"root"};
    for (int f = 0; f <= 30; ++f) a.keys.push_back(key(0, 0, -2.0f * static_cast<float>(f), 0));
    return a.bytes();
}
