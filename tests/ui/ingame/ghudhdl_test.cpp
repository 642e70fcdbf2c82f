// The HUD handler's message durations, timer, clock, compass and wind, and, on a HUD window of
// plain views, its message line, tips, ammunition line, counter, item, timer, level prompt,
// statistics, trophy and crosshair switch; the shipped HUD window's set-up under the allocation
// fault sweep.
#include "ui/ingame/ghudhdl.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"
#include "tolv/lcl.h"
#include "tolv/entity_item.h"
#include "tolv/vmath.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/ui_template_set.h"

namespace {

// Without a duration of its own a message lasts 9 s plus 1 s per full 25 characters.
struct duration_case_t {
    const char* name;
    size_t length;
    f32 seconds;    // as given
    f32 expected;
};
const duration_case_t duration_cases[] = {
    {"empty_text", 0, 0.0f, 9.0f},
    {"one_short_of_25", 24, -1.0f, 9.0f},
    {"exactly_25", 25, -1.0f, 10.0f},
    {"sixty_characters", 60, 0.0f, 11.0f},
    {"a_duration_of_its_own", 60, 12.0f, 12.0f},
    {"a_short_duration_stays", 200, 0.5f, 0.5f},
};

TEST(ghud_message_seconds, a_duration_not_above_zero_grows_with_the_text)
{
    for (const duration_case_t& c : duration_cases) {
        SCOPED_TRACE(c.name);
        const std::string text(c.length, 'x');
        EXPECT_EQ(ghud_message_seconds(text.c_str(), c.seconds), c.expected);
    }
    EXPECT_EQ(ghud_message_seconds(nullptr, -1.0f), 9.0f);
}


// A view that keeps what the HUD writes into its "value" and "look".
class value_view_t : public ui_view_t {
public:
    char value[ghud_line_size] = {};
    char look[32] = {};
    static const evalue_def_t values[];
    const evalue_def_t* get_evalue_root() const override { return values; }
};
const evalue_def_t value_view_t::values[] = {
    {"value", "", ev_string, 0, ghud_line_size, ev_field<&value_view_t::value>, nullptr, nullptr, &values[1]},
    {"look", "", ev_string, 0, 32, ev_field<&value_view_t::look>, nullptr, nullptr, ui_view_value_chain},
};

const entity_reg_t hud_regs[] = {tk_entity_reg<ghudhdl_t>("ui.handler.ingame.hud"),
                                 tk_entity_reg<value_view_t>("ui.test.value"),
                                 tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
                                 tk_entity_reg<ui_arrow_t>("ui.comp.arrow")};

// The views the fixture's window holds, as plain value views.
const u32 plain_views[] = {ghud_panel_view,     ghud_trophy_view,       ghud_message_view,  ghud_prompt_frame_view,
                           ghud_goal_frame_view, ghud_item_view,        ghud_weapon_view,   ghud_ammo_view,
                           ghud_item_icon_view,  ghud_item_name_view,   ghud_score_view,    ghud_hits_view,
                           ghud_counter_view,    ghud_prompt_view,      ghud_crosshair_view, ghud_timer_view,
                           ghud_trophy_title_view, ghud_trophy_title_view + 1, ghud_trophy_title_view + 2,
                           ghud_trophy_title_view + 3, ghud_trophy_title_view + 4, ghud_tip_view, ghud_tip_view + 1,
                           ghud_wind_text_view, ghud_clock_view};

// The crosshair switch as the game client declares it.
cvar_t crosshair_var = [] {
    cvar_t v{};
    std::strcpy(v.name, "g_crosshair");
    std::strcpy(v.default_value, "1");
    v.type = cvar_integer;
    return v;
}();

// Translations of the test: the trophy's formats as a translator might have written them.
const char* test_translation(const char* key)
{
    if (std::strcmp(key, "g_tr_freehunt") == 0) return "%s hunting in %s";
    if (std::strcmp(key, "g_tr_dist") == 0) return "%d yards";   // not what the HUD supplies
    return nullptr;
}

// A HUD window with the panel (5), the message line (60), the ammunition line (201), the
// counter (500) and the crosshair (610).
class ghudhdl_t_window : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        for (const entity_reg_t& r : hud_regs) ASSERT_TRUE(entity_register(&r));
        std::string layout = "entity \"ui.handler.ingame.hud\" { }\n";
        for (u32 id : plain_views)
            layout += "entity \"ui.test.value\" { evalues { \"id\" : \"" + std::to_string(id) + "\" } }\n";
        layout += "entity \"ui.comp.common.list\" { evalues { \"id\" : \"300\" \"area\" : \"0 200 400 100\" } }\n";
        for (u32 id : {ghud_wind_arrow_view, ghud_compass_view})
            layout += "entity \"ui.comp.arrow\" { evalues { \"id\" : \"" + std::to_string(id) +
                      "\" \"min\" : \"0\" \"max\" : \"360\" \"range\" : \"360\" } }\n";
        ui_window_t* w = open_window(layout);
        ASSERT_NE(w, nullptr);
        hud = dynamic_cast<ghudhdl_t*>(w->get_handler());
        ASSERT_NE(hud, nullptr);
        window = w;
    }
    void TearDown() override
    {
        ui_wremove_all();
        for (const entity_reg_t& r : hud_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }
    value_view_t* view(u32 id) const { return static_cast<value_view_t*>(window->find_view(id)); }

    ghudhdl_t* hud = nullptr;
    ui_window_t* window = nullptr;
};

