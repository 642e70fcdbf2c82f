// The game modes played from the main menu on the data the build ships, through the host's input
// only: open the mode's screen, choose, start, see the world start with its targets or animals,
// take a scoring shot, reach the score or end window and come back where the main menu's return
// table says. No run logs an error.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "testkit/screen_kit.h"
#include "ai/ai.h"
#include "rules/rules.h"
#include "tests/ui/menus/modes/mode_player.h"
#include "tolv/gfx_view.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/toolkit.h"

namespace {

// Where the frames drew models: the world matrix's place of each model part the world hands to
// the host's model plug-in to draw, gathered until read.
std::vector<vec3> drawn_parts;
decltype(host_api_t::_psm_draw_part) plugin_draw_part = nullptr;

r_proto_t* noting_draw_part(c_item_t* model, i32 part, i32 reserved0, i32 reserved1, i32 lod)
{
    const f32* world = gfx_world_matrix();
    drawn_parts.emplace_back(world[12], world[13], world[14]);
    return plugin_draw_part(model, part, reserved0, reserved1, lod);
}

class modes_played_t : public mode_player_t {
protected:
    void TearDown() override
    {
        stop_noting();
        plugin_draw_part = nullptr;
        mode_player_t::TearDown();
    }

    level_ctrl_t* level() const { return slot<level_ctrl_t>(slot_level_ctrl); }

    // From now on the parts the frames draw are noted (drawn_parts), until stop_noting.
    void note_drawn_parts()
    {
        if (!plugin_draw_part) plugin_draw_part = table._psm_draw_part;
        table._psm_draw_part = &noting_draw_part;
        drawn_parts.clear();
    }
    void stop_noting()
    {
        if (plugin_draw_part) table._psm_draw_part = plugin_draw_part;
        drawn_parts.clear();
    }
    // The animals in play whose bodies the frames drew since the last call: a part drawn where
    // the body is placed (its model's origin), within the few units by which coming into view
    // puts it down on the ground after it is drawn; the parts noted are let go.
    std::vector<ai_simple_t*> drawn_animals()
    {
        constexpr f32 put_down = 20.0f;   // units
        std::vector<ai_simple_t*> out;
        for (ai_simple_t* a : hunt.animals())
            if (std::any_of(drawn_parts.begin(), drawn_parts.end(),
                            [a](const vec3& at) { return (at - a->draw_position).length_sq() < put_down * put_down; }))
                out.push_back(a);
        drawn_parts.clear();
        return out;
    }
    test_range_t* range() const { return slot<test_range_t>(slot_test_range); }

    // The score window's final score: the level's, more than the points of the bag it holds.
    void expect_final_score(ui_window_t* score, f32 bagged_points) const
    {
        ASSERT_NE(score, nullptr);
        ASSERT_NE(level(), nullptr);
        f32 penalty = 0.0f;
        const i32 points = level()->final_score(&penalty);
        EXPECT_GE(static_cast<f32>(points), std::trunc(bagged_points));
        EXPECT_GT(points, 0);
        EXPECT_EQ(screen_value(score, score_final_view), "Final score: " + std::to_string(points));
    }

    // The trophy room (the hunter's from the main menu, else the hunt's) with its first trophy
    // on the stand: the room's trophy animal posed and shown where the level's first player start
    // stands, the panel naming the deer.
    void expect_trophy_on_stand(bool global) const
    {
        ui_window_t* window = shown("troom", "main");
        ASSERT_NE(window, nullptr);
        auto* room = dynamic_cast<mtroomhdl_t*>(window->get_handler());
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->global_room, global);
        EXPECT_EQ(room->current, 0);
        ASSERT_NE(room->animal, nullptr);
        auto* animal = dynamic_cast<ai_trophy_animal_t*>(static_cast<entity_base_t*>(room->animal->data));
        ASSERT_NE(animal, nullptr);
        EXPECT_EQ(animal->trophy_flags & (trophy_pose_found | trophy_posing | trophy_shown),
                  trophy_pose_found | trophy_posing | trophy_shown);
        const vptrlist_node_t* first = bridge() ? bridge()->player_starts.first() : nullptr;
        auto* start = first ? static_cast<c_item_t*>(first->data) : nullptr;
        auto* stand = start ? dynamic_cast<object_e*>(static_cast<entity_base_t*>(start->data)) : nullptr;
        ASSERT_NE(stand, nullptr);
        EXPECT_LT((animal->position - stand->position).length(), 0.01f);
        EXPECT_EQ(screen_value(window, mtroom_species_view).rfind("White-tailed deer (", 0), 0u)
            << screen_value(window, mtroom_species_view);
    }
};

