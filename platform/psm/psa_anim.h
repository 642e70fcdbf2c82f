// An animation read from a .psa file: one key (translation and rotation relative to the parent)
// per track and frame, tracks named after the bones they move.
#pragma once

#include <cstddef>

#include "platform/psm/psx_format.h"
#include "tolv/vmath.h"

constexpr float psa_position_limit = 1.0e9f;   // model units; a key translation beyond is damage

class psa_anim_t {
public:
    char path[64] = {};               // the file it was read from
    u32 flags = 0;                    // psx::anim_root_motion
    u32 track_count = 0;
    u32 frame_count = 0;
    float frame_rate = 30.0f;         // frames per second
    float length = 0.0f;              // seconds: (frames - 1) / rate, one frame's time for a single frame
    char (*track_names)[psx::name_size] = nullptr;   // [track_count]
    vec3* positions = nullptr;        // [frame_count * track_count], frame-major
    quat_t* rotations = nullptr;      // same order
    void* block = nullptr;            // one owned allocation for the arrays above

    psa_anim_t() = default;
    ~psa_anim_t();
    psa_anim_t(const psa_anim_t&) = delete;
    psa_anim_t& operator=(const psa_anim_t&) = delete;

    // Reads a whole .psa file; a damaged one is reported as "[psa] <name>: <why>" and refused,
    // among them keys that are not finite or lie beyond psa_position_limit.
    [[nodiscard]] bool read(const void* bytes, size_t size, const char* name);
    // The key of a track at a time in seconds (clamped to the animation), interpolated between
    // frames: slerp for the rotation, lerp for the translation.
    void sample(u32 track, float time, vec3* position, quat_t* rotation) const;
};