// A message of 12 s shows plain for 7 s, fades over its last 5 s (alpha = seconds left x 51)
// and leaves a blank line.
TEST_F(ghudhdl_t_window, a_message_shows_plain_then_fades_and_leaves_a_blank_line)
{
    hud->message("Buck spotted", 12.0f);
    EXPECT_STREQ(view(ghud_message_view)->value, "Buck spotted");
    hud->advance(6.5f);
    EXPECT_STREQ(view(ghud_message_view)->value, "Buck spotted");
    hud->advance(1.0f);   // 4.5 s left: alpha 229
    EXPECT_STREQ(view(ghud_message_view)->value, "<color value=e5ffffff>Buck spotted");
    hud->message("Doe", -1.0f);   // replaces it, with 9 s of its own
    EXPECT_EQ(hud->message_time, 9.0f);
    hud->advance(9.0f);
    EXPECT_STREQ(view(ghud_message_view)->value, " ");
}

TEST_F(ghudhdl_t_window, set_ammo_keeps_the_line_to_its_last_bar_and_stops_at_the_buffer)
{
    ASSERT_TRUE(view(ghud_ammo_view)->set_value("value", "rifle|30-06|4x|IIII"));
    hud->set_ammo('I', 2);
    EXPECT_STREQ(view(ghud_ammo_view)->value, "rifle|30-06|4x|II");
    hud->set_ammo('I', 0);
    EXPECT_STREQ(view(ghud_ammo_view)->value, "rifle|30-06|4x|");
    hud->set_ammo('o', 1000);
    EXPECT_EQ(std::string(view(ghud_ammo_view)->value), "rifle|30-06|4x|" + std::string(ghud_line_size - 1 - 15, 'o'));
    ASSERT_TRUE(view(ghud_ammo_view)->set_value("value", "bow"));
    hud->set_ammo('>', 3);
    EXPECT_STREQ(view(ghud_ammo_view)->value, "bow>>>");
}

TEST_F(ghudhdl_t_window, the_counter_is_written_as_a_look_and_the_panel_hides_for_the_bullet_view)
{
    hud->set_counter(3);
    EXPECT_STREQ(view(ghud_counter_view)->look, "3");
    hud->fade_panel(true);
    EXPECT_FALSE(view(ghud_panel_view)->shown);
    EXPECT_EQ(hud->bullet_view_time, 0.25f);
    hud->fade_panel(false);
    EXPECT_TRUE(view(ghud_panel_view)->shown);
}

