// The sun colour window's grid model: cell geometry and hit test over the grid area, colours of
// the edited copy rounded to bytes, and edits that stay in the copy.
#include "environment/weather/sun_grid.h"

#include <gtest/gtest.h>

#include <string>

#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

struct hit_case_t {
    const char* name;
    sun_grid_rect_t area;
    i32 x, y;
    bool hit;
    i32 row, column;
};

// Area 380 x 480 at (100, 50): label column x 100..119, cells 120 wide from x 120, rows 20 high.
//   x: 100 [labels] 120 [amb] 240 [diff] 360 [spec] 480
const hit_case_t hit_cases[] = {
    {"first_cell_corner", {100, 50, 380, 480}, 120, 50, true, 0, 0},
    {"diffuse_of_hour_3", {100, 50, 380, 480}, 300, 115, true, 3, 1},
    {"last_pixel_of_specular", {100, 50, 380, 480}, 479, 529, true, 23, 2},
    {"label_column_is_no_cell", {100, 50, 380, 480}, 110, 60, false, 0, 0},
    {"right_of_the_area", {100, 50, 380, 480}, 480, 60, false, 0, 0},
    {"above_the_area", {100, 50, 380, 480}, 200, 49, false, 0, 0},
    {"below_the_area", {100, 50, 380, 480}, 200, 530, false, 0, 0},
    // 490 high: rows stay 20 high, so the last 10 pixels are a sliver of hour 24.
    {"sliver_of_hour_24", {100, 50, 380, 490}, 200, 535, true, 24, 0},
    // 385 wide: cells 121 wide end at x 483; the last two pixels lie beyond the third column.
    {"beyond_the_third_column", {100, 50, 385, 480}, 484, 60, false, 0, 0},
};

class sun_grid_hit_t : public testing::TestWithParam<hit_case_t> {};

TEST_P(sun_grid_hit_t, finds_the_cell_under_the_point)
{
    const hit_case_t& c = GetParam();
    sun_grid_t grid;
    grid.area = c.area;
    i32 row = -1;
    i32 column = -1;
    ASSERT_EQ(grid.cell_at(c.x, c.y, &row, &column), c.hit);
    if (c.hit) {
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
}
INSTANTIATE_TEST_SUITE_P(cases, sun_grid_hit_t, testing::ValuesIn(hit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each cell of the hit table lies inside the rectangle the grid draws for it, and hour 24's
// row starts just below the area.
TEST(sun_grid_t, cells_are_laid_out_from_the_area_and_hour_24_lies_below_it)
{
    sun_grid_t grid;
    grid.area = {100, 50, 380, 480};
    const sun_grid_rect_t c = grid.cell(3, 1);
    EXPECT_EQ(c.left, 240);
    EXPECT_EQ(c.top, 110);
    EXPECT_EQ(c.width, 120);
    EXPECT_EQ(c.height, 20);
    EXPECT_EQ(grid.cell(24, 2).top, 530);   // area bottom
    EXPECT_EQ(grid.cell(24, 2).left, 360);
}

class sun_grid_colors_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        const char* text = "sun_data {\n amb01 = (10.4, 200.6, 300)\n diff01 = (-3, 0.5, 254.5)\n}\n";
        ASSERT_TRUE(source.read_from(text, -1, "sun.def"));
    }
    void TearDown() override
    {
        source.clear();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    def_pool_t source;
};

TEST_F(sun_grid_colors_t, colours_round_to_bytes_and_missing_entries_read_black)
{
    sun_grid_t grid;
    ASSERT_TRUE(grid.copy_from(&source));
    struct color_case_t {
        i32 row, column;
        u8 r, g, b;
    };
    for (const color_case_t& c : {color_case_t{1, 0, 10, 201, 255}, color_case_t{1, 1, 0, 1, 255},
                                  color_case_t{1, 2, 0, 0, 0}, color_case_t{7, 0, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        u8 rgb[3] = {1, 1, 1};
        ASSERT_TRUE(grid.color(c.row, c.column, rgb));
        EXPECT_EQ(rgb[0], c.r);
        EXPECT_EQ(rgb[1], c.g);
        EXPECT_EQ(rgb[2], c.b);
    }
    u8 rgb[3];
    EXPECT_FALSE(grid.color(25, 0, rgb));
    EXPECT_FALSE(grid.color(0, 3, rgb));
}

// An edit lands in the copy as reals under the column's key and leaves the source alone, which
// is what lets Cancel throw it away.
TEST_F(sun_grid_colors_t, an_edit_changes_the_copy_only)
{
    sun_grid_t grid;
    ASSERT_TRUE(grid.copy_from(&source));
    EXPECT_FALSE(grid.changed);
    const u8 orange[3] = {255, 128, 0};
    ASSERT_TRUE(grid.set_color(24, 2, orange));
    EXPECT_TRUE(grid.changed);
    f32 v[3] = {};
    ASSERT_TRUE(static_cast<const def_pool_t*>(grid.pool)->find("sun_data")->get_point("spec", v, 24));
    EXPECT_EQ(v[0], 255.0f);
    EXPECT_EQ(v[1], 128.0f);
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_EQ(static_cast<const def_pool_t&>(source).find("sun_data")->find_key("spec", 24), nullptr);
    EXPECT_FALSE(grid.set_color(25, 0, orange));
}

// A file without a sun_data object gets one with the first edit.
TEST_F(sun_grid_colors_t, the_first_edit_of_an_empty_file_makes_its_object)
{
    def_pool_t empty;
    sun_grid_t grid;
    ASSERT_TRUE(grid.copy_from(&empty));
    const u8 grey[3] = {9, 9, 9};
    ASSERT_TRUE(grid.set_color(0, 1, grey));
    u8 rgb[3];
    ASSERT_TRUE(grid.color(0, 1, rgb));
    EXPECT_EQ(rgb[1], 9);
}

}  // namespace
