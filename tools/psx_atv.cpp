#include "tools/psx_atv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/psx_builder.h"
#include "tools/psx_description.h"

namespace {

// The body's and the wheel's shapes, bones and materials (tools/models/).
const char* const body_description = "atv.desc";
const char* const wheel_description = "atv_wheel.desc";
const char* const wheel_bones[4] = {"fl", "fr", "rl", "rr"};

// A bone's place in the body's frame at rest: its translation summed up the tree.
void rest_place(const psx_description_t& d, int bone, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    for (int b = bone; b >= 0; b = d.bones[static_cast<size_t>(b)].parent)
        for (int k = 0; k < 3; ++k) out[k] += d.bones[static_cast<size_t>(b)].position[k];
}

// Whether the body has the bones the game reads, its wheels where the game's constants put them.
bool body_fits(const psx_description_t& d)
{
    for (const char* name : {"enter", "fl", "fr", "rl", "rr", "Bone05", "Bone06"})
        if (d.find_bone(name) < 0) {
            std::fprintf(stderr, "psm_build: %s has no bone '%s'\n", d.path.c_str(), name);
            return false;
        }
    for (int i = 0; i < 4; ++i) {
        float at[3];
        rest_place(d, d.find_bone(wheel_bones[i]), at);
        const float want[3] = {i % 2 ? psx_atv_wheel_x : -psx_atv_wheel_x, psx_atv_wheel_y, i < 2 ? -psx_atv_wheel_z : psx_atv_wheel_z};
        for (int k = 0; k < 3; ++k)
            if (std::fabs(at[k] - want[k]) > 1e-3f) {
                std::fprintf(stderr, "psm_build: %s: wheel bone '%s' is not where the bike's wheels stand\n", d.path.c_str(), wheel_bones[i]);
                return false;
            }
    }
    return true;
}

// A key of a bone at its rest translation moved by drop along -y, turned by degrees about y.
psx::key_t rest_key(const psx_description_t& d, int bone, float drop, float degrees)
{
    psx::key_t k{};
    const float* at = d.bones[static_cast<size_t>(bone)].position;
    k.position[0] = at[0];
    k.position[1] = at[1] - drop;
    k.position[2] = at[2];
    const float half = degrees * 3.14159265f / 360.0f;
    k.rotation[1] = std::sin(half);
    k.rotation[3] = std::cos(half);
    return k;
}

// One wheel bone hanging psx_atv_travel below its rest: two frames alike, so that any time of
// the animation gives the full drop and its weight alone poses the spring.
std::vector<uint8_t> suspension(const psx_description_t& d, const char* wheel)
{
    psa_builder_t a;
    a.tracks = {wheel};
    for (int f = 0; f < 2; ++f) a.keys.push_back(rest_key(d, d.find_bone(wheel), psx_atv_travel, 0.0f));
    return a.bytes();
}

// The steering sweep, full left at 0 to full right at 0.96 of its second: the handlebars' bone
// ("bars", when the body has one) turns from 30 degrees left to 30 right; "enter" stays put.
std::vector<uint8_t> turn(const psx_description_t& d)
{
    constexpr float full_lock = 30.0f;   // degrees either way
    psa_builder_t a;
    const int enter = d.find_bone("enter"), bars = d.find_bone("bars");
    a.tracks = {"enter"};
    if (bars >= 0) a.tracks.push_back("bars");
    const int frames = static_cast<int>(a.frame_rate * psx_atv_turn_seconds);
    for (int f = 0; f <= frames; ++f) {
        const float t = std::min(1.0f, static_cast<float>(f) / (0.96f * a.frame_rate * psx_atv_turn_seconds));
        a.keys.push_back(rest_key(d, enter, 0.0f, 0.0f));
        if (bars >= 0) a.keys.push_back(rest_key(d, bars, 0.0f, full_lock * (1.0f - 2.0f * t)));
    }
    return a.bytes();
}

}  // namespace

std::vector<psx_atv_file_t> psx_atv_files()
{
    psx_description_t body, wheel;
    if (!body.read(psx_description_path(body_description)) || !body_fits(body) ||
        !wheel.read(psx_description_path(wheel_description)))
        return {};
    std::vector<uint8_t> body_model = body.model(""), wheel_model = wheel.model("");
    if (body_model.empty() || wheel_model.empty()) return {};
    return {
        {"atv.psx", std::move(body_model)},
        {"f_wheel.psx", wheel_model},
        {"r_wheel.psx", wheel_model},
        {"atv_fl.psa", suspension(body, "fl")},
        {"atv_fr.psa", suspension(body, "fr")},
        {"atv_rl.psa", suspension(body, "rl")},
        {"atv_rr.psa", suspension(body, "rr")},
        {"atv_turn.psa", turn(body)},
    };
}