// A fade lasts 0.5 s; fading out halfway shows alpha 127, and switching it on again continues
// from there.
TEST_F(ghudhdl_t_window, the_crosshair_fades_out_and_back_from_where_it_stands)
{
    hud->show_crosshair(false);
    hud->advance(0.25f);
    EXPECT_STREQ(view(ghud_crosshair_view)->value, "7fffffff");
    hud->show_crosshair(true);   // from 0.5 out to 0.5 in
    EXPECT_EQ(hud->cross_fade, -1);
    EXPECT_EQ(hud->cross_progress, 0.5f);
    hud->advance(0.25f);
    EXPECT_STREQ(view(ghud_crosshair_view)->value, "ffffffff");
    EXPECT_EQ(hud->cross_fade, 0);
    EXPECT_TRUE(hud->cross_on);

    hud->show_crosshair(false);
    hud->advance(0.5f);
    EXPECT_FALSE(view(ghud_crosshair_view)->shown);
    EXPECT_FALSE(hud->cross_on);
    hud->show_crosshair(false);   // already out: nothing
    EXPECT_EQ(hud->cross_fade, 0);
}


// A message of 12 s over frames of 1 s: plain down to 5 s left, then alpha ff, cc, 99, 66, 33
// (seconds left x 51), then a blank line.
TEST_F(ghudhdl_t_window, a_twelve_second_message_fades_in_steps_of_one_fifth)
{
    hud->message("Buck", 12.0f);
    const char* const expected[] = {
        "Buck", "Buck", "Buck", "Buck", "Buck", "Buck",
        "<color value=ffffffff>Buck", "<color value=ccffffff>Buck", "<color value=99ffffff>Buck",
        "<color value=66ffffff>Buck", "<color value=33ffffff>Buck", " ",
    };
    for (const char* line : expected) {
        hud->advance(1.0f);
        EXPECT_STREQ(view(ghud_message_view)->value, line);
    }
    hud->message("", 0.0f);   // an empty line for 9 s
    EXPECT_EQ(hud->message_time, 9.0f);
    EXPECT_STREQ(view(ghud_message_view)->value, "");
}

// The last 0.31 s of a message have alphas below 16: they still take two digits, so the colour
// keeps its eight.
TEST_F(ghudhdl_t_window, the_last_frames_of_a_message_write_two_digit_alphas)
{
    hud->message("Doe", 1.0f);
    std::vector<std::string> colours;
    for (int i = 0; i < 9; ++i) {
        hud->advance(0.1f);
        const std::string line = view(ghud_message_view)->value;
        ASSERT_EQ(line.rfind("<color value=", 0), 0u) << line;
        const size_t end = line.find('>');
        ASSERT_NE(end, std::string::npos);
        colours.push_back(line.substr(13, end - 13));
    }
    for (const std::string& c : colours) EXPECT_EQ(c.size(), 8u) << c;
    EXPECT_EQ(colours.back(), "05ffffff");   // 0.1 s left: alpha 5
    hud->advance(0.1f);
    EXPECT_STREQ(view(ghud_message_view)->value, " ");
}

// A tip shown with a life of 1.0 is opaque for 4 s and fades out over the next 4 s; then it is
// hidden. Nothing is written before play steps it. Showing the window shows the weapon tip (0).
TEST_F(ghudhdl_t_window, a_tip_is_opaque_four_seconds_and_fades_four_more)
{
    EXPECT_FALSE(view(ghud_tip_view + 1)->shown);   // hidden on creation
    EXPECT_EQ(hud->tip_time[1], ghud_tip_unset);
    EXPECT_TRUE(view(ghud_tip_view)->shown);
    EXPECT_EQ(hud->tip_time[0], 1.0f);
    EXPECT_STREQ(view(ghud_tip_view)->value, "");   // not yet stepped
    hud->tip_time[0] = ghud_tip_unset;              // this test follows tip 1 alone
    hud->show_tip(1);
    hud->show_tip(2);   // no such tip: nothing
    EXPECT_TRUE(view(ghud_tip_view + 1)->shown);
    for (int i = 0; i < 4; ++i) hud->advance(1.0f);
    EXPECT_STREQ(view(ghud_tip_view + 1)->value, "<color value=ffffffff>@@g_hd_interacttip@@");
    hud->advance(1.0f);   // life 0.375: alpha 191
    EXPECT_STREQ(view(ghud_tip_view + 1)->value, "<color value=bfffffff>@@g_hd_interacttip@@");
    hud->advance(2.5f);   // life 0.0625: alpha 32
    EXPECT_STREQ(view(ghud_tip_view + 1)->value, "<color value=20ffffff>@@g_hd_interacttip@@");
    EXPECT_TRUE(view(ghud_tip_view + 1)->shown);
    hud->advance(1.0f);
    EXPECT_FALSE(view(ghud_tip_view + 1)->shown);
    EXPECT_STREQ(view(ghud_tip_view)->value, "");   // the other tip never ran
}

