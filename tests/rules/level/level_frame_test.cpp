// The level controller's frame in a running hunt: one checkpoint examined a frame, the time-limit
// award, the end of the day with its two answers, a mini game's spent budget and its floating
// labels (drawn into the world at their scale, read back from the recorded frame), and the HUD
// told which usable thing the hunter's use reaches.
#include "rules/level/level_ctrl.h"

#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/module.h"
#include "platform/host/gfx_devices.h"
#include "tests/actors/hunter/hunter_data.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"
#include "tolv/ui_world.h"
#include "ui/ingame/ingame.h"

namespace {

const char* const game_defs =
    "map_areas {\n"
    "  hunt { name = \"The Hunt\" path = \"/maps/hunt\" interactive = true avatar = \"/scripts/profiles/player.esc\"\n"
    "         weather { clear { default_time = \"7\" } } }\n"
    "}\n"
    "species { deer { index = 2 slot_empty = \"/e/deer.mat\" slot_full = \"/f/deer.mat\" } }\n";

constexpr const char* checkpoint_icon = "<img src=/materials/ui/icon/b_checkpoint.mat>";

// A hunt on an empty map with the environment's clock, the HUD and the hunter; the mission is the
// test's. The frame's rules are run by hand (run_frame) with the frame times the test chooses.
class level_frame_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        write_file("/scripts/helpers/game_support.esc", "entity \"logic.level_ctrl\" { name \"level_ctrl\" }\n");
        write_file("/defs/game.def", game_defs);
        write_file("/maps/hunt/world.esc", "entity \"env.processor\" { }\n");
        // The HUD with its level prompt: the hint code's text (501) in its frame (70).
        write_file("/ui/ghud.esc",
                   "entity \"ui.handler.ingame.hud\" { }\n"
                   "entity \"ui.comp.common.text\" { evalues { \"id\" : \"501\" \"area\" : \"312 712 700 670\" } }\n"
                   "entity \"ui.comp.common.frame\" { evalues { \"id\" : \"70\" \"area\" : \"312 712 700 640\" \"visible\" : \"false\" } }\n"
                   "entity \"ui.comp.common.list\" { evalues { \"id\" : \"502\" \"area\" : \"20 290 708 528\" } }\n");
        write_file("/ui/sload.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        write_file("/ui/gflash.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        write_file("/ui/msgbox.esc", "entity \"ui.handler.generic.messagebox\" { }\n");
        // The score windows the HUD opens: the free hunt's and the mini game's.
        write_file("/ui/gfreescore.esc", "entity \"ui.handler.ingame.score\" { }\n");
        write_file("/ui/gminiscore.esc", "entity \"ui.handler.ingame.mini_score\" { }\n");
        write_file("/ui/gscore3d.esc", "entity \"ui.window\" { name \"score\" }\n"
                                       "entity \"ui.comp.common.text\" { evalues { \"id\" : \"1\" \"area\" : \"0 300 200 0\" } }\n");
        write_hunter_data([this](const std::string& p, const std::string& b) { write_file(p, b); });
        boot();
        run_frames(2);
    }

    // Starts the mission of the given sections in a new world of the game type.
    void start(const std::string& sections, const char* game_type = "1")
    {
        ASSERT_TRUE(game_get_context()->set_value("game_type", game_type));
        write_file("/missions/m.def", "general { area = \"hunt\" time = 7 }\n" + sections);
        exec("start /missions/m.def");
        run_frames(1);
        ASSERT_NE(world(), nullptr);
        ASSERT_NE(level(), nullptr);
        ASSERT_NE(hud(), nullptr);
        ASSERT_NE(avatar(), nullptr);
        host_messages_reset();
    }

