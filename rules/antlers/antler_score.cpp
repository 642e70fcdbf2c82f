/*
 * Works out the score of an antler pair in the constructor and writes it to a record on request.
 * When both antlers are present and the left one is simple, both go through simple_score_of().
 * Otherwise score_side() chooses for each side between that and a measurement along the parts, and
 * two measured sides also add their spreads to the total.
 */
#include "rules/antlers/antler_score.h"

#include "rules/antlers/antler.h"
#include "rules/antlers/antler_simple_beam.h"
#include "tolv/def_obj.h"

antler_score_t::antler_score_t(const antler_t* left_antler, const antler_t* right_antler, const mat4& left_matrix,
                               const mat4& right_matrix, const vec3& animal_scale)
{
    if (left_antler && right_antler && left_antler->simple) {
        left.simple_score = simple_score_of(left_antler, animal_scale);
        right.simple_score = simple_score_of(right_antler, animal_scale);
        total = right.simple_score + left.simple_score;
        return;
    }
    if (left_antler) total += score_side(left_antler, left_matrix, animal_scale, &left);
    // With one antler there is nothing to span, so both spreads stay 0 and the total is the left
    // side's share, if any.
    if (!right_antler) return;
    total += score_side(right_antler, right_matrix, animal_scale, &right);
    if (left_antler && !left_antler->simple && !right_antler->simple) {
        // Distances are in world units until scaled: tips 50 units apart add about 39.37 inches.
        tip_spread = (left.tip_point - right.tip_point).length() * antler_inches_per_unit;
        inner_spread = (left.inner_point - right.inner_point).length() * antler_inches_per_unit;
        total = total + tip_spread + inner_spread;
    }
}

f32 antler_score_t::score_side(const antler_t* antler, const mat4& matrix, const vec3& animal_scale,
                               antler_side_score_t* side)
{
    if (antler->simple || !antler->main_beam) {
        side->simple_score = simple_score_of(antler, animal_scale);
        return side->simple_score;
    }
    mat4 root = matrix;
    matrix_scale_left(&root, animal_scale);
    (void)side->measure(antler, root);   // without memory the tine lengths are missing (reported)
    return side->all_total;
}

f32 antler_score_t::simple_score_of(const antler_t* antler, const vec3& animal_scale)
{
    // The factors scale vectors, so low is 0.49 times the square root of 3, about 0.849, and high
    // is 1.3 times it, about 2.252. An antler and animal both at scale 1 have size 1.732, which
    // lies 0.63 of the way up; a range of 100 to 200 then scores about 163.
    const f32 low = (vec3(0.7f, 0.7f, 0.7f) * antler_simple_low_factor).length();
    const f32 high = (vec3(1.0f, 1.0f, 1.0f) * antler_simple_high_factor).length();
    const vec3& s = antler->scale;
    f32 size = vec3(s.x * animal_scale.x, s.y * animal_scale.y, s.z * animal_scale.z).length();
    if (!(size > low)) size = low;   // also a size that is no number
    if (size > high) size = high;
    const f32 range_low = antler->simple_beam ? antler->simple_beam->range_low : 0.0f;
    const f32 range_high = antler->simple_beam ? antler->simple_beam->range_high : 0.0f;
    // The divisor is a fixed 1.403 or so, never zero, and the clamps keep the result within the
    // beam's range.
    return (size - low) / (high - low) * (range_high - range_low) + range_low;
}

void antler_score_t::write_score(def_obj_t* record) const
{
    if (!record) return;
    if (def_obj_t* side = record->find("left_antler")) left.write(side);
    if (def_obj_t* side = record->find("right_antler")) right.write(side);
    (void)record->set_real("inner_spread", inner_spread);
    (void)record->set_real("tip_spread", tip_spread);
    (void)record->set_real("antlers_score_total", total);
}
