// The segment test against a model's collision parts, on the testdeer's model: a segment through
// a leg enters then leaves it, nearest first; a segment that misses writes nothing; a full buffer
// stops the scan.
#include "ai/simple/test_parts.h"

#include <algorithm>

#include "tests/ai/simple/simple_world.h"
#include "tolv/psm_types.h"

namespace {

// The bounds of a part's rest corners.
void part_bounds(const psm_t* psm, i32 part, vec3* lo, vec3* hi)
{
    const psm_part_t& p = psm->parts[part];
    *lo = *hi = p.corners[0];
    for (u32 i = 1; i < p.vertex_count; ++i) {
        const vec3& c = p.corners[i];
        *lo = vec3(std::min(lo->x, c.x), std::min(lo->y, c.y), std::min(lo->z, c.z));
        *hi = vec3(std::max(hi->x, c.x), std::max(hi->y, c.y), std::max(hi->z, c.z));
    }
}

TEST_F(simple_world_t, a_segment_through_a_leg_enters_then_leaves_it)
{
    ASSERT_TRUE(load("position = (0, 0, 0)"));
    psm_t* psm = deer.instance()->psm();
    const i32 leg = deer.part_index[5];   // "c_lf_leg"
    ASSERT_GE(leg, 0);
    vec3 lo, hi;
    part_bounds(psm, leg, &lo, &hi);
    // Across the leg along +x, off the faces' diagonals.
    const f32 y = lo.y + 0.37f * (hi.y - lo.y);
    const f32 z = lo.z + 0.29f * (hi.z - lo.z);
    const vec3 start(lo.x - 40.0f, y, z), end(hi.x + 40.0f, y, z);
    part_hit_t records[8];
    u32 count = 99;
    ASSERT_TRUE(test_parts(psm, start, end, vec3(2, 2, 2), &leg, 1, 8, &count, records));
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(records[0].part, static_cast<u32>(leg));
    EXPECT_EQ(records[0].entry, 1);
    EXPECT_EQ(records[1].entry, 0);
    EXPECT_NEAR(records[0].point.x, lo.x, 1e-3f);
    EXPECT_NEAR(records[1].point.x, hi.x, 1e-3f);
    // The key is the squared distance from the start with the scale applied.
    EXPECT_NEAR(records[0].key, 4.0f * 40.0f * 40.0f, 1e-1f);
    EXPECT_LT(records[0].fraction, records[1].fraction);

    // The same segment backwards meets the far face first, again entering.
    ASSERT_TRUE(test_parts(psm, end, start, vec3(1, 1, 1), &leg, 1, 8, &count, records));
    ASSERT_EQ(count, 2u);
    EXPECT_NEAR(records[0].point.x, hi.x, 1e-3f);
    EXPECT_EQ(records[0].entry, 1);

    // A full buffer stops the scan with what fits.
    ASSERT_TRUE(test_parts(psm, start, end, vec3(1, 1, 1), &leg, 1, 1, &count, records));
    EXPECT_EQ(count, 1u);
}

TEST_F(simple_world_t, a_segment_that_misses_or_grazes_every_part_writes_nothing)
{
    ASSERT_TRUE(load("position = (0, 0, 0)"));
    psm_t* psm = deer.instance()->psm();
    const i32 leg = deer.part_index[5];
    vec3 lo, hi;
    part_bounds(psm, leg, &lo, &hi);
    struct row_t {
        const char* name;
        vec3 start, end;
    };
    const f32 y = 0.5f * (lo.y + hi.y);
    const f32 z = lo.z + 0.29f * (hi.z - lo.z);
    const f32 mid_z = 0.5f * (lo.z + hi.z);
    const row_t rows[] = {
        {"below_the_leg", {lo.x - 40.0f, lo.y - 5.0f, z}, {hi.x + 40.0f, lo.y - 5.0f, z}},
        // From inside out through the -x face at |cos| 0.04, clear of the z faces.
        {"grazing_out_of_a_face", {lo.x + 0.1f, y, mid_z}, {lo.x - 0.1f, y, mid_z + 5.0f}},
        {"no_length", {lo.x, y, z}, {lo.x, y, z}},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        part_hit_t record;
        u32 count = 99;
        EXPECT_FALSE(test_parts(psm, r.start, r.end, vec3(1, 1, 1), &leg, 1, 1, &count, &record));
        EXPECT_EQ(count, 0u);
    }
}

}  // namespace
