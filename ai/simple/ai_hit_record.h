// One hit the animal took, kept while it lives: where the projectile went in and, when it passed
// through, where it left the body, how a stuck projectile sits, which parts it struck and how fast
// the wound bleeds. The first ai_hit_record_kept bytes are what the trophy record keeps of a hit.
#pragma once

#include <cstddef>

#include "ai/simple/part_hit.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct ai_hit_record_t {
    part_hit_t entry{};            // the first part contact of the hit, model frame
    part_hit_t exit{};             // when passed: the last exit contact from "body" or "head"
    quat_t stuck_orientation;      // a stuck projectile's turn relative to the struck bone
    u8 passed = 0;                 // the projectile left the body (penetration's passed flag)
    u8 spare[3] = {};              // alignment; zero
    i32 stuck_model = -1;          // the projectile's stuck-model bit, -1 when it leaves none
    f32 roll = 0.0f;               // degrees the stuck model is rolled by, r x 360
    u32 part_mask = 0;             // bit per hit part this hit struck
    f32 bleed = 0.0f;              // health lost per second; starts at total damage x 0.1 and
                                   //   falls by the healing factor per second

    // Whether the record keeps an exit: the projectile passed and left "body" or "head". One that
    // passed through a leg alone left neither, and its exit stays all zeros; a kept exit lies
    // beyond the shot's start, so its distance key is above 0.
    bool has_exit() const { return passed && exit.key > 0.0f; }
};

// Bytes of a hit record the trophy record keeps: both contacts, the stuck orientation and the
// passed byte with its alignment; everything before the stuck-model index.
constexpr u32 ai_hit_record_kept = 172;
static_assert(sizeof(quat_t) == 16, "the stuck orientation is four floats");
static_assert(offsetof(ai_hit_record_t, exit) == 76 && offsetof(ai_hit_record_t, stuck_orientation) == 152 &&
                  offsetof(ai_hit_record_t, passed) == 168,
              "two 76-byte contacts, then the orientation and the passed byte");
static_assert(offsetof(ai_hit_record_t, stuck_model) == ai_hit_record_kept,
              "the trophy record keeps everything before the stuck-model index");
