// The sun colour table: reading the hourly colours, the message and empty path of a file that
// cannot be read, and the sun colour window that edits a copy of the file: a cell changed with
// the sliders is written and read back on OK only, Cancel leaves file and table alone, a file
// that cannot be written is reported with its path, and relative mouse reporting is off while
// the window is shown.
#include "environment/weather/sun_color_table.h"

#include <gtest/gtest.h>

#include <string>

#include "environment/weather/sun_colors_hdl.h"
#include "environment/weather/sun_grid_view.h"
#include "testkit/ui_fixture.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "tests/support/module_host.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr const char* sun_path = "/defs/sun/test.def";
const std::string sun_text =
    "sun_data {\n"
    "  amb03 = (10, 20, 30)\n"
    "  diff03 = (100, 110, 120)\n"
    "  spec03 = (200, 210, 220)\n"
    "  diff24 = (1, 2, 3)\n"
    "}\n";

struct written_counter_t : sun_table_listener_t {
    int calls = 0;
    void sun_table_written() override { ++calls; }
};

const entity_reg_t window_regs[] = {
    tk_entity_reg<sun_colors_hdl_t>("ui.handler.sun_colors"), tk_entity_reg<sun_grid_view_t>("ui.comp.sun_grid"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"), tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
    tk_entity_reg<ui_common_slider_t>("ui.comp.common.slider"), tk_entity_reg<ui_common_frame_t>("ui.comp.common.frame")};

i32 failed_open(const char*, i32, i32)
{
    return -1;
}

class sun_color_table_test_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        (void)module_bind_host_table(&table);
        for (const entity_reg_t& r : window_regs) ASSERT_TRUE(entity_register(&r));
        write_file(sun_path, sun_text);
        write_file("/ui/sun_colors.esc", read_source("data/ui/sun_colors.esc"));
    }
    void TearDown() override
    {
        ui_wremove_all();
        for (const entity_reg_t& r : window_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }
    static std::string read_source(const std::string& relative)
    {
        std::string out;
        TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
        if (FILE* f = std::fopen((std::string(TW_SOURCE_DIR) + "/" + relative).c_str(), "rb")) {
            char buffer[4096];
            size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
            std::fclose(f);
        }
        TW_GCC_BOUNDS_WARNINGS_ON
        return out;
    }
    sun_colors_hdl_t* handler(const sun_color_table_t& t) const
    {
        const ui_window_t* w = ui_window_of(t.window);
        return w ? dynamic_cast<sun_colors_hdl_t*>(w->get_handler()) : nullptr;
    }
    ui_view_t* view(const sun_color_table_t& t, u32 id) const
    {
        const ui_window_t* w = ui_window_of(t.window);
        return w ? w->root->find_component(id, false) : nullptr;
    }
    std::string text_of(const sun_color_table_t& t, u32 id) const
    {
        char buffer[256] = {};
        ui_view_t* v = view(t, id);
        if (v) (void)v->get_value("value", buffer, sizeof buffer);
        return buffer;
    }
    // Loads the file, opens the window and sets the red of hour 3's diffuse cell to 250.
    void open_and_edit(sun_color_table_t& t, written_counter_t* listener)
    {
        ASSERT_TRUE(t.load(sun_path));
        ASSERT_TRUE(t.edit(12.0f, listener));
        edit_diffuse_3(t);
    }
    // Clicks the diffuse cell of hour 3 and drags its red component to 250 on the slider.
    void edit_diffuse_3(sun_color_table_t& t)
    {
        // Grid area 320..700 across, 58..538 down the screen: cells 120 wide from x 340, rows 20 high.
        click(500.0f, ui_screen_y(58.0f + 3 * 20.0f + 10.0f));
        auto* red = dynamic_cast<ui_slider_t*>(view(t, sun_colors_red_view));
        ASSERT_NE(red, nullptr);
        EXPECT_EQ(red->get_value(), 100);   // the cell's colour is on the sliders
        (void)red->set_value(250, true);
    }

    host_api_t table{};
};

TEST_F(sun_color_table_test_t, load_reads_the_three_colours_of_every_hour)
{
    sun_color_table_t t;
    ASSERT_TRUE(t.load(sun_path));
    EXPECT_STREQ(t.path(), sun_path);
    EXPECT_EQ(t.ambient()[3], vec3(10, 20, 30));
    EXPECT_EQ(t.diffuse()[3], vec3(100, 110, 120));
    EXPECT_EQ(t.specular()[3], vec3(200, 210, 220));
    EXPECT_EQ(t.diffuse()[24], vec3(1, 2, 3));
    EXPECT_EQ(t.diffuse()[0], vec3(0, 0, 0));
}

TEST_F(sun_color_table_test_t, an_unreadable_file_is_reported_empties_the_path_and_keeps_the_colours)
{
    sun_color_table_t t;
    ASSERT_TRUE(t.load(sun_path));
    EXPECT_FALSE(t.load("/defs/sun/missing.def"));
    EXPECT_EQ(log_count(msg_error, "failed to read sun data '/defs/sun/missing.def'"), 1);
    EXPECT_STREQ(t.path(), "");
    EXPECT_EQ(t.diffuse()[3], vec3(100, 110, 120));
    written_counter_t listener;
    EXPECT_FALSE(t.edit(12.0f, &listener));   // editing is refused without a file
    EXPECT_EQ(t.window, nullptr);
}