    game_bridge_t* bridge() const { return world() ? world()->bridge : nullptr; }
    level_ctrl_t* level() const
    {
        c_item_t* item = bridge() ? bridge()->get(slot_level_ctrl) : nullptr;
        return item ? dynamic_cast<level_ctrl_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }
    ghudhdl_t* hud() const { return ghudhdl_of(bridge()); }
    object_e* avatar() const
    {
        c_item_t* item = bridge() ? bridge()->get(slot_avatar) : nullptr;
        return item ? dynamic_cast<object_e*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }
    env_processor_t* environment() const
    {
        c_item_t* item = bridge() ? bridge()->get(slot_environment) : nullptr;
        return item ? dynamic_cast<env_processor_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }
    u8 award(level_goal_row_t row) const { return *level()->bonus_awards[row]; }
};

// ---- Checkpoints --------------------------------------------------------------------------------

struct checkpoint_frame_t {
    f32 avatar_x;            // where the hunter stands during the frame
    i32 reached;             // checkpoint reached in this frame, -1 none
    u8 award;                // checkpoint award after the frame
};

// Three checkpoints 1000 units apart, the middle one no-score: the hunter stands on one and it is
// found only in the frame that examines it, every third frame.
TEST_F(level_frame_t, each_of_three_checkpoints_is_tested_every_third_frame_and_a_no_score_one_adds_nothing)
{
    start("checkpoints {\n"
          "  a { position = \"0 0 0\" diameter = 400 message = \"A\" }\n"
          "  b { position = \"1000 0 0\" diameter = 400 message = \"B\" no_score = true }\n"
          "  c { position = \"2000 0 0\" diameter = 400 message = \"C\" }\n"
          "}\n");
    ASSERT_EQ(level()->checkpoint_count, 3u);
    ASSERT_EQ(level()->next_checkpoint, 0u);
    const checkpoint_frame_t frames[] = {
        {1000.0f, -1, 0}, {1000.0f, 1, 0}, {1000.0f, -1, 0},   // b, examined second, adds nothing
        {2000.0f, -1, 0}, {2000.0f, -1, 0}, {2000.0f, 2, 5},   // c waits for its own frame
        {0.0f, 0, 10},    {0.0f, -1, 10},   {0.0f, -1, 10},    // a at once; then nothing is left
        {2000.0f, -1, 10},
    };
    std::vector<bool> was(3, false);
    for (size_t f = 0; f < std::size(frames); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        avatar()->position = vec3(frames[f].avatar_x, 0.0f, 0.0f);
        std::snprintf(hud()->message_text, sizeof hud()->message_text, "%s", "-");
        level()->run_frame(1.0f / 60.0f);
        for (i32 c = 0; c < 3; ++c) {
            const bool now = level()->checkpoints[c].reached != 0;
            EXPECT_EQ(now && !was[c], c == frames[f].reached) << "checkpoint " << c;
            was[c] = now;
        }
        EXPECT_EQ(award(goal_row_checkpoint), frames[f].award);
        TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
        const std::string expected =
            frames[f].reached < 0 ? "-" : std::string(1, static_cast<char>('A' + frames[f].reached)) + "<br>" + checkpoint_icon;
        TW_GCC_BOUNDS_WARNINGS_ON
        EXPECT_EQ(std::string(hud()->message_text), expected);
    }
}

// ---- Time limit ---------------------------------------------------------------------------------

struct timelimit_case_t {
    const char* name;
    f32 done_at;   // seconds spent when the goals are done, of a limit of 100
    u8 award;
};
const timelimit_case_t timelimit_cases[] = {
    {"within_half", 49.5f, 30},   {"exactly_half_is_not_within_it", 50.0f, 25},
    {"within_three_quarters", 74.5f, 25}, {"exactly_three_quarters", 75.0f, 20},
    {"within_the_limit", 99.5f, 20},      {"at_the_limit", 100.0f, 0},
};

class level_frame_timelimit_t : public level_frame_t, public testing::WithParamInterface<timelimit_case_t> {};

