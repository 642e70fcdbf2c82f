// The HUD handler's message durations and, on a HUD window of plain views, its message line,
// ammunition line, counter and crosshair switch.
#include "ui/ingame/ghudhdl.h"

#include <string>

#include "platform/testkit/ui_fixture.h"
#include "tests/support/module_host.h"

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
                                 tk_entity_reg<value_view_t>("ui.test.value")};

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
        for (u32 id : {ghud_panel_view, ghud_message_view, ghud_ammo_view, ghud_counter_view, ghud_crosshair_view})
            layout += "entity \"ui.test.value\" { evalues { \"id\" : \"" + std::to_string(id) + "\" } }\n";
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

}  // namespace
