// The player start dialog in the booted editor, on its shipped layout: the name written into the
// start position as it is typed (an empty one too) and nothing after hiding, the record's own
// name shown without a name, the name's characters, and Escape as its OK.
#include "editor/eplayerstarthdl.h"

#include <string>

#include "tests/editor/eprop_screen.h"

namespace {

constexpr i32 eplayerstart_kind = 2;   // the main window's kind of a start position

const char* const eplayerstart_mission =
    "general { area = \"valley\" time = 7 wind_dir = (0.0, 0.0, -1.0) author = \"x\" }\n"
    "start_positions { start_position00 { position = (10.0, 0.0, 20.0) orientation = (0.0, 0.0, -1.0) } }\n";

class eplayerstarthdl_screen_t : public eprop_screen_t {
protected:
    def_obj_t* start() const { return section("start_positions")->find("start_position00"); }
};

const eprop_change_t eplayerstart_changes[] = {
    {"name", eplayerstart_name_view, ui_act_text_changed, 0, "north_gate", "name", "north_gate"},
    {"emptied", eplayerstart_name_view, ui_act_text_changed, 0, "", "name", ""},
};

TEST_F(eplayerstarthdl_screen_t, the_name_is_written_as_typed_and_nothing_after_hiding)
{
    open(eplayerstart_mission);
    ui_window_t* dialog = open_record(start(), eplayerstart_kind);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(line_text(dialog, eplayerstart_name_view), "start_position00");
    check_changes(dialog, start(), eplayerstart_changes);

    // Emptied, it shows empty when opened again.
    dialog = open_record(start(), eplayerstart_kind);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(line_text(dialog, eplayerstart_name_view), "");
}

TEST_F(eplayerstarthdl_screen_t, a_space_is_refused_an_empty_name_passes)
{
    open(eplayerstart_mission);
    ui_window_t* dialog = open_record(start(), eplayerstart_kind);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(accepts(dialog, eplayerstart_name_view, ""));
    EXPECT_TRUE(accepts(dialog, eplayerstart_name_view, "North_gate_2"));
    EXPECT_FALSE(accepts(dialog, eplayerstart_name_view, "north gate"));
    EXPECT_FALSE(accepts(dialog, eplayerstart_name_view, " "));
}

TEST_F(eplayerstarthdl_screen_t, escape_is_its_ok)
{
    open(eplayerstart_mission);
    ui_window_t* dialog = open_record(start(), eplayerstart_kind);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(escape(dialog, eplayerstart_name_view));
    EXPECT_FALSE(dialog->visible);
    EXPECT_EQ(dynamic_cast<const eplayerstarthdl_t*>(dialog->get_handler())->bound, nullptr);
    run_frames(1);   // the main window sees it hidden
    EXPECT_EQ(main->open_dialog, nullptr);
}
}  // namespace