// The award is rewritten every frame while the goals are open and keeps the value of the frame in
// which they were done; the HUD's clock counts down to the limit.
TEST_P(level_frame_timelimit_t, goals_done_within_parts_of_the_limit_earn_20_plus_10_or_5)
{
    const timelimit_case_t& c = GetParam();
    start("goals { bonus_timelimit = true bonus_timelimit_param = 100 slot0 = \"deer\" }\n");
    level()->time_left = c.done_at - 0.5f;
    level()->run_frame(0.5f);
    EXPECT_FLOAT_EQ(hud()->timer_seconds, 100.0f - c.done_at);
    EXPECT_EQ(award(goal_row_timelimit), c.award);
    level()->goals_accomplished = 1;
    hud()->timer_seconds = -1.0f;
    level()->run_frame(30.0f);
    EXPECT_EQ(award(goal_row_timelimit), c.award);
    EXPECT_EQ(hud()->timer_seconds, -1.0f);   // the clock stopped with the goals
}

INSTANTIATE_TEST_SUITE_P(cases, level_frame_timelimit_t, testing::ValuesIn(timelimit_cases),
                         [](const testing::TestParamInfo<timelimit_case_t>& i) { return std::string(i.param.name); });

// ---- The once-a-second scan ---------------------------------------------------------------------

// Nothing within the warning distance: the HUD warns once, at the first check a second in; a
// warning of 0 with scenic music off ("g_scenic_music" "0") leaves the scan asleep.
TEST_F(level_frame_t, the_distance_warning_is_given_once_and_the_scan_sleeps_without_warning_or_music)
{
    start("goals { warn_distance = 20 }\n");
    ASSERT_EQ(level()->warn_distance, 20);
    std::snprintf(hud()->message_text, sizeof hud()->message_text, "%s", "-");
    level()->run_frame(0.6f);
    EXPECT_STREQ(hud()->message_text, "-");   // not yet a second
    level()->run_frame(0.6f);
    EXPECT_STRNE(hud()->message_text, "-");
    EXPECT_EQ(level()->warn_distance, 0);
    EXPECT_FLOAT_EQ(level()->second_timer, 1.0f);
    std::snprintf(hud()->message_text, sizeof hud()->message_text, "%s", "-");
    level()->run_frame(1.1f);
    EXPECT_STREQ(hud()->message_text, "-");   // given once
    EXPECT_FLOAT_EQ(level()->second_timer, 1.0f);   // the scan still runs for the music

    exec("set g_scenic_music 0");
    level()->run_frame(1.5f);
    EXPECT_FLOAT_EQ(level()->second_timer, -0.5f);   // asleep: the timer is not wound up again
}

// ---- End of the day -----------------------------------------------------------------------------

// Asked once, after 21 o'clock of game time, with the world left running: Yes starts the same mission again ("last_mission"
// back in "__dpool" and "start" run), No opens the full score.
TEST_F(level_frame_t, after_21_hours_the_day_over_box_restarts_the_mission_or_opens_the_full_score)
{
    struct answer_case_t {
        u32 answer;
        bool restarts;
    };
    for (const answer_case_t& c : {answer_case_t{box_first, true}, answer_case_t{box_second, false}}) {
        SCOPED_TRACE(c.restarts ? "yes" : "no");
        start("checkpoints { c { diameter = 10 message = \"Here\" } }\n");
        ASSERT_NE(environment(), nullptr);
        environment()->time_of_day = 21.0f * 3600.0f;
        level()->run_frame(0.0f);
        EXPECT_EQ(level()->day_over_asked, 0);   // not yet above 21 hours
        environment()->time_of_day = 21.0f * 3600.0f + 60.0f;
        level()->run_frame(0.0f);
        EXPECT_EQ(level()->day_over_asked, 1);
        ASSERT_NE(ui_wget("modal", "messagebox"), nullptr);
        EXPECT_FALSE(game_world_frozen());   // the question does not stop the hunt
        level()->run_frame(0.0f);   // shown, unanswered: nothing happens
        EXPECT_EQ(game_get_dpool()->count(), 0);
        EXPECT_FALSE(window_shown("game_dlg", "score"));

        game_messagebox_hidden(c.answer);
        level()->run_frame(0.0f);
        EXPECT_EQ(game_get_dpool()->count() > 0, c.restarts);
        if (!c.restarts) {
            EXPECT_TRUE(window_shown("game_dlg", "score"));
            EXPECT_FALSE(window_shown("game_dlg", "mini_score"));
            continue;
        }
        const def_obj_t* general = game_get_dpool()->find("general");
        ASSERT_NE(general, nullptr);
        EXPECT_STREQ(general->get_dvalue("area", "?"), "hunt");
        run_frames(2);   // "start" takes the mission back out of "__dpool"
        ASSERT_NE(level(), nullptr);
        EXPECT_EQ(level()->day_over_asked, 0);
        ASSERT_EQ(level()->checkpoint_count, 1u);
        EXPECT_STREQ(level()->checkpoints[0].message, "Here");
    }
}

