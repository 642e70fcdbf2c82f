#include "tools/psx_bits.h"

#include "tools/psx_builder.h"

namespace {

struct box_t {
    const char* part;
    float lo[3], hi[3];
    const char* material;
};

// A model with one root bone and one box part per row, each with its material, in the variant
// "default".
std::vector<uint8_t> boxes_model(const std::vector<box_t>& boxes)
{
    psx_builder_t b;
    const float origin[3] = {0, 0, 0};
    const float upright[4] = {0, 0, 0, 1};
    (void)b.add_bone("root", -1, origin, upright);
    for (const box_t& x : boxes) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        psx_box_faces(x.lo, x.hi, 0, 4.0f, &v, &idx);
        b.add_part(x.part, psx::part_visible, b.use_material(x.material, 0), 0, 0, v, idx);
    }
    b.add_variant("default", 0, static_cast<uint32_t>(boxes.size()));
    return b.bytes();
}

// The flash flickers: its root moves forward and back along -z three times in 0.1 s.
std::vector<uint8_t> flicker()
{
    psa_builder_t a;
    a.frame_rate = 60.0f;
    a.tracks = {"root"};
    const float offsets[] = {0.0f, -1.5f, 0.5f, -1.0f, 0.0f, -0.5f, 0.0f};
    for (float z : offsets) {
        psx::key_t k{};
        k.rotation[3] = 1.0f;
        k.position[2] = z;
        a.keys.push_back(k);
    }
    return a.bytes();
}

}  // namespace

// Units are world units (2 cm); the flash and the arrow point along -z.
std::vector<psx_bits_file_t> psx_bits_files()
{
    const char* const flash = "/materials/effects/flash.mat";
    return {
        {"flash.psx", boxes_model({{"core", {-1, -1, -4}, {1, 1, 0}, flash}, {"spikes", {-3, -0.3f, -2}, {3, 0.3f, -1}, flash}})},
        {"flash.psa", flicker()},
        {"case.psx", boxes_model({{"case", {-0.25f, -0.25f, -1.5f}, {0.25f, 0.25f, 1.5f}, "/materials/bits/brass.mat"}})},
        {"arrow.psx", boxes_model({{"shaft", {-0.2f, -0.2f, 0}, {0.2f, 0.2f, 40}, "/materials/bits/arrow_shaft.mat"},
                                   {"fletch", {-0.8f, -0.8f, 32}, {0.8f, 0.8f, 38}, "/materials/bits/arrow_fletch.mat"}})},
    };
}