// The test range: its boards stand in their lanes, a shot at the 50 m board's bull scores, the
// menu's button 130 changes the weapon on the weapons screen, and the exit leads to the main menu.
TEST_F(modes_played_t, the_test_range_scores_a_board_changes_the_weapon_and_exits_to_the_main_menu)
{
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_test_range_button));
    ASSERT_TRUE(wait_play(600));
    test_range_t* r = range();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->targets_count, 1u);
    auto* boards = dynamic_cast<static_target_t*>(entity_of(r->targets[0]));
    ASSERT_NE(boards, nullptr);
    ASSERT_EQ(boards->target_position.count, 3u);

    // The 50 m board: its bull stands 100 above the ground, 4.5 out of the board towards the bench.
    const vec3 board = *boards->board_position(1);
    ASSERT_TRUE(raise_weapon());
    ASSERT_TRUE(aim_at(board + vec3(0.0f, 100.0f, 4.5f), 2.0f));
    fire();
    run_frames(30);
    ASSERT_NE(level(), nullptr);
    EXPECT_GT(level()->hits, 0.0f);
    EXPECT_GE(level()->target_points, 8u);

    // Button 130 of the menu: the weapons screen; a double click on another rifle, then back.
    tap(key_escape);
    ASSERT_TRUE(click("game", "hud", 130));
    ASSERT_TRUE(wait_window("menu", "eq_weapons", 60));
    ui_window_t* weapons = shown("menu", "eq_weapons");
    const std::vector<std::string> rows = screen_rows(weapons, meq_list_view);
    i32 rifle = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == "30-06_bolt") rifle = static_cast<i32>(i);
    ASSERT_GE(rifle, 0);
    ASSERT_TRUE(double_click_row("menu", "eq_weapons", meq_list_view, rifle));
    ASSERT_TRUE(click("menu", "eq_weapons", meq_back_view));
    ASSERT_TRUE(wait_window("game", "hud", 60));
    run_frames(30);
    ASSERT_NE(hunter(), nullptr);
    ASSERT_NE(hunter()->get_weapon(), nullptr);
    EXPECT_STREQ(hunter()->get_weapon()->def_name, "30-06_bolt");

    // The menu's exit ends the range: the main menu again.
    tap(key_escape);
    ASSERT_TRUE(click("game", "hud", 110));
    ASSERT_TRUE(wait_window("menu", "main", 600));
    EXPECT_EQ(error_lines(), std::vector<std::string>{});
}

// The animal database: the white-tailed deer's scene with its animal, the doe viewed through the
// second kind's button, and the exit to the main menu.
TEST_F(modes_played_t, the_animal_database_shows_the_species_scene_with_its_animal_and_exits_to_the_main_menu)
{
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_animaldb_button));
    ASSERT_TRUE(wait_window("animaldb", "main", 600));
    auto* ai = slot<ai_environment_t>(slot_ai_environment);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->animal_count, 3u);   // the buck, the doe and the fawn
    auto* screen = dynamic_cast<manimaldbhdl_t*>(shown("animaldb", "main")->get_handler());
    ASSERT_NE(screen, nullptr);
    for (int i = 0; i < 120 && screen->species < 0; ++i) run_frames(1);
    EXPECT_EQ(screen->species, 1);   // the deer's "index"
    ASSERT_TRUE(click("animaldb", "main", manimaldb_kind2_view));
    run_frames(10);
    EXPECT_EQ(screen->shown_kind, 2);
    ASSERT_TRUE(click("animaldb", "main", manimaldb_exit_view));
    ASSERT_TRUE(wait_window("menu", "main", 600));
    EXPECT_EQ(error_lines(), std::vector<std::string>{});
}