// ---- The mini game ------------------------------------------------------------------------------

TEST_F(level_frame_t, a_mini_game_whose_budget_reaches_0_stays_there_and_opens_the_mini_score_window)
{
    start("", "8");
    level()->minigame_clock_running = 1;
    level()->time_left = 0.25f;
    level()->run_frame(0.1f);
    level()->run_frame(0.1f);
    EXPECT_FLOAT_EQ(hud()->timer_seconds, 0.05f);
    EXPECT_FALSE(window_shown("game_dlg", "mini_score"));
    level()->run_frame(0.1f);
    EXPECT_EQ(level()->time_left, 0.0f);
    EXPECT_EQ(hud()->timer_seconds, 0.0f);
    EXPECT_TRUE(window_shown("game_dlg", "mini_score"));
    EXPECT_FALSE(window_shown("game_dlg", "score"));
    (void)ui_whide(ui_wget("game_dlg", "mini_score"));
    level()->run_frame(0.1f);   // every frame while it stays spent
    EXPECT_EQ(level()->time_left, 0.0f);
    EXPECT_TRUE(window_shown("game_dlg", "mini_score"));

    // A paused clock keeps what is left.
    level()->time_left = 3.0f;
    level()->pause_minigame_clock(true);
    level()->run_frame(1.0f);
    EXPECT_EQ(level()->time_left, 3.0f);
}

std::vector<f32> lives_of(const level_ctrl_t& level)
{
    std::vector<f32> lives;
    for (void* at = level.score_labels.first(); at; at = level.score_labels.next(at))
        lives.push_back(static_cast<const score_label_t*>(at)->life);
    return lives;
}

// Labels fade by 0.3 and rise by 50 units a second; a dead one goes to the tail, and the next
// label takes it again with its window rather than opening another.
TEST_F(level_frame_t, score_labels_fade_rise_and_are_taken_again_once_dead)
{
    start("", "8");
    avatar()->position = vec3(0.0f, 0.0f, 0.0f);
    level()->show_score_label(vec3(100.0f, 0.0f, 0.0f), 10, 2, 3);
    const auto* first = static_cast<const score_label_t*>(level()->score_labels.first());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->item, nullptr);
    const ui_window_t* window = ui_window_of(first->item);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->group, "3d");
    EXPECT_STREQ(window->name, "score");
    EXPECT_EQ(window->show_flags, ui_show_world);
    EXPECT_EQ(window->layer, ui_layer_3d);
    EXPECT_NE(bridge()->find_window("3d", "score"), nullptr);   // the bridge removes it with the level
    level()->run_frame(2.0f);
    level()->show_score_label(vec3(0.0f, 0.0f, 100.0f), 5, 1, -2);
    const auto* second = static_cast<const score_label_t*>(level()->score_labels.first());
    ASSERT_NE(second, first);
    EXPECT_STREQ(ui_window_of(second->item)->name, "score2");
    level()->run_frame(1.0f);
    EXPECT_EQ(lives_of(*level()).size(), 2u);
    EXPECT_NEAR(lives_of(*level())[0], 0.7f, 1e-5f);
    EXPECT_NEAR(lives_of(*level())[1], 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(first->position.y, 150.0f);
    level()->run_frame(1.0f);   // the first dies and goes to the tail
    EXPECT_EQ(level()->score_labels.last(), first);
    EXPECT_LT(first->life, 0.0f);
    EXPECT_FLOAT_EQ(first->position.y, 150.0f);   // a dead label no longer rises
    c_item_t* kept = first->item;
    level()->show_score_label(vec3(7.0f, 8.0f, 9.0f), 1, 1, 0);
    EXPECT_EQ(level()->score_labels.first(), first);
    EXPECT_EQ(first->item, kept);
    EXPECT_EQ(first->life, 1.0f);
    EXPECT_EQ(ui_wget("3d", "score3"), nullptr);
}

