// The score of a pair of antlers, worked out once when the animal is loaded: each side measured
// along its parts (or, for a simple antler, scored by its size), the spreads between two measured
// beams, and the total that the trophy record keeps as "antlers_score_total".
#pragma once

#include "module/base/host_alloc.h"
#include "rules/antlers/antler_side_score.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

class antler_t;
class def_obj_t;

// Sizes of a simple antler: the length of its scale times the animal's at which it scores the
// low and the high end of its range.
constexpr f32 antler_simple_low_factor = 0.7f;
constexpr f32 antler_simple_high_factor = 1.3f;

class antler_score_t : public host_allocated_t {
public:
    antler_side_score_t left;   // record of the left antler
    antler_side_score_t right;  // record of the right antler
    f32 tip_spread = 0.0f;      // inches between the two beam tips
    f32 inner_spread = 0.0f;    // inches between the two "inner" points
    f32 total = 0.0f;           // "antlers_score_total"

    // Measures a pair; either antler may be null. The matrices are the animal's antler bone
    // matrices (identity for a side without an antler), the scale the animal's combined scale.
    // A simple antler that has no simple partner on the left is scored by its simple score.
    antler_score_t(const antler_t* left_antler, const antler_t* right_antler, const mat4& left_matrix,
                   const mat4& right_matrix, const vec3& animal_scale);
    antler_score_t(const antler_score_t&) = delete;
    antler_score_t& operator=(const antler_score_t&) = delete;

    // The simple score of one antler under the animal's scale: its size clamped between the low
    // and the high length and mapped onto its simple beam's range (0 without a simple beam).
    static f32 simple_score_of(const antler_t* antler, const vec3& animal_scale);

    // Sets the side keys in the record's "left_antler" and "right_antler" children that exist,
    // then "inner_spread", "tip_spread" and "antlers_score_total" in the record.
    void write_score(def_obj_t* record) const;

private:
    // Measures one side under its attachment scaled by the animal, or scores a simple antler;
    // returns the side's share of the total.
    static f32 score_side(const antler_t* antler, const mat4& matrix, const vec3& animal_scale, antler_side_score_t* side);
};
