/*
 * Checks the string, vector, rounding, transform and record-copy helpers against values worked by
 * hand. The cases are plain tests with no fixture or shared state, so they can run in any order.
 * Helpers that write through a pointer or reference are also checked for what they must leave
 * alone or overwrite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "module/base/shared_helpers.h"

namespace {

TEST(shared_helpers, strncpy_term_copies_at_most_size_minus_one_and_terminates)
{
    const struct { const char* name; const char* src; u32 size; const char* want; } rows[] = {
        {"cut_to_three", "abcdef", 4, "abc"},
        {"exact_fit", "abc", 4, "abc"},
        {"shorter", "ab", 8, "ab"},
        {"size_one_gives_empty", "abc", 1, ""},
        {"null_source_gives_empty", nullptr, 4, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        char buf[16];
        // The fill makes a stray write visible: the byte at index size must still be '#', so a
        // row's size has to stay below 16.
        std::memset(buf, '#', sizeof(buf));
        char* end = strncpy_term(buf, r.src, r.size);
        EXPECT_STREQ(buf, r.want);
        // The result points at the terminator: "abcdef" with size 4 gives buf + 3.
        EXPECT_EQ(end, buf + std::strlen(r.want));
        EXPECT_EQ(buf[r.size], '#');   // nothing beyond size
    }
    // Size 0 leaves no room even for a terminator. The array is never terminated, so it is
    // compared by character, not as a string.
    char untouched[2] = {'#', '#'};
    EXPECT_EQ(strncpy_term(untouched, "abc", 0), untouched);
    EXPECT_EQ(untouched[0], '#');
}

TEST(shared_helpers, vector_helpers_give_hand_worked_values)
{
    const vec3 a(1, 2, 3), b(4, -1, 0.5f);
    EXPECT_EQ(vec3_add_scaled(a, 2.0f, b), vec3(9, 0, 4));
    EXPECT_EQ(vec3_sub_scaled(a, 2.0f, b), vec3(-7, 4, 2));
    EXPECT_EQ(vec3_cross(vec3(0, 1, 0), vec3(0, 0, 1)), vec3(1, 0, 0));
    // The differences are -3, 3 and 2.5, squared and summed without a root.
    EXPECT_FLOAT_EQ(vec3_dist_sq(a, b), 9.0f + 9.0f + 6.25f);
    EXPECT_EQ(vec3_lerp(a, b, 0.0f), a);
    EXPECT_EQ(vec3_lerp(a, b, 1.0f), b);
    EXPECT_EQ(vec3_lerp(vec3(0, 0, 0), vec3(10, -10, 4), 0.25f), vec3(2.5f, -2.5f, 1));
    vec3 lo = a, hi = a;
    vec3_min_to(lo, b);
    vec3_max_to(hi, b);
    EXPECT_EQ(lo, vec3(1, -1, 0.5f));
    EXPECT_EQ(hi, vec3(4, 2, 3));
    vec3 zero;
    vec3_normalize(zero);
    EXPECT_EQ(zero, vec3(0, 0, 0));   // stays zero, not NaN
    // Length 5, so the components become -3/5 and 4/5.
    vec3 n(0, -3, 4);
    vec3_normalize(n);
    EXPECT_FLOAT_EQ(n.y, -0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
}

TEST(shared_helpers, float_floor_rounds_towards_minus_infinity)
{
    // Negative fractions tell floor from truncation, which would turn -0.5 into 0.
    const struct { float in, out; } rows[] = {{2.7f, 2}, {-0.5f, -1}, {-1.0f, -1}, {0.0f, 0}, {-2.0001f, -3}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(float_floor(r.in), r.out);
    }
}

TEST(shared_helpers, axial_point_transform_turns_then_moves)
{
    axial_t xf;
    xf.translate(vec3(100, 0, -50));
    xf.rotate(vec3(0, 90, 0));   // +x turns to -z
    const struct { vec3 in, out; } rows[] = {
        {{0, 0, 0}, {100, 0, -50}}, {{1, 0, 0}, {100, 0, -51}}, {{0, 2, 0}, {100, 2, -50}}, {{0, 0, 1}, {101, 0, -50}}};
    for (const auto& r : rows) {
        const vec3 p = axial_mult_point(xf, r.in);
        EXPECT_NEAR(p.x, r.out.x, 1e-4f);
        EXPECT_NEAR(p.y, r.out.y, 1e-4f);
        EXPECT_NEAR(p.z, r.out.z, 1e-4f);
    }
}

TEST(shared_helpers, mat4_mult_may_write_over_an_operand)
{
    mat4 a = mat4::identity();
    a.m[3][0] = 5;                       // move 5 along x
    mat4 b = mat4::identity();
    b.m[0][0] = 2;                       // then double x
    // The output is also the left operand, so its old elements must survive until the product is
    // done. Applying b first would give 1 * 2 + 5 = 7.
    mat4_mult(a, b, &a);
    EXPECT_EQ(mult_point(a, vec3(1, 0, 0)), vec3(12, 0, 0));   // (1 + 5) * 2
}

TEST(shared_helpers, record_copies_take_every_byte)
{
    placement_t src;
    src.position = vec3(1, 2, 3);
    src.scale = 0.5f;
    src.rotation = quat_t(0.1f, 0.2f, 0.3f, 0.9f);
    placement_t dst;
    // A byte the copy skips keeps 0xAB and shows up in the memcmp.
    std::memset(static_cast<void*>(&dst), 0xAB, sizeof(dst));
    placement_copy(&dst, &src);
    EXPECT_EQ(std::memcmp(&dst, &src, sizeof(placement_t)), 0);
    quat_t q(9, 9, 9, 9);
    quat_copy(&q, &src.rotation);
    EXPECT_EQ(std::memcmp(&q, &src.rotation, 16), 0);
}

}  // namespace