// The farther label (2500 units) is drawn at scale 2.0, the near one (1000) at 1.0: the same
// text lies twice as wide in the recorded frame, and neither is among the 2D quads.
TEST_F(level_frame_t, a_label_2500_units_away_is_drawn_at_scale_2_in_the_recorded_frame)
{
    start("", "8");
    avatar()->position = vec3(0.0f, 0.0f, 0.0f);
    level()->show_score_label(vec3(2500.0f, 0.0f, 0.0f), 10, 2, 3);
    level()->show_score_label(vec3(-1000.0f, 0.0f, 0.0f), 10, 2, 3);
    const auto* near_label = static_cast<const score_label_t*>(level()->score_labels.first());
    const auto* far_label = static_cast<const score_label_t*>(level()->score_labels.last());
    EXPECT_FLOAT_EQ(far_label->scale, 2.0f);
    EXPECT_EQ(near_label->scale, 1.0f);
    host_gfx_clear_meshes();
    world()->render_scene(game_client_ptr->fbuffer);
    // Each side's x extent, from the vertices on its side of the origin.
    f32 far_min = 1e30f, far_max = -1e30f, near_min = 1e30f, near_max = -1e30f;
    for (i32 m = 0; m < host_gfx_mesh_count(); ++m) {
        const host_gfx_mesh_t* mesh = host_gfx_mesh(m);
        // The labels lie flat in the plane z = 0, as nothing else of the scene does.
        bool flat = !mesh->positions.empty();
        for (size_t v = 2; v < mesh->positions.size(); v += 3) flat = flat && std::abs(mesh->positions[v]) < 0.001f;
        if (!flat) continue;
        for (size_t v = 0; v + 2 < mesh->positions.size(); v += 3) {
            const f32 x = mesh->positions[v];
            if (x > 2000.0f && x < 3000.0f) {
                far_min = std::min(far_min, x);
                far_max = std::max(far_max, x);
            } else if (x > -1500.0f && x < -500.0f) {
                near_min = std::min(near_min, x);
                near_max = std::max(near_max, x);
            }
        }
    }
    ASSERT_LT(far_min, far_max);
    ASSERT_LT(near_min, near_max);
    EXPECT_NEAR((far_max - far_min) / (near_max - near_min), 2.0f, 1e-3f);
    EXPECT_GE(far_min, 2500.0f - 150.0f - 1e-2f);   // within the label's 300 units, centred
    EXPECT_LE(far_max, 2500.0f + 150.0f + 1e-2f);
    for (i32 i = 0; i < host_gfx_ui_count(); ++i) EXPECT_NE(host_gfx_ui_item(i)->window_layer, ui_layer_3d);
}

// ---- The best usable thing ----------------------------------------------------------------------

class priority_usable_t : public entity_t, public activatable_t {
public:
    f64 priority = 0.0;
    f64 use_priority(i32) override { return priority; }
    void activated(i32) override {}
};

activatable_t* priority_usable_of(entity_base_t* entity)
{
    return dynamic_cast<priority_usable_t*>(entity);
}

