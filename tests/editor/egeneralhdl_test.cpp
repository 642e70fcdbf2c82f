// The general properties dialog in the booted editor, on its shipped layout: each change written
// into "general" at once and nothing after hiding, the views filled from the mission (the area's
// weathers, the hour of a time outside the slider), the hunter's translated name as the author
// of a mission without one, the double quote refused, the hour previewed in the editor's sky, and
// an area without weathers reported.
#include "editor/egeneralhdl.h"

#include <string>
#include <vector>

#include "environment/environment.h"
#include "module/pprofile.h"
#include "tests/editor/eprop_screen.h"

namespace {

constexpr u32 egeneral_button = 410;          // the main window's button of the dialog
constexpr u32 egeneral_weather_list = 42;     // the list inside the weather drop-down

std::string egeneral_mission(const std::string& keys)
{
    return "general { area = \"valley\" time = 7 wind_dir = (0.0, 0.0, -1.0) " + keys + " }\n";
}

class egeneralhdl_screen_t : public eprop_screen_t {
protected:
    ui_window_t* open_dialog() { return open_section(egeneral_button, "general"); }
};

const eprop_change_t egeneral_changes[] = {
    {"name", egeneral_name_view, ui_act_text_changed, 0, "Dawn stalk", "name", "Dawn stalk"},
    {"briefing", egeneral_briefing_view, ui_act_text_changed, 0, "Find the stag.", "briefing", "Find the stag."},
    {"author", egeneral_author_view, ui_act_text_changed, 0, "Ann", "author", "Ann"},
    {"password", egeneral_password_view, ui_act_text_changed, 0, "Oak", "password", "Oak"},
    {"weather", egeneral_weather_list, ui_act_item_selected, 0, "fog", "weather", "fog"},
    {"time", egeneral_time_view, ui_act_activate, 3, nullptr, "time", "3"},
    {"dangerous_on", egeneral_dangerous_view, ui_act_activate, 1, nullptr, "dangerous_animals", "true"},
    {"dangerous_off", egeneral_dangerous_view, ui_act_activate, 0, nullptr, "dangerous_animals", "false"},
};

TEST_F(egeneralhdl_screen_t, each_change_is_written_at_once_and_nothing_after_hiding)
{
    open(egeneral_mission("author = \"x\""));
    ui_window_t* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    check_changes(dialog, section("general"), egeneral_changes);
}

TEST_F(egeneralhdl_screen_t, shows_the_mission_and_the_weathers_of_its_area)
{
    open(egeneral_mission("name = \"Dawn\" briefing = \"Go\" author = \"Ann\" password = \"Oak\" weather = \"rain\" "
                          "dangerous_animals = true time = 3"));
    ui_window_t* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(line_text(dialog, egeneral_name_view), "Dawn");
    EXPECT_EQ(screen_value(dialog, egeneral_area_view), "@@t_valley@@");
    EXPECT_EQ(line_text(dialog, egeneral_briefing_view), "Go");
    EXPECT_EQ(line_text(dialog, egeneral_author_view), "Ann");
    EXPECT_EQ(line_text(dialog, egeneral_password_view), "Oak");
    EXPECT_EQ(screen_rows(dialog, egeneral_weather_view), (std::vector<std::string>{"clear", "rain", "fog"}));
    EXPECT_EQ(screen_selected_row(dialog, egeneral_weather_list), 1);
    EXPECT_EQ(slider_at(dialog, egeneral_time_view), 3);
    EXPECT_EQ(screen_value(dialog, egeneral_time_label_view), "@@g_en_08@@@@g_en_am@@");
    EXPECT_TRUE(checked(dialog, egeneral_dangerous_view));
    EXPECT_EQ(eprop_key(section("general"), "weather"), "rain");
}

// The stored time is read as the level and the missions screen read it: its row of the hour
// table, the last row (9 pm) for a time that is no number or lies outside the table (compared
// unsigned, so negative times too). A row beyond the slider's last puts the slider there; the
// label is the row's own.
TEST_F(egeneralhdl_screen_t, a_time_beyond_the_slider_shows_at_its_end)
{
    open(egeneral_mission("author = \"x\""));
    struct row_t {
        const char* time;
        i32 slider;
        const char* label;
    };
    const row_t rows[] = {{"15", 15, "@@g_en_20@@@@g_en_pm@@"},
                          {"16", 15, "@@g_en_21@@@@g_en_pm@@"},
                          {"40", 15, "@@g_en_21@@@@g_en_pm@@"},
                          {"-2", 15, "@@g_en_21@@@@g_en_pm@@"},
                          {"nan", 15, "@@g_en_21@@@@g_en_pm@@"},
                          {"9.5", 9, "@@g_en_14@@@@g_en_pm@@"}};
    def_obj_t* general = section("general");
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.time);
        ASSERT_TRUE(general->set_value("time", r.time));
        ui_window_t* dialog = open_dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(slider_at(dialog, egeneral_time_view), r.slider);
        EXPECT_EQ(screen_value(dialog, egeneral_time_label_view), r.label);
        EXPECT_EQ(eprop_key(general, "time"), r.time);   // kept until the slider moves
        ASSERT_TRUE(ui_whide(dialog->item));
    }
}

