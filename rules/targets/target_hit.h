// A mark a shot left on a range target, and the growing list of them a target keeps per board.
// The range builds each record from the projectile and the part contact; the target only keeps
// and draws them.
#pragma once

#include <type_traits>

#include "ai/ai.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

// One hit on a target, model space apart from the hit point.
struct target_hit_t {
    vec3 point;                  // hit point, world units
    quat_t orientation;          // turns the struck surface's normal onto the flight direction
    part_hit_t contact;          // the part contact of the ray test; point and normal model space
    i32 stuck_bit = -1;          // impact bit of a projectile that stays in the target, -1 none
    f32 spin = 0.0f;             // degrees; the bullet hole's turn when no projectile stays
};

// Records in order of arrival. Storage comes from the host allocator, 16 records at create, and
// doubles when full; reset forgets the records and keeps the storage for the next ones.
class target_hit_list_t {
public:
    target_hit_t* records = nullptr;   // owned; [capacity]
    u32 capacity = 0;                  // records the storage holds
    u32 count = 0;                     // records in use

    static constexpr u32 initial_capacity = 16;

    target_hit_list_t() = default;
    ~target_hit_list_t();
    target_hit_list_t(const target_hit_list_t&) = delete;
    target_hit_list_t& operator=(const target_hit_list_t&) = delete;

    // Storage for 16 records; false (reported) when the host has no memory.
    [[nodiscard]] bool create();
    // Copies the record to the end, doubling the storage when full. The new record's index, or
    // -1 (reported) when the storage cannot grow; the list is unchanged then.
    [[nodiscard]] i32 append(const target_hit_t& hit);
    // Forgets every record; the storage stays.
    void reset() { count = 0; }
    // Frees the storage; the list is empty and can be created again.
    void release();
};

static_assert(std::is_trivially_copyable_v<target_hit_t>, "hit records are moved as bytes when the list grows");
