// The checkpoint properties dialog in the booted editor, on its shipped layout: each change
// written into the checkpoint at once and nothing after hiding, the diameter shown in metres
// (rounded, kept within the slider), the name's and the message's characters, and the box that
// means "counts for the score".
#include "editor/echpointhdl.h"

#include <string>

#include "tests/editor/eprop_screen.h"

namespace {

constexpr i32 echpoint_kind = 6;   // the main window's kind of a checkpoint

const char* const echpoint_mission =
    "general { area = \"valley\" time = 7 wind_dir = (0.0, 0.0, -1.0) author = \"x\" }\n"
    "checkpoints { checkpoint00 { diameter = 500.0 position = (10.0, 0.0, 20.0) }\n"
    "  ford { diameter = 1030.0 position = (30.0, 0.0, 20.0) name = \"ford\" message = \"The ford\" no_score = true } }\n";

class echpointhdl_screen_t : public eprop_screen_t {
protected:
    def_obj_t* record(const char* name) const { return section("checkpoints")->find(name); }
};

const eprop_change_t echpoint_changes[] = {
    {"name", echpoint_name_view, ui_act_text_changed, 0, "edge_1", "name", "edge_1"},
    {"message", echpoint_message_view, ui_act_text_changed, 0, "The meadow's edge", "message", "The meadow's edge"},
    {"diameter_least", echpoint_diameter_view, ui_act_activate, 2, nullptr, "diameter", "100.0"},
    {"diameter_37", echpoint_diameter_view, ui_act_activate, 37, nullptr, "diameter", "1850.0"},
    {"unchecked_scores_nothing", echpoint_counts_view, ui_act_activate, 0, nullptr, "no_score", "true"},
    {"checked_counts", echpoint_counts_view, ui_act_activate, 1, nullptr, "no_score", "false"},
};

TEST_F(echpointhdl_screen_t, each_change_is_written_at_once_and_nothing_after_hiding)
{
    open(echpoint_mission);
    ui_window_t* dialog = open_record(record("checkpoint00"), echpoint_kind);
    ASSERT_NE(dialog, nullptr);
    check_changes(dialog, record("checkpoint00"), echpoint_changes);
}

TEST_F(echpointhdl_screen_t, shows_the_diameter_in_metres_and_the_box_as_counting)
{
    open(echpoint_mission);
    ui_window_t* dialog = open_record(record("ford"), echpoint_kind);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(line_text(dialog, echpoint_name_view), "ford");
    EXPECT_EQ(line_text(dialog, echpoint_message_view), "The ford");
    EXPECT_EQ(slider_at(dialog, echpoint_diameter_view), 21);   // 20.6 m
    EXPECT_FALSE(checked(dialog, echpoint_counts_view));

    // A new checkpoint: 500 units are 10 m, and it counts. Diameters beyond the slider's range
    // show at its ends and stay stored as they are.
    struct row_t {
        f32 diameter;
        i32 slider;
    };
    const row_t rows[] = {{500.0f, 10}, {30.0f, 2}, {9000.0f, 100}, {-40.0f, 2}};
    def_obj_t* fresh = record("checkpoint00");
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.diameter);
        ASSERT_TRUE(fresh->set_real("diameter", r.diameter));
        dialog = open_record(fresh, echpoint_kind);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(slider_at(dialog, echpoint_diameter_view), r.slider);
        EXPECT_TRUE(checked(dialog, echpoint_counts_view));
        EXPECT_EQ(line_text(dialog, echpoint_name_view), "");
        EXPECT_FLOAT_EQ(fresh->get_real("diameter", 0.0f), r.diameter);
    }
}

TEST_F(echpointhdl_screen_t, the_name_takes_letters_digits_and_underscores_the_message_no_double_quote)
{
    open(echpoint_mission);
    ui_window_t* dialog = open_record(record("checkpoint00"), echpoint_kind);
    ASSERT_NE(dialog, nullptr);
    struct row_t {
        u32 view;
        const char* text;
        bool accepted;
    };
    const row_t rows[] = {
        {echpoint_name_view, "Edge_2", true},          {echpoint_name_view, "", true},
        {echpoint_name_view, "edge 2", false},         {echpoint_name_view, "edge-2", false},
        {echpoint_name_view, "kn\xC3\xB6ll", false},   {echpoint_message_view, "It's 5-6 m away: look!", true},
        {echpoint_message_view, "say \"here\"", false},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(accepts(dialog, r.view, r.text), r.accepted);
    }
}

}  // namespace
