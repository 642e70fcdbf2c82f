// The script point dialog in the booted editor, on its shipped layout: each change written into
// the script point at once and nothing after hiding, the radius shown in steps of 50 units
// (rounded, kept within the slider) and stored in whole steps, and the name's characters.
#include "editor/escriptpointhdl.h"

#include <string>

#include "tests/editor/eprop_screen.h"

namespace {

constexpr i32 escriptpoint_kind = 1;   // the main window's kind of a script point

const char* const escriptpoint_mission =
    "general { area = \"valley\" time = 7 wind_dir = (0.0, 0.0, -1.0) author = \"x\" }\n"
    "script_points { script_point00 { radius = 1030.0 position = (10.0, 0.0, 20.0) } }\n";

class escriptpointhdl_screen_t : public eprop_screen_t {
protected:
    def_obj_t* point() const { return section("script_points")->find("script_point00"); }
};

const eprop_change_t escriptpoint_changes[] = {
    {"name", escriptpoint_name_view, ui_act_text_changed, 0, "salt_lick", "name", "salt_lick"},
    {"radius_21", escriptpoint_radius_view, ui_act_activate, 21, nullptr, "radius", "1050.0"},
    {"radius_least", escriptpoint_radius_view, ui_act_activate, 2, nullptr, "radius", "100.0"},
    {"radius_most", escriptpoint_radius_view, ui_act_activate, 100, nullptr, "radius", "5000.0"},
};

TEST_F(escriptpointhdl_screen_t, each_change_is_written_at_once_and_nothing_after_hiding)
{
    open(escriptpoint_mission);
    ui_window_t* dialog = open_record(point(), escriptpoint_kind);
    ASSERT_NE(dialog, nullptr);
    check_changes(dialog, point(), escriptpoint_changes);
}

// 1030 units are 20.6 steps: the slider shows 21. A radius beyond the slider shows at its end
// and stays stored until the slider moves. Without a name the record's own name shows.
TEST_F(escriptpointhdl_screen_t, shows_the_radius_in_steps_and_the_record_name_without_a_name)
{
    open(escriptpoint_mission);
    def_obj_t* record = point();
    struct row_t {
        f32 radius;
        i32 slider;
    };
    const row_t rows[] = {{1030.0f, 21}, {1000.0f, 20}, {20.0f, 2}, {99999.0f, 100}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.radius);
        ASSERT_TRUE(record->set_real("radius", r.radius));
        ui_window_t* dialog = open_record(record, escriptpoint_kind);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(slider_at(dialog, escriptpoint_radius_view), r.slider);
        EXPECT_EQ(line_text(dialog, escriptpoint_name_view), "script_point00");
        EXPECT_FLOAT_EQ(record->get_real("radius", 0.0f), r.radius);
    }
    EXPECT_EQ(eprop_key(record, "name"), "<none>");   // showing writes no name
}

TEST_F(escriptpointhdl_screen_t, the_name_takes_letters_digits_and_underscores)
{
    open(escriptpoint_mission);
    ui_window_t* dialog = open_record(point(), escriptpoint_kind);
    ASSERT_NE(dialog, nullptr);
    for (const char* good : {"", "Salt_lick_2"}) EXPECT_TRUE(accepts(dialog, escriptpoint_name_view, good)) << good;
    for (const char* bad : {"salt lick", "lick!", "\""}) EXPECT_FALSE(accepts(dialog, escriptpoint_name_view, bad)) << bad;
}

}  // namespace