TEST_F(sun_color_table_test_t, the_window_shows_the_path_and_the_sun_hour_and_turns_mouse_deltas_off)
{
    sun_color_table_t t;
    ASSERT_TRUE(t.load(sun_path));
    ASSERT_TRUE(tw_inp_mouse_reports_delta());
    written_counter_t listener;
    ASSERT_TRUE(t.edit(12.54f, &listener));
    EXPECT_TRUE(t.editing());
    EXPECT_EQ(text_of(t, sun_colors_title_view), sun_path);
    EXPECT_EQ(text_of(t, sun_colors_hour_view), "Current 'sun hour': 12.5");
    EXPECT_FALSE(tw_inp_mouse_reports_delta());
    EXPECT_FALSE(t.edit(12.0f, &listener));   // one window at a time
    click(600.0f, 88.0f);   // Cancel
    EXPECT_FALSE(t.editing());
    EXPECT_TRUE(tw_inp_mouse_reports_delta());
}

// The grid draws one cell a colour: 75 quads in the colours of the copy, the edited one among them.
TEST_F(sun_color_table_test_t, the_grid_draws_every_cell_in_its_colour)
{
    sun_color_table_t t;
    open_and_edit(t, nullptr);
    draws.clear();
    ui_windows_draw(&draws);
    int cells = 0;
    int edited = 0;
    for (u32 i = 0; i < draws.count; ++i) {
        const ui_draw_item_t& d = draws.items[i];
        if (d.view_id != sun_colors_grid_view || !d.src) continue;
        ++cells;
        if (d.quad.color == 0xfffa6e78u) ++edited;   // (250, 110, 120)
    }
    EXPECT_EQ(cells, sun_grid_rows * sun_grid_columns);
    EXPECT_EQ(edited, 1);
}

TEST_F(sun_color_table_test_t, ok_writes_the_edited_cell_reloads_the_table_and_tells_the_owner)
{
    sun_color_table_t t;
    written_counter_t listener;
    open_and_edit(t, &listener);
    EXPECT_EQ(t.diffuse()[3], vec3(100, 110, 120));   // nothing happens before OK
    click(480.0f, 88.0f);   // OK
    EXPECT_FALSE(t.editing());
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(t.diffuse()[3], vec3(250, 110, 120));
    EXPECT_EQ(t.ambient()[3], vec3(10, 20, 30));
    EXPECT_EQ(t.diffuse()[24], vec3(1, 2, 3));
    sun_color_table_t fresh;   // the file itself holds the edit
    ASSERT_TRUE(fresh.load(sun_path));
    EXPECT_EQ(fresh.diffuse()[3], vec3(250, 110, 120));
}

TEST_F(sun_color_table_test_t, cancel_leaves_the_file_and_the_table_as_they_were)
{
    sun_color_table_t t;
    written_counter_t listener;
    open_and_edit(t, &listener);
    click(600.0f, 88.0f);   // Cancel
    EXPECT_FALSE(t.editing());
    EXPECT_EQ(read_file(sun_path), sun_text);
    EXPECT_EQ(t.diffuse()[3], vec3(100, 110, 120));
    EXPECT_EQ(listener.calls, 0);
    // A second edit starts again from the file, not from the cancelled copy.
    ASSERT_TRUE(t.edit(12.0f, &listener));
    u8 rgb[3];
    ASSERT_TRUE(handler(t)->grid.color(3, 1, rgb));
    EXPECT_EQ(rgb[0], 100);
}

TEST_F(sun_color_table_test_t, a_file_that_cannot_be_written_is_reported_with_its_path)
{
    sun_color_table_t t;
    written_counter_t listener;
    open_and_edit(t, &listener);
    table._vfs_open = &failed_open;
    click(480.0f, 88.0f);   // OK
    EXPECT_EQ(log_count_containing(msg_error, "cannot write sun data '/defs/sun/test.def'"), 1);
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(t.diffuse()[3], vec3(100, 110, 120));
    EXPECT_FALSE(t.editing());
}

TEST_F(sun_color_table_test_t, every_failed_allocation_of_a_load_is_reported_and_leaves_nothing)
{
    const i64 allocations = fail_each_allocation(nullptr, [] {
        sun_color_table_t t;
        return t.load(sun_path);
    });
    EXPECT_GT(allocations, 0);
}

// The table that goes while its window is open takes the window with it.
TEST_F(sun_color_table_test_t, a_table_destroyed_while_editing_removes_its_window)
{
    {
        sun_color_table_t t;
        ASSERT_TRUE(t.load(sun_path));
        ASSERT_TRUE(t.edit(12.0f, nullptr));
        EXPECT_EQ(ui_window_count(), 1);
    }
    EXPECT_EQ(ui_window_count(), 0);
    EXPECT_TRUE(tw_inp_mouse_reports_delta());
}

}  // namespace