// The timer rounds to whole seconds; below 10 s it carries the alarm prefix; negative hides it.
TEST_F(ghudhdl_t_window, the_timer_rounds_prefixes_the_last_seconds_and_hides_when_negative)
{
    struct timer_case_t {
        f32 seconds;
        bool shown;
        const char* text;
    };
    const timer_case_t cases[] = {
        {9.4f, true, "\\r00:09"}, {9.6f, true, "00:10"}, {3600.0f, true, "60:00"},
        {0.0f, true, "\\r00:00"}, {-0.5f, false, "\\r00:00"},   // hidden: the text stays
    };
    EXPECT_FALSE(view(ghud_timer_view)->shown);   // the HUD starts with -1
    for (const timer_case_t& c : cases) {
        SCOPED_TRACE(c.seconds);
        hud->set_timer(c.seconds);
        EXPECT_EQ(view(ghud_timer_view)->shown, c.shown);
        EXPECT_STREQ(view(ghud_timer_view)->value, c.text);
    }
}

// An item missing from the item list writes row 0 and deselects the list; a listed one its
// 1-based row and selects it; no item hides the group.
TEST_F(ghudhdl_t_window, an_unknown_item_writes_row_zero_and_deselects)
{
    auto* list = dynamic_cast<ui_list_t*>(window->find_view(ghud_item_list_view));
    ASSERT_NE(list, nullptr);
    list->clear();   // the showing's fillers
    for (const char* name : {"rf_binocs", "map"}) {
        ui_list_item_t row;
        row.text = name;
        row.pml = name;
        row.mask = ui_item_pml | ui_item_text;
        (void)list->insert_item(&row, 99);
    }
    def_obj_t map("map");
    ASSERT_TRUE(map.set_value("icon", "i_map"));
    ASSERT_TRUE(map.set_value("long", "Area map"));
    hud->set_item(&map);
    EXPECT_STREQ(view(ghud_item_icon_view)->value, "i_map|[2]");
    EXPECT_STREQ(view(ghud_item_name_view)->value, "Area map");
    EXPECT_EQ(list->selection, 1);
    def_obj_t scent("cover_scent");
    ASSERT_TRUE(scent.set_value("icon", "i_scent"));
    hud->set_item(&scent);
    EXPECT_STREQ(view(ghud_item_icon_view)->value, "i_scent|[0]");
    EXPECT_STREQ(view(ghud_item_name_view)->value, "");
    EXPECT_EQ(list->selection, -1);
    EXPECT_TRUE(view(ghud_item_view)->shown);
    hud->set_item(nullptr);
    EXPECT_FALSE(view(ghud_item_view)->shown);
    EXPECT_STREQ(view(ghud_item_icon_view)->value, "i_scent|[0]");
}

// The crosshair cases: fully shown and idle, a show fades it in again from transparent; with the
// switch at "0" neither show nor hide changes anything.
TEST_F(ghudhdl_t_window, the_crosshair_fades_in_from_transparent_and_the_switch_blocks_all)
{
    hud->show_crosshair(true);
    EXPECT_EQ(hud->cross_fade, -1);
    EXPECT_EQ(hud->cross_progress, 0.0f);
    hud->advance(0.1f);
    EXPECT_STREQ(view(ghud_crosshair_view)->value, "33ffffff");
    hud->show_crosshair(true);   // already fading in: it goes on
    EXPECT_EQ(hud->cross_progress, 0.2f);
    hud->advance(0.5f);
    EXPECT_EQ(hud->cross_fade, 0);

    ASSERT_TRUE(host->_cvar_register_variable(&crosshair_var, 0));
    exec("set g_crosshair 0");
    hud->show_crosshair(false);
    hud->advance(0.5f);
    EXPECT_EQ(hud->cross_fade, 0);
    EXPECT_TRUE(hud->cross_on);
    EXPECT_STREQ(view(ghud_crosshair_view)->value, "ffffffff");
    hud->cross_fade = 1;   // a fade under way when the switch went off stands still
    hud->advance(0.1f);
    EXPECT_EQ(hud->cross_progress, 1.0f);
    EXPECT_STREQ(view(ghud_crosshair_view)->value, "ffffffff");
    exec("set g_crosshair 1");
}

