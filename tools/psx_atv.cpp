#include "tools/psx_atv.h"

#include <cstdio>
#include <filesystem>

#include "tools/psx_builder.h"

namespace {

constexpr uint32_t matter_metal = 10;
const float upright[4] = {0, 0, 0, 1};

struct wheel_bone_t {
    const char* name;
    float x, z;
};
const wheel_bone_t wheel_bones[4] = {{"fl", -psx_atv_wheel_x, -psx_atv_wheel_z},
                                     {"fr", psx_atv_wheel_x, -psx_atv_wheel_z},
                                     {"rl", -psx_atv_wheel_x, psx_atv_wheel_z},
                                     {"rr", psx_atv_wheel_x, psx_atv_wheel_z}};

// The body: "enter" at the left side (where the rider gets on), the four wheel bones and the
// two exhaust bones at the back; one box of a frame between the wheels.
std::vector<uint8_t> body()
{
    psx_builder_t b;
    const float enter[3] = {-50, 0, 0};
    const int root = b.add_bone("enter", -1, enter, upright);
    for (const wheel_bone_t& w : wheel_bones) {
        const float at[3] = {w.x, psx_atv_wheel_y, w.z};
        (void)b.add_bone(w.name, -1, at, upright);
    }
    const float exhaust_l[3] = {-10, 20, 50}, exhaust_r[3] = {10, 20, 50};
    (void)b.add_bone("Bone05", -1, exhaust_l, upright);
    (void)b.add_bone("Bone06", -1, exhaust_r, upright);
    const int metal = b.add_material("/materials/vehicles/atv.mat", matter_metal);
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    const float lo[3] = {-20, 10, -50}, hi[3] = {20, 35, 50};
    psx_box_faces(lo, hi, -1, 32.0f, &v, &idx);
    (void)root;
    b.add_part("body", psx::part_visible, metal, 0, -1, v, idx);
    b.add_variant("default", 0, 1);
    return b.bytes();
}

// A wheel around its axle: the model's origin is the wheel's centre.
std::vector<uint8_t> wheel()
{
    psx_builder_t b;
    const float origin[3] = {0, 0, 0};
    (void)b.add_bone("axle", -1, origin, upright);
    const int rubber = b.add_material("/materials/vehicles/atv_wheel.mat", 0);
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    const float lo[3] = {-psx_atv_wheel_half_width, -psx_atv_wheel_radius, -psx_atv_wheel_radius};
    const float hi[3] = {psx_atv_wheel_half_width, psx_atv_wheel_radius, psx_atv_wheel_radius};
    psx_box_faces(lo, hi, -1, 32.0f, &v, &idx);
    b.add_part("tyre", psx::part_visible, rubber, 0, -1, v, idx);
    b.add_variant("default", 0, 1);
    return b.bytes();
}

// One wheel bone hanging psx_atv_travel below its rest: two frames alike, so that any time of
// the animation gives the full drop and its weight alone poses the spring.
std::vector<uint8_t> suspension(const wheel_bone_t& w)
{
    psa_builder_t a;
    a.tracks = {w.name};
    for (int f = 0; f < 2; ++f) {
        psx::key_t k{};
        k.position[0] = w.x;
        k.position[1] = psx_atv_wheel_y - psx_atv_travel;
        k.position[2] = w.z;
        k.rotation[3] = 1.0f;
        a.keys.push_back(k);
    }
    return a.bytes();
}

// The steering sweep, full left at 0 to full right at 0.96 of its second; the bike's own bones
// stay put (the handlebars are part of the body box), so only its length and time matter.
std::vector<uint8_t> turn()
{
    psa_builder_t a;
    a.tracks = {"enter"};
    const int frames = static_cast<int>(a.frame_rate * psx_atv_turn_seconds);
    for (int f = 0; f <= frames; ++f) {
        psx::key_t k{};
        k.position[0] = -50.0f;
        k.rotation[3] = 1.0f;
        a.keys.push_back(k);
    }
    return a.bytes();
}

}  // namespace

std::vector<psx_atv_file_t> psx_atv_files()
{
    return {
        {"atv.psx", body()},
        {"f_wheel.psx", wheel()},
        {"r_wheel.psx", wheel()},
        {"atv_fl.psa", suspension(wheel_bones[0])},
        {"atv_fr.psa", suspension(wheel_bones[1])},
        {"atv_rl.psa", suspension(wheel_bones[2])},
        {"atv_rr.psa", suspension(wheel_bones[3])},
        {"atv_turn.psa", turn()},
    };
}

int psx_atv_write(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    for (const psx_atv_file_t& f : psx_atv_files()) {
        const std::string path = folder + "/" + f.path;
        if (!psx_write_file(path.c_str(), f.bytes)) {
            std::fprintf(stderr, "psm_build: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