TEST_F(egeneralhdl_screen_t, a_mission_without_author_gets_the_hunter_s_translated_name_on_show)
{
    open(egeneral_mission(""));
    ASSERT_TRUE(game_get_profile()->get_hunter()->set_value("name", "@@t_hunter@@"));
    def_obj_t* general = section("general");
    EXPECT_EQ(eprop_key(general, "author"), "<none>");
    ui_window_t* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(eprop_key(general, "author"), "Ann Oakley");
    EXPECT_EQ(line_text(dialog, egeneral_author_view), "Ann Oakley");

    // An author left empty on purpose stays empty.
    ASSERT_TRUE(ui_whide(dialog->item));
    ASSERT_TRUE(general->set_value("author", ""));
    ASSERT_NE(open_dialog(), nullptr);
    EXPECT_EQ(eprop_key(general, "author"), "");
}

TEST_F(egeneralhdl_screen_t, a_double_quote_is_refused_on_every_line)
{
    open(egeneral_mission("author = \"x\""));
    ui_window_t* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    for (const u32 view : {egeneral_name_view, egeneral_briefing_view, egeneral_author_view, egeneral_password_view}) {
        SCOPED_TRACE(view);
        EXPECT_TRUE(accepts(dialog, view, "The stag's 12-point rack, 5 am"));
        EXPECT_FALSE(accepts(dialog, view, "the \"big\" one"));
        EXPECT_FALSE(accepts(dialog, view, "\""));
    }
}

// The slider's row is the hour less 5: row 0 is 5 am, row 7 noon; the editor's sky follows at
// once, and opening the dialog shows the stored hour there too.
TEST_F(egeneralhdl_screen_t, the_time_slider_stores_its_row_and_previews_the_hour)
{
    open(egeneral_mission("author = \"x\" time = 3"));
    c_item_t* item = game_get_bridge()->get(slot_environment);   // the editor's world has its environment
    ASSERT_NE(item, nullptr);
    const auto* env = dynamic_cast<const env_processor_t*>(static_cast<entity_base_t*>(item->data));
    ASSERT_NE(env, nullptr);
    EXPECT_FLOAT_EQ(env->time_of_day, 8.0f * 3600.0f);   // the world was built at the mission's hour

    ASSERT_TRUE(section("general")->set_int("time", 10));
    ui_window_t* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FLOAT_EQ(env->time_of_day, 15.0f * 3600.0f);
    const eprop_change_t slides[] = {{"5 am", egeneral_time_view, ui_act_activate, 0, nullptr, "time", "0"},
                                     {"noon", egeneral_time_view, ui_act_activate, 7, nullptr, "time", "7"}};
    const f32 hours[] = {5.0f, 12.0f};
    const char* labels[] = {"@@g_en_05@@@@g_en_am@@", "@@g_en_12@@@@g_en_pm@@"};
    for (size_t i = 0; i < std::size(slides); ++i) {
        SCOPED_TRACE(slides[i].name);
        EXPECT_TRUE(apply(dialog, slides[i]));
        EXPECT_EQ(eprop_key(section("general"), "time"), slides[i].value);
        EXPECT_FLOAT_EQ(env->time_of_day, hours[i] * 3600.0f);
        EXPECT_EQ(screen_value(dialog, egeneral_time_label_view), labels[i]);
    }
}

// Escape over the dialog is its OK: the dialog hides and lets its object go.
TEST_F(egeneralhdl_screen_t, escape_closes_the_dialog)
{
    open(egeneral_mission("author = \"x\""));
    ui_window_t* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(escape(dialog, egeneral_name_view));
    EXPECT_FALSE(dialog->visible);
    EXPECT_EQ(dynamic_cast<const egeneralhdl_t*>(dialog->get_handler())->bound, nullptr);
}

// An area that "/defs/game.def" lacks, or one without weathers, is reported; the dialog still
// shows the name it read before.
TEST_F(egeneralhdl_screen_t, an_area_without_weathers_is_reported)
{
    open(egeneral_mission("author = \"x\" name = \"Dry run\""));
    def_obj_t* general = section("general");
    struct row_t {
        const char* area;
        const char* message;
        const char* shown;   // the area's name in the dialog
    };
    // A name the level refuses names no area, though read as a path "valley.weather.rain" would
    // find one of the valley's weathers.
    const row_t rows[] = {{"dry", "cannot find map_areas.dry.weather", "Dry"},
                          {"moon", "cannot find map_areas.moon", ""},
                          {"valley.weather.rain", "cannot find map_areas.valley.weather.rain", ""}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.area);
        host_messages_reset();
        ASSERT_TRUE(general->set_value("area", r.area));
        ui_window_t* dialog = open_dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(log_count_containing(msg_error, r.message), 1);
        EXPECT_EQ(log_count_containing(msg_error, (std::string(r.message) + ".").c_str()), 0) << "said as named";
        EXPECT_EQ(screen_value(dialog, egeneral_area_view), r.shown);
        EXPECT_EQ(line_text(dialog, egeneral_name_view), "Dry run");
        EXPECT_EQ(eprop_key(general, "weather"), "<none>");
        ASSERT_TRUE(ui_whide(dialog->item));
    }
}

}  // namespace