// The score and hit percentage of the statistics; the level prompt's look, its frame and the
// goal list frame for code 21, and the interaction tip the first time the prompt shows.
TEST_F(ghudhdl_t_window, statistics_and_the_level_prompt)
{
    ghud_shot_stats_t stats;
    stats.shots = 3;
    stats.accuracy = 0.666f;
    stats.score = -20;
    hud->set_shot_stats(stats);
    EXPECT_STREQ(view(ghud_score_view)->value, "-20");
    EXPECT_STREQ(view(ghud_hits_view)->value, "67%");

    EXPECT_FALSE(view(ghud_prompt_frame_view)->shown);
    hud->update_level_views(ghud_goal_code);
    EXPECT_TRUE(view(ghud_prompt_frame_view)->shown);
    EXPECT_TRUE(view(ghud_goal_frame_view)->shown);
    EXPECT_STREQ(view(ghud_prompt_view)->look, "21");
    EXPECT_EQ(hud->tip_time[1], 1.0f);
    EXPECT_TRUE(view(ghud_tip_view + 1)->shown);
    hud->tip_time[1] = 0.5f;
    hud->update_level_views(4);   // the frame was shown: no tip again
    EXPECT_EQ(hud->tip_time[1], 0.5f);
    EXPECT_FALSE(view(ghud_goal_frame_view)->shown);
    EXPECT_STREQ(view(ghud_prompt_view)->look, "4");
    hud->update_level_views(-1);
    EXPECT_FALSE(view(ghud_prompt_frame_view)->shown);
    EXPECT_STREQ(view(ghud_prompt_view)->look, "4");
}

// The trophy panel: the translated formats get only what the HUD supplies; a translation asking
// for an integer where the HUD gives a double is shown as it stands.
TEST_F(ghudhdl_t_window, the_trophy_formats_take_only_what_they_are_given)
{
    lcl_api_request();
    const lcl_text_fn before = lcl_callback(&test_translation);
    def_obj_t trophy("trophy");
    ASSERT_TRUE(trophy.set_value("species_name", "Whitetail"));
    ASSERT_TRUE(trophy.set_value("type_name", "buck"));
    ASSERT_TRUE(trophy.set_value("kill_time_human", "06:12"));
    ASSERT_TRUE(trophy.set_value("shoot_by", "Rifle"));
    ASSERT_TRUE(trophy.set_real("shoot_distance", 4572.0f));
    hud->show_trophy(true, nullptr);   // nothing without a trophy
    EXPECT_FALSE(view(ghud_trophy_view)->shown);
    hud->show_trophy(true, &trophy);
    EXPECT_TRUE(view(ghud_trophy_view)->shown);
    EXPECT_STREQ(view(ghud_trophy_title_view + 4)->value, "Whitetail (buck)");
    EXPECT_STREQ(view(ghud_trophy_title_view + 1)->value, "06:12");
    EXPECT_STREQ(view(ghud_trophy_title_view + 2)->value, "Rifle");
    EXPECT_STREQ(view(ghud_trophy_title_view + 3)->value, "%d yards");
    EXPECT_EQ(std::string(view(ghud_trophy_title_view)->value).find(" hunting in "), 0u);
    hud->show_trophy(true, &trophy);   // the misfit is reported once a program, not once a call
    EXPECT_EQ(log_count_containing(msg_warning, "\"@@g_tr_dist@@\" does not fit its values"), 1);
    EXPECT_EQ(log_count_containing(msg_warning, "@@g_tr_freehunt@@"), 0);
    hud->show_trophy(false, &trophy);
    EXPECT_FALSE(view(ghud_trophy_view)->shown);
    (void)lcl_callback(before);
    lcl_api_release();
}

