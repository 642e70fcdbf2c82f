// The quad bike's models the model builder writes into "/mdl/vehicles/atv/" from their
// descriptions (tools/models/atv.desc, atv_wheel.desc): the body with its eight bones, the front
// and rear wheel, the four suspension animations and the steering animation, which turns the
// handlebars. docs/formats/atv_model.md lists the bones, sizes and animations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct psx_atv_file_t {
    std::string path;             // below the bike's folder, for example "atv.psx"
    std::vector<uint8_t> bytes;
};

constexpr float psx_atv_wheel_x = 24.0f;        // wheel bones' x either side, units
constexpr float psx_atv_wheel_z = 38.0f;        // wheel bones' z ahead (-) and behind (+)
constexpr float psx_atv_wheel_y = 6.0f;         // wheel bones' height above the model's origin
constexpr float psx_atv_wheel_radius = 15.0f;   // wheel models' half height (the axle's y 0)
constexpr float psx_atv_wheel_half_width = 6.0f;
constexpr float psx_atv_travel = 12.0f;         // wheel bone's drop at suspension weight 1
constexpr float psx_atv_turn_seconds = 1.0f;    // length of atv_turn.psa

// Every file of the bike: atv.psx, f_wheel.psx, r_wheel.psx, atv_fl.psa, atv_fr.psa, atv_rl.psa,
// atv_rr.psa and atv_turn.psa; none when a description cannot be read or the body's wheel bones
// stand off the constants above (reported on stderr).
std::vector<psx_atv_file_t> psx_atv_files();