// The windows shown now, "group/name" each: what a player sees when a step did not come about.
std::string shown_windows()
{
    std::string out;
    for (i32 i = 0; i < ui_window_count(); ++i) {
        const ui_window_t* w = ui_window_of(ui_window_at(i));
        if (w && w->visible) out += std::string(" ") + w->group + "/" + w->name;
    }
    return out;
}

// The free hunt on every area its screen offers (the wide valley; the demo valley is too small for
// the herds' least distance from the hunter): the hunt starts with its herds placed; the nearest
// deer that does not have the hunter's wind, some 9000 units off, is stalked to within 4000 (her
// herd sees far over the open valley), shot and bagged, the stalk planned from the deer drawn in
// his view alone, as the model parts each frame drew tell them (not the driver's own look: with
// his back to them, facing them and looking up at the sky); F5 shows the free hunt's score with
// the bag's points, whose continue leads to the hunt's trophy room with the deer on its stand,
// and the room's exit to the free hunt screen.
TEST_F(modes_played_t, the_free_hunt_places_its_herds_on_every_offered_area_scores_a_bagged_deer_and_returns_to_its_screen)
{
    ASSERT_TRUE(boot_to_main_menu());
    exec("set g_bullet_time 0");   // the option that follows no bullet in flight
    ASSERT_TRUE(click("menu", "main", mmain_free_hunt_button));
    ASSERT_TRUE(wait_window("menu", "free_hunt", 60));
    const std::vector<std::string> areas = screen_rows(shown("menu", "free_hunt"), freehunt_areas_view);
    EXPECT_EQ(areas, std::vector<std::string>{"wide_hunt"});
    ASSERT_TRUE(click("menu", "free_hunt", freehunt_start_view));
    ASSERT_TRUE(wait_play(900));
    auto* ai = slot<ai_environment_t>(slot_ai_environment);
    ASSERT_NE(ai, nullptr);
    EXPECT_GT(ai->animal_count, 0u);
    // The deer drawn in the view: with his back to the nearest deer the hunter sees no deer
    // behind him, and facing it he sees it.
    const std::vector<ai_simple_t*> herds = hunt.animals();
    ASSERT_FALSE(herds.empty());
    const hunter_t* h = hunt.hunter();
    ASSERT_NE(h, nullptr);
    const ai_simple_t* nearest = herds.front();
    for (const ai_simple_t* a : herds)
        if (hunt_flat_distance(a->position, h->position) < hunt_flat_distance(nearest->position, h->position)) nearest = a;
    const vec3 eye = h->last_camera.position;
    const vec3 away(eye.x - (nearest->position.x - eye.x), eye.y, eye.z - (nearest->position.z - eye.z));
    // The deer the driver sees are those the frame drew in his view, told from the parts the
    // frame drew.
    note_drawn_parts();
    const auto seen_are_drawn = [&](const char* when) {
        drawn_parts.clear();
        hunt.run(1);
        const std::vector<ai_simple_t*> drawn = drawn_animals();
        for (const ai_simple_t* a : hunt.seen_animals())
            EXPECT_NE(std::find(drawn.begin(), drawn.end(), a), drawn.end()) << when << ": a deer seen is not drawn";
        return drawn;
    };
    ASSERT_TRUE(hunt.look_at(away, 2.0f, 240)) << hunt.failure;
    hunt.run(1);
    const std::vector<ai_simple_t*> behind = seen_are_drawn("his back to the deer");
    const vec3 ahead = h->last_camera.rotation.rotate(vec3(0.0f, 0.0f, -1.0f));
    for (const ai_simple_t* a : hunt.seen_animals()) {
        EXPECT_NE(a, nearest) << "the deer behind him is seen";
        EXPECT_GT(ahead.x * (a->position.x - eye.x) + ahead.z * (a->position.z - eye.z), 0.0f) << "a deer behind him is seen";
    }
    EXPECT_EQ(std::find(behind.begin(), behind.end(), nearest), behind.end()) << "the deer behind him is drawn";
    ASSERT_TRUE(hunt.look_at(vec3(nearest->position.x, eye.y, nearest->position.z), 2.0f, 240)) << hunt.failure;
    hunt.run(1);
    const std::vector<ai_simple_t*> drawn_ahead = seen_are_drawn("facing the deer");
    const std::vector<ai_simple_t*> faced = hunt.seen_animals();
    EXPECT_NE(std::find(drawn_ahead.begin(), drawn_ahead.end(), nearest), drawn_ahead.end()) << "the deer he faces is not drawn";
    EXPECT_NE(std::find(faced.begin(), faced.end(), nearest), faced.end()) << "the deer he faces is not seen";
    // Looking up at the sky above her, 60 degrees over the ground, he sees only what the frame
    // draws: she lies ahead of him on the map, but far under the view.
    const f32 off = hunt_flat_distance(eye, nearest->position);
    ASSERT_TRUE(hunt.look_at(vec3(nearest->position.x, eye.y + off * 1.732f, nearest->position.z), 2.0f, 240))
        << hunt.failure;
    hunt.run(1);
    (void)seen_are_drawn("looking up");
    // Every deer the stalk keeps in mind was drawn (by the parts the frame drew) in the frame it
    // was last seen in: a plan from a deer he never saw, or saw only before, fails here.
    long watched = -1;                 // the frame the drawn deer below were read after
    std::vector<ai_simple_t*> drawn;   // the deer drawn in that frame
    std::string unseen;                // the first plan from a deer not drawn
    (void)drawn_animals();
    hunt.after_frame = [&] {
        for (const hunt_driver_t::sighting_t& s : hunt.sightings())
            if (unseen.empty() && s.frame == watched && std::find(drawn.begin(), drawn.end(), s.animal) == drawn.end())
                unseen = "frame " + std::to_string(watched) + ": a deer not drawn";
        watched = hunt.frame();
        drawn = drawn_animals();
    };
    hunt_report_t taken;
    const bool took = hunt.take_animal(hunt.quarry(), 4000.0f, &taken, false, true);
    hunt.after_frame = nullptr;
    stop_noting();
    EXPECT_EQ(unseen, "") << "the stalk planned from a deer he did not see";
    ASSERT_TRUE(took) << hunt.failure;
    EXPECT_EQ(taken.bag_count, 1);
    EXPECT_GT(taken.trophy_points, 0.0f);
    run_frames(30);
    tap(key_f5);
    ASSERT_TRUE(wait_window("game_dlg", "score", 60));
    expect_final_score(shown("game_dlg", "score"), taken.trophy_points);
    ASSERT_TRUE(click("game_dlg", "score", 30));
    ASSERT_TRUE(wait_window("troom", "main", 900)) << shown_windows();
    expect_trophy_on_stand(false);
    ASSERT_TRUE(click("troom", "main", mtroom_exit_view));
    ASSERT_TRUE(wait_window("menu", "free_hunt", 900));
    EXPECT_EQ(error_lines(), std::vector<std::string>{});
}