// The read-outs of a frame: the compass from the heading alone; the wind arrow, the wind class and
// the clock only with the weather.
TEST_F(ghudhdl_t_window, the_readouts_write_the_compass_the_wind_and_the_clock)
{
    auto* compass = dynamic_cast<ui_arrow_t*>(window->find_view(ghud_compass_view));
    auto* wind = dynamic_cast<ui_arrow_t*>(window->find_view(ghud_wind_arrow_view));
    ASSERT_NE(compass, nullptr);
    ASSERT_NE(wind, nullptr);
    ghud_readings_t r;
    r.heading_known = true;
    r.yaw = 90.0f;
    hud->show_readouts(r);   // no environment: the compass only
    EXPECT_EQ(compass->value, 270.0f);
    EXPECT_EQ(wind->value, 0.0f);
    EXPECT_STREQ(view(ghud_clock_view)->value, "");
    r.weather_known = true;
    r.yaw = 0.0f;
    r.wind_dir = vec3(-3.0f, 0.0f, 0.0f);
    r.wind_class = 9;   // beyond the table: the strongest class
    r.time_of_day = 14.0f * 3600.0f + 5.0f * 60.0f;
    hud->show_readouts(r);
    EXPECT_EQ(compass->value, 0.0f);
    EXPECT_EQ(wind->value, 270.0f);
    EXPECT_STREQ(view(ghud_wind_text_view)->value, "@@g_hd_wind4@@");
    EXPECT_STREQ(view(ghud_clock_view)->value, "@@g_en_14@@:05<br offset=-4>@@g_en_pm@@");
    r.wind_class = 1;
    r.heading_known = false;   // no avatar: the arrows keep what they show
    r.wind_dir = vec3(1.0f, 0.0f, 0.0f);
    hud->show_readouts(r);
    EXPECT_EQ(wind->value, 270.0f);
    EXPECT_STREQ(view(ghud_wind_text_view)->value, "@@g_hd_wind1@@");
}

// The compass heading is -yaw truncated, in [0, 360).
TEST(ghud_heading, is_minus_the_yaw_truncated_into_a_turn)
{
    const std::pair<f32, i32> cases[] = {{0.0f, 0}, {90.0f, 270}, {-90.0f, 90}, {450.5f, 270}, {-359.9f, 359}, {720.0f, 0}};
    for (const auto& [yaw, heading] : cases) EXPECT_EQ(ghud_heading(yaw), heading) << yaw;
}

// The wind arrow: the angle between the view and the wind, negative (mod 360) when the wind lies
// to the view's left, for four views and winds.
TEST(ghud_wind_angle, is_the_signed_angle_from_the_view_to_the_wind)
{
    const vec3 east(1.0f, 0.0f, 0.0f), west(-1.0f, 0.0f, 0.0f), south(0.0f, 0.0f, 1.0f);
    const vec3 view90 = ypr_2_cartes(vec3(0.0f, 90.0f, 0.0f));
    struct wind_case_t {
        f32 yaw;
        vec3 wind;
        i32 angle;
    };
    const wind_case_t cases[] = {
        {0.0f, east, 90},                                    // d x w has y < 0: positive
        {0.0f, west, 270},                                   // y > 0: -90
        {0.0f, vec3(0.0f, 0.0f, 2.5f), 180},                 // behind, long: normalised
        {0.0f, vec3(0.0f, 3.0f, 1.0f), 108},                 // lifted: the whole direction counts
        {90.0f, view90 * 5.0f, 0},                           // along the view
        {90.0f, vec3(view90.z, 0.0f, -view90.x), 270},       // to the left of the view
        {90.0f, vec3(-view90.z, 0.0f, view90.x), 90},        // to its right
    };
    for (const wind_case_t& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(ghud_wind_angle(c.yaw, c.wind), c.angle);
    }
    EXPECT_EQ(ghud_wind_angle(0.0f, vec3(0.0f, 0.0f, 0.0f)), 0);   // no wind
    EXPECT_EQ(ghud_wind_angle(0.0f, south), 180);
}