// Priorities 5000, 100 and -1: the 100 one is first and the HUD gets its hint once; when every
// priority turns negative the HUD hears that nothing is usable.
TEST_F(level_frame_t, the_hud_is_told_the_hint_of_the_best_usable_thing_and_minus_1_when_none_is)
{
    start("");
    priority_usable_t things[3];
    c_item_t items[3] = {};
    const f64 priorities[3] = {5000.0, 100.0, -1.0};
    for (i32 i = 0; i < 3; ++i) {
        things[i].priority = priorities[i];
        items[i].refs = 1;
        items[i].flags = ci_resident | ci_held;
        items[i].data = static_cast<entity_base_t*>(&things[i]);
        ASSERT_NE(level()->add_map_object(&items[i], &priority_usable_of, 40 + i, i), nullptr);
    }
    // What the HUD's level prompt shows: the hint code in its look, -1 while its frame is hidden.
    auto prompt = [&]() -> i32 {
        const ui_view_t* frame = hud()->window->find_view(ghud_prompt_frame_view);
        const ui_view_t* look = hud()->window->find_view(ghud_prompt_view);
        const evalue_def_t* def = look ? evalue_find(look->get_evalue_root(), "look") : nullptr;
        char text[32] = {};
        if (!frame || !def || me_get(look, def, -1, text, sizeof text) < 0) return -2;
        return frame->shown ? std::atoi(text) : -1;
    };
    auto forget = [&]() {
        if (ui_view_t* look = hud()->window->find_view(ghud_prompt_view)) (void)look->set_value("look", "99");
    };
    forget();
    level()->draw();
    std::vector<i32> order;
    for (void* at = level()->map_objects.first(); at; at = level()->map_objects.next(at))
        order.push_back(static_cast<const map_object_t*>(at)->user);
    EXPECT_EQ(order, (std::vector<i32>{1, 0, 2}));
    EXPECT_EQ(prompt(), 41);
    forget();
    level()->draw();   // the same best: the HUD is not told again
    EXPECT_EQ(prompt(), 99);
    for (priority_usable_t& t : things) t.priority = -1.0;
    level()->draw();
    EXPECT_EQ(prompt(), -1);
    for (void* at = level()->map_objects.first(); at; at = level()->map_objects.next(at))
        item_ref_reset(&static_cast<map_object_t*>(at)->item);
    level()->draw();   // the gone entries leave the list
    EXPECT_EQ(level()->map_objects.get_count(), 0u);
}

}  // namespace

// The prompt's goal code makes the HUD ask the level for its goal rows; another code leaves the
// list alone.
TEST_F(level_frame_t, the_goal_prompt_fills_the_huds_goal_list_from_the_level)
{
    start("");
    for (i32 i = 0; i < 3; ++i) level()->goal_slots[i].species = -2;
    level()->goal_slots[0].species = 2;
    level()->goal_slots[1].species = 2;
    std::snprintf(level()->goal_slots[0].empty_icon, level_icon_size, "%s", "/e0");
    std::snprintf(level()->goal_slots[0].full_icon, level_icon_size, "%s", "/f0");
    std::snprintf(level()->goal_slots[1].empty_icon, level_icon_size, "%s", "/e1");
    std::snprintf(level()->goal_slots[1].full_icon, level_icon_size, "%s", "/f1");
    level()->goal_slots[0].filled_by = 1;
    auto rows = [&]() {
        std::vector<std::string> out;
        auto* list = dynamic_cast<ui_list_t*>(hud()->window->find_view(ghud_goal_list_view));
        ui_list_item_t item;
        item.mask = ui_item_pml;
        for (u32 i = 0; list && list->get_item(i, &item); ++i) out.push_back(item.pml);
        return out;
    };
    hud()->update_level_views(4);
    EXPECT_TRUE(rows().empty());
    hud()->update_level_views(ghud_goal_code);
    EXPECT_EQ(rows(), (std::vector<std::string>{"/e1|/f1|/f1", "/e0|/f0|/f0"}));
}