// A mission-like mode of the main menu: its button, its screen, the score window its hunt shows.
struct scored_mode_case_t {
    const char* name;
    u32 button;          // of the main menu
    const char* screen;  // the mode's window in group "menu"
    u32 start;           // the screen's start button
    u32 back;            // the screen's button back to the main menu
    bool keep;           // the trophy is copied into the hunter's room and seen there
};

class scored_modes_played_t : public modes_played_t, public testing::WithParamInterface<scored_mode_case_t> {};

// From the main menu to the mode's screen and its hunt, started with its animals; F5's score
// window and Escape back to the hunt; the nearest animal that does not have the hunter's wind
// stalked, shot and bagged; the menu's exit
// to the score window with the bag's points, whose continue leads to the hunt's trophy room with
// the animal on its stand, and its exit back to the mode's screen. A trophy copied there stands
// in the room the main menu opens, whose exit leads to the main menu.
TEST_P(scored_modes_played_t, a_hunt_from_its_screen_scores_a_bagged_animal_shows_it_in_the_trophy_room_and_returns)
{
    const scored_mode_case_t& c = GetParam();
    ASSERT_TRUE(boot_to_main_menu());
    exec("set g_bullet_time 0");   // the option that follows no bullet in flight
    ASSERT_TRUE(click("menu", "main", c.button));
    ASSERT_TRUE(wait_window("menu", c.screen, 60));
    ASSERT_TRUE(click("menu", c.screen, c.start)) << shown_windows();
    ASSERT_TRUE(wait_play(900)) << shown_windows();
    auto* ai = slot<ai_environment_t>(slot_ai_environment);
    ASSERT_NE(ai, nullptr);
    EXPECT_GT(ai->animal_count, 0u);
    // F5 shows the score during the hunt; Escape there goes back to the hunt.
    run_frames(30);
    tap(key_f5);
    ASSERT_TRUE(wait_window("game_dlg", "score", 60)) << shown_windows();
    run_frames(45);
    tap(key_escape);
    ASSERT_TRUE(wait_window("game", "hud", 60)) << shown_windows();
    EXPECT_EQ(shown("game_dlg", "score"), nullptr);
    // The stalk, the shot and the bag.
    hunt_report_t taken;
    ASSERT_TRUE(hunt.take_animal(hunt.quarry(), 600.0f, &taken, false, true)) << hunt.failure;
    EXPECT_EQ(taken.bag_count, 1);
    EXPECT_GT(taken.trophy_points, 0.0f);
    // The menu's exit ends the hunt: the score with the bag's points, whose continue leads to
    // the hunt's trophy room.
    run_frames(30);
    tap(key_escape);
    ASSERT_TRUE(click("game", "hud", 110)) << shown_windows();
    ASSERT_TRUE(wait_window("game_dlg", "score", 60)) << shown_windows();
    expect_final_score(shown("game_dlg", "score"), taken.trophy_points);
    ASSERT_TRUE(click("game_dlg", "score", 30));
    ASSERT_TRUE(wait_window("troom", "main", 900)) << shown_windows();
    expect_trophy_on_stand(false);
    if (c.keep) { ASSERT_TRUE(click("troom", "main", mtroom_copy_view)); }
    ASSERT_TRUE(click("troom", "main", mtroom_exit_view));
    ASSERT_TRUE(wait_window("menu", c.screen, 900)) << shown_windows();
    if (c.keep) {
        ASSERT_TRUE(click("menu", c.screen, c.back));
        ASSERT_TRUE(wait_window("menu", "main", 60)) << shown_windows();
        ASSERT_TRUE(click("menu", "main", mmain_trophy_button));
        ASSERT_TRUE(wait_window("troom", "main", 900)) << shown_windows();
        expect_trophy_on_stand(true);
        ASSERT_TRUE(click("troom", "main", mtroom_exit_view));
        ASSERT_TRUE(wait_window("menu", "main", 900)) << shown_windows();
    }
    EXPECT_EQ(error_lines(), std::vector<std::string>{}) << c.name;
}