// A view's yaw or a wind from a damaged file or a camera gone astray: far past a turn the heading
// is its remainder (-1e10 degrees is 27777777 turns and -280 degrees, so 80); what is not a
// number, nor an infinity, reads north and no wind angle.
TEST(ghud_heading, reads_any_yaw_as_a_heading_within_a_turn)
{
    const f32 nan_f = std::numeric_limits<f32>::quiet_NaN(), inf_f = std::numeric_limits<f32>::infinity();
    const struct { const char* name; f32 yaw; i32 heading; } rows[] = {
        {"ten_billion_degrees", 1e10f, 80}, {"minus_ten_billion", -1e10f, 280},
        {"not_a_number", nan_f, 0},         {"infinite", inf_f, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ghud_heading(r.yaw), r.heading);
    }
    const struct { const char* name; f32 yaw; vec3 wind; } winds[] = {
        {"yaw_not_a_number", nan_f, vec3(1.0f, 0.0f, 0.0f)},
        {"wind_not_a_number", 0.0f, vec3(nan_f, 0.0f, 1.0f)},
        {"infinite_wind", 0.0f, vec3(inf_f, 0.0f, inf_f)},
    };
    for (const auto& w : winds) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(ghud_wind_angle(w.yaw, w.wind), 0);
    }
}

// The clock: the hour key, two-digit minutes and the half of the day.
TEST(ghud_clock_text, writes_the_hour_key_the_minutes_and_the_half_of_the_day)
{
    const std::pair<f32, const char*> cases[] = {
        {0.0f, "@@g_en_00@@:00<br offset=-4>@@g_en_am@@"},
        {5.0f * 3600.0f + 59.0f * 60.0f + 59.0f, "@@g_en_05@@:59<br offset=-4>@@g_en_am@@"},
        {12.0f * 3600.0f, "@@g_en_12@@:00<br offset=-4>@@g_en_pm@@"},
        {21.0f * 3600.0f + 7.0f * 60.0f, "@@g_en_21@@:07<br offset=-4>@@g_en_pm@@"},
    };
    char text[64];
    for (const auto& [seconds, expected] : cases) {
        ghud_clock_text(seconds, text, sizeof text);
        EXPECT_STREQ(text, expected);
    }
}

}  // namespace

namespace {

// The shipped HUD window set up, run two frames and closed with each allocation failing in turn:
// whatever the failure left half made (a list's group or buttons, views whose init never came)
// goes with the window, and every template set with its last component.
const entity_reg_t shipped_hud_regs[] = {
    tk_entity_reg<ghudhdl_t>("ui.handler.ingame.hud"),         tk_entity_reg<ui_group_e>("ui.comp.group"),
    tk_entity_reg<ui_arrow_t>("ui.comp.arrow"),                tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
    tk_entity_reg<ui_common_frame_t>("ui.comp.common.frame"),  tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
    tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
};

class ghudhdl_t_shipped : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        ASSERT_GE(tw__vfs_mount_device("/", TW_SOURCE_DIR "/data", 0, 0), 0);
        for (const entity_reg_t& r : shipped_hud_regs) ASSERT_TRUE(entity_register(&r));
    }
    void TearDown() override
    {
        ui_wremove_all();
        for (const entity_reg_t& r : shipped_hud_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }
};

TEST_F(ghudhdl_t_shipped, every_failed_allocation_of_the_hud_set_up_leaves_no_view_and_no_template_set)
{
    const auto open_run_close = [] {
        c_item_t* hud = ui_winsert("game", "hud", 4, "/ui/ghud.esc", true);
        ui_windows_process();
        ui_windows_process();
        ui_wremove_all();
        EXPECT_EQ(entity_live_count(), 0);
        for (const ui_template_set_t* set : {&ui_templates_button(), &ui_templates_text(), &ui_templates_frame()}) {
            EXPECT_EQ(set->live, 0) << set->path;
            EXPECT_EQ(set->pool, nullptr) << set->path;
        }
        return hud != nullptr;
    };
    ASSERT_TRUE(open_run_close());   // the layout's script stays in the host's cache from here
    EXPECT_GT(fail_each_allocation({}, open_run_close), 0);
}

}  // namespace
