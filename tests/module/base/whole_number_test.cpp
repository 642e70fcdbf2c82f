// Floats that may be anything to whole numbers: the grid cell of a coordinate and a whole part
// held within a range, for values that are not numbers, infinite or far past the integers.
#include "module/base/whole_number.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr f32 nan_f = std::numeric_limits<f32>::quiet_NaN();
constexpr f32 inf_f = std::numeric_limits<f32>::infinity();

// A grid of 4 cells:   cell 0 [0, 1) | 1 [1, 2) | 2 [2, 3) | 3 [3, 4)
TEST(grid_cell_clamped, holds_every_coordinate_to_a_cell_of_the_grid)
{
    const struct { const char* name; f32 at; u32 cell; } rows[] = {
        {"inside", 2.5f, 2},           {"first_edge", 0.0f, 0},       {"before_the_grid", -7.0f, 0},
        {"last_cell", 3.99f, 3},       {"at_the_end", 4.0f, 3},       {"far_past", 1e30f, 3},
        {"infinite", inf_f, 3},        {"minus_infinite", -inf_f, 0}, {"not_a_number", nan_f, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(grid_cell_clamped(r.at, 4), r.cell);
    }
    EXPECT_EQ(grid_cell_clamped(2.5f, 0), 0u) << "a grid of no cells";
}

// Held within [-10, 10].
TEST(whole_clamped, truncates_within_the_range_and_refuses_what_is_not_a_number)
{
    const struct { const char* name; f64 v; bool whole; i32 out; } rows[] = {
        {"positive", 7.9, true, 7},        {"negative", -7.9, true, -7},       {"at_the_top", 10.0, true, 10},
        {"past_the_top", 1e300, true, 10}, {"past_the_bottom", -3e9, true, -10}, {"infinite", HUGE_VAL, true, 10},
        {"minus_infinite", -HUGE_VAL, true, -10}, {"not_a_number", static_cast<f64>(nan_f), false, 99},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        i32 out = 99;
        EXPECT_EQ(whole_clamped(r.v, -10, 10, &out), r.whole);
        EXPECT_EQ(out, r.out);
    }
}

}  // namespace