INSTANTIATE_TEST_SUITE_P(shipped, scored_modes_played_t,
                         testing::Values(scored_mode_case_t{"challenge", mmain_challenges_button, "challenges",
                                                            challenges_start_view, challenges_back_view, true},
                                         scored_mode_case_t{"tournament", mmain_tournaments_button, "tournaments",
                                                            tournaments_start_view, tournaments_back_view, false}),
                         [](const testing::TestParamInfo<scored_mode_case_t>& info) { return std::string(info.param.name); });

// A mini game of the mini games screen: its button there, the game its level places and the
// kinds of the targets that register with it.
struct mini_game_case_t {
    const char* name;
    u32 button;          // view of the mini games screen
    const char* game;    // the game's entity class
    const char* kinds;   // the registered targets' classes, sorted, "class x count" joined by ", "
};

// The registered targets' classes as mini_game_case_t::kinds gives them.
std::string target_kinds(const test_range_t* game)
{
    std::map<std::string, int> counts;
    for (u32 i = 0; i < game->targets_count; ++i) {
        const entity_base_t* target = entity_of(game->targets[i]);
        ++counts[target && target->reg ? target->reg->name : "?"];
    }
    std::string out;
    for (const auto& [kind, count] : counts) out += (out.empty() ? "" : ", ") + kind + " x " + std::to_string(count);
    return out;
}

