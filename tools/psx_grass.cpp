/*
 * Builds each grass model in memory as one mesh: the shapes are gathered into a shared vertex and
 * index list, which becomes a single part with one material and one variant. The bytes are
 * returned for the caller to write.
 */
#include "tools/psx_grass.h"

#include <cmath>

#include "tools/psx_shapes.h"

namespace {

constexpr uint32_t matter_foliage = 14;   // data/materials/matters.txt
constexpr float pi = 3.14159265f;

// A blade: a card of width w and height h through the y axis, turned by angle (radians) about
// y, lit on both sides.
void add_blade(float w, float h, float angle, std::vector<psx::vertex_t>* v, std::vector<uint16_t>* idx)
{
    // Half the width along x and z, so the card is centred on the axis: width 16 at 60 degrees
    // gives c = 4 and s = 6.93.
    const float c = std::cos(angle) * w * 0.5f, s = std::sin(angle) * w * 0.5f;
    psx_sheet({{{-c, 0, -s}}, {{-c, h, -s}}}, {{{c, 0, s}}, {{c, h, s}}}, -1, v, idx);
}

}  // namespace

std::vector<uint8_t> psx_grass_tuft()
{
    psx_builder_t b;
    const int m = b.add_material("/materials/grass/blades.mat", matter_foliage);
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    // Angles of 0, 60 and 120 degrees space the cards evenly, since a half turn brings a card back
    // onto itself.
    for (int k = 0; k < 3; ++k) add_blade(16.0f, 24.0f, static_cast<float>(k) * pi / 3.0f, &v, &idx);
    b.add_part("blades", psx::part_visible, m, matter_foliage, -1, v, idx);
    b.add_variant("default", 0, 1);
    return b.bytes();
}

std::vector<uint8_t> psx_grass_flower()
{
    psx_builder_t b;
    const int m = b.add_material("/materials/grass/flower.mat", matter_foliage);
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    add_blade(3.0f, 30.0f, 0.0f, &v, &idx);
    add_blade(3.0f, 30.0f, pi / 2.0f, &v, &idx);
    // The head starts at y = 30, where the stalk ends; change both together.
    const float lo[3] = {-3, 30, -3}, hi[3] = {3, 36, 3};
    psx_box_faces(lo, hi, -1, 4.0f, &v, &idx);
    b.add_part("flower", psx::part_visible, m, matter_foliage, -1, v, idx);
    b.add_variant("default", 0, 1);
    return b.bytes();
}