// The point to shoot at now, as a player picks it on the screen: the archery target's gold, a
// squirrel or deer standing still at its pause, an eagle in flight led by the bullet's flight;
// false while none is there. A buck is worth its abnormal tines and one without any scores 0,
// rightly: as a player of the drive would, the shot goes to a deer that carries points.
bool pick_mark(const test_range_t* game, const vec3& eye, vec3* at)
{
    for (u32 i = 0; i < game->targets_count; ++i) {
        entity_base_t* target = entity_of(game->targets[i]);
        if (const auto* archery = dynamic_cast<const archery_target_t*>(target)) {
            if (archery->fade_alpha < 1.0f) continue;
            *at = archery->spot + archery->spot_rotation.transform_normal(vec3(0.0f, 80.0f, -4.5f));
            return true;
        }
        const auto* runner = dynamic_cast<const path_target_t*>(target);
        if (!runner || !runner->is_running()) continue;
        const auto* deer = dynamic_cast<const deer_path_target_t*>(target);
        if (deer && deer->score == 0) continue;
        const bool flying = !runner->is_dropped;
        if (!flying && runner->pause_timer < 0.5f) continue;
        const f32 body = deer ? 72.0f : flying ? 0.0f : 8.0f;
        *at = runner->current_position + vec3(0.0f, body * runner->scale.y, 0.0f);
        if (flying) *at = *at + runner->velocity * ((*at - eye).length() / 44000.0f + 2.0f / 60.0f);
        return true;
    }
    return false;
}

class mini_games_played_t : public modes_played_t, public testing::WithParamInterface<mini_game_case_t> {};

// From the main menu to the game's screen, its level with its targets, a hit that scores, the
// menu's exit to the mini score and back to the mini games screen.
TEST_P(mini_games_played_t, a_game_is_started_from_its_screen_scores_a_hit_and_returns_to_the_screen)
{
    const mini_game_case_t& c = GetParam();
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_minigames_button));
    ASSERT_TRUE(click("menu", "minigames", c.button));
    ASSERT_TRUE(click("menu", "minigames", minigames_start_view));
    ASSERT_TRUE(wait_play(600));
    auto* game = dynamic_cast<mini_game_t*>(range());
    ASSERT_NE(game, nullptr) << c.name;
    ASSERT_NE(game->reg, nullptr);
    EXPECT_STREQ(game->reg->name, c.game);
    EXPECT_EQ(target_kinds(game), c.kinds);
    ASSERT_NE(level(), nullptr);
    ASSERT_TRUE(raise_weapon());

    // Shots until one scores, each at what stands or flies in sight then.
    for (int shot = 0; shot < 6 && level()->hits <= 0.0f; ++shot) {
        for (int wait = 0; wait < 600; ++wait) {
            placement_t eye;
            hunter()->get_camera(&eye);
            vec3 mark;
            if (pick_mark(game, eye.position, &mark)) break;
            run_frames(1);
        }
        const bool aimed = aim_at([&](vec3* at) {
            placement_t eye;
            hunter()->get_camera(&eye);
            return pick_mark(game, eye.position, at);
        }, 3.0f);
        if (aimed) fire();
        run_frames(90);
    }
    EXPECT_GT(level()->hits, 0.0f) << c.name;
    EXPECT_NE(level()->score, 0) << c.name;

    tap(key_escape);
    ASSERT_TRUE(click("game", "hud", 110));
    ASSERT_TRUE(wait_window("game_dlg", "mini_score", 60));
    ASSERT_TRUE(click("game_dlg", "mini_score", 30));
    ASSERT_TRUE(wait_window("menu", "minigames", 600));
    EXPECT_EQ(error_lines(), std::vector<std::string>{}) << c.name;
}

INSTANTIATE_TEST_SUITE_P(shipped, mini_games_played_t,
                         testing::Values(mini_game_case_t{"archeryrange", 10, "mini_games.archery_range",
                                                          "mini_games.archery_target x 1"},
                                         mini_game_case_t{"squirrelbash", 20, "mini_games.squirrel_bash",
                                                          "mini_games.simple_path_target x 6"},
                                         mini_game_case_t{"madhunt", 30, "mini_games.deer_drive",
                                                          "mini_games.deer_path_target x 6"},
                                         mini_game_case_t{"eagleflak", 31, "mini_games.eagle_flak",
                                                          "mini_games.bounce_target x 1, mini_games.simple_path_target x 3"},
                                         mini_game_case_t{"deerdrive", 32, "mini_games.deer_drive",
                                                          "mini_games.deer_path_target x 5"}),
                         [](const testing::TestParamInfo<mini_game_case_t>& info) { return std::string(info.param.name); });

}  // namespace
