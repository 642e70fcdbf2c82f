/*
 * Exercises game_bridge_t, the object that holds a running world's registered entities, windows,
 * view settings, music and colour flash. Tests make a bridge with create, drive it, and end with
 * destroy, because the running bridge is shared state that a leftover one would change for later
 * code. Ownership is checked through reference counts and the live entity count, refusals through
 * exact log messages, and windows through the ui functions beside the bridge. Tables of rows drive
 * the slot, overlap, window search and music cases. The flash tests advance time by hand with
 * update_flash, so each expected alpha can be worked out exactly.
 */
#include "module/game_bridge.h"

#include <string>
#include <vector>

#include "module/game_module_data.h"
#include "module/base/host_table.h"
#include "tests/module/bridge_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/entity_proc.h"

namespace {

class game_bridge_t_test : public bridge_fixture_t {};

// One registration kind per row. The refusal text is stored whole instead of being built from the
// name, because the wording is not uniform: the plant_server row expects "plant server" with a
// space.
struct slot_case_t {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    game_slot_t slot;
    const char* message;   // exact refusal of a second registration
};

const slot_case_t slot_cases[] = {
    {"shootables_manager", slot_shootables_manager, "[game_bridge_t] shootables_manager already registered"},
    {"plant_server", slot_plant_server, "[game_bridge_t] plant server already registered"},
    {"bits_server", slot_bits_server, "[game_bridge_t] bits_server already registered"},
    {"psm_server", slot_psm_server, "[game_bridge_t] psm_server already registered"},
    {"environment", slot_environment, "[game_bridge_t] environment already registered"},
    {"grass", slot_grass, "[game_bridge_t] grass already registered"},
    {"ai_environment", slot_ai_environment, "[game_bridge_t] ai_environment already registered"},
    {"level_ctrl", slot_level_ctrl, "[game_bridge_t] level_ctrl already registered"},
    {"ui_starter", slot_ui_starter, "[game_bridge_t] ui_starter already registered"},
    {"test_range", slot_test_range, "[game_bridge_t] test_range already registered"},
    {"water", slot_water, "[game_bridge_t] water already registered"},
    {"antler_server", slot_antler_server, "[game_bridge_t] antler_server already registered"},
};

// WithParamInterface adds GetParam to the existing fixture, so each row runs as a test of its own
// with a fresh fixture and log_count sees a single refusal.
class game_bridge_slot_t : public bridge_fixture_t, public testing::WithParamInterface<slot_case_t> {};

TEST_P(game_bridge_slot_t, second_registration_is_refused_and_the_first_stays)
{
    const slot_case_t& c = GetParam();
    game_bridge_t* bridge = game_bridge_t::create(nullptr);
    ASSERT_NE(bridge, nullptr);
    c_item_t* first = test_entity();
    c_item_t* second = test_entity();
    // The first registration takes a reference of its own, while the refused one takes none and
    // must not replace the first. That is why the counts below are 2 and 1, although both entities
    // were made the same way.
    EXPECT_TRUE(bridge->register_slot(c.slot, first));
    EXPECT_FALSE(bridge->register_slot(c.slot, second));
    EXPECT_EQ(log_count(msg_error, c.message), 1);
    EXPECT_EQ(bridge->get(c.slot), first);
    EXPECT_EQ(first->refs, 2);    // the test's and the bridge's
    EXPECT_EQ(second->refs, 1);   // untouched by the refusal
    // Gives up the test's references while the bridge still lives: first drops from 2 to 1 and
    // stays alive through its slot, second drops from 1 to 0 and goes.
    tw_ci_dec_refs(first);
    tw_ci_dec_refs(second);
    game_bridge_t::destroy(bridge);   // drops the slot's reference: nothing is left
    EXPECT_EQ(entity_live_count(), 0);
}
INSTANTIATE_TEST_SUITE_P(kinds, game_bridge_slot_t, testing::ValuesIn(slot_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(game_bridge_t_test, destruction_releases_slots_lists_camera_and_world_lock)
{
    entity_proc_t* world = new entity_proc_t(-500);
    ASSERT_NE(world, nullptr);
    // The test keeps its own lock on the world. The bridge adds another in create, which gives 2,
    // and destroy must give back just that one, which leaves 1 for the unlock at the end.
    world->lock();
    game_bridge_t* bridge = game_bridge_t::create(world);
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(world->refs, 2);
    EXPECT_EQ(game_bridge_t::running(), bridge);
    c_item_t* items[6];
    for (c_item_t*& item : items) item = test_entity();
    // One entity goes to each kind of holder: a slot, the four lists, and the camera override. A
    // holder that destroy forgot would therefore show up as a live entity left over.
    EXPECT_TRUE(bridge->register_slot(slot_environment, items[0]));
    EXPECT_TRUE(bridge->add_ai_polygon(items[1]));
    EXPECT_TRUE(bridge->add_ai_area(items[2]));
    EXPECT_TRUE(bridge->add_player_start(items[3]));
    EXPECT_TRUE(bridge->add_edit_container(items[4]));
    bridge->camera_override = items[5];
    tw_ci_inc_refs(items[5]);   // whoever sets the override takes a reference
    // From here the bridge's references alone keep the six alive, so the live count before destroy
    // proves that each holder took one, and the count after it proves that each was released.
    for (c_item_t* item : items) tw_ci_dec_refs(item);
    EXPECT_EQ(entity_live_count(), 6);   // the bridge holds every one
    game_bridge_t::destroy(bridge);
    EXPECT_EQ(entity_live_count(), 0);
    EXPECT_EQ(world->refs, 1);
    EXPECT_EQ(game_bridge_t::running(), nullptr);
    world->unlock();
}

// A new world starts before the old one ends, so bridges overlap. Bridges a, b, c are made in
// that order and destroyed in the row's order; after each step the running bridge is the newest
// one still alive (worked by hand, '-' for none).
struct overlap_case_t {
    const char* name;
    // Each letter is a bridge by order of creation and is turned into an index by subtracting 'a',
    // so 'a' is bridges[0] and 'c' is bridges[2].
    const char* order;     // destruction order
    const char* running;   // running bridge after each destruction
};
// Worked for middle_first, "bca": ending b leaves a and c, so c runs; ending c leaves a; ending a
// leaves none, which gives "ca-". In newest_then_oldest, ending a changes nothing because b
// already runs, hence "bb-".
const overlap_case_t overlap_cases[] = {
    {"oldest_first", "abc", "cc-"},
    {"newest_first", "cba", "ba-"},
    {"middle_first", "bca", "ca-"},
    {"newest_then_oldest", "cab", "bb-"},
};

TEST_F(game_bridge_t_test, the_newest_live_bridge_runs_whatever_order_they_end_in)
{
    for (const overlap_case_t& c : overlap_cases) {
        SCOPED_TRACE(c.name);
        game_bridge_t* bridges[3] = {};
        for (game_bridge_t*& b : bridges) {
            b = game_bridge_t::create(nullptr);
            ASSERT_NE(b, nullptr);
            // A new bridge takes over at once, even though the earlier ones are still alive.
            EXPECT_EQ(game_bridge_t::running(), b);
        }
        for (int step = 0; step < 3; ++step) {
            game_bridge_t::destroy(bridges[c.order[step] - 'a']);
            const char want = c.running[step];
            // The expected pointer is only compared, never followed, so it does not matter that
            // other entries of the array already point to destroyed bridges.
            EXPECT_EQ(game_bridge_t::running(), want == '-' ? nullptr : bridges[want - 'a']) << "after step " << step;
            EXPECT_EQ(game_get_bridge(), game_bridge_t::running());
        }
    }
}

TEST_F(game_bridge_t_test, world_end_removes_every_window_inserted_through_the_bridge)
{
    game_bridge_t* bridge = game_bridge_t::create(nullptr);
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(bridge->insert_window("menu", "a", 0, "/ui/a.esc"), nullptr);
    ASSERT_NE(bridge->insert_window("modal", "b", 1, "/ui/b.esc"), nullptr);
    ASSERT_NE(bridge->get_hud(true), nullptr);
    bridge->flash_color(0xff000000u, -1.0f, -1.0f);
    // Two windows inserted by name, the HUD and the flash window. The last two are made inside the
    // bridge, yet they must be tracked like the others for the removal to reach them.
    EXPECT_EQ(ui_window_count(), 4);
    bridge->remove_all_windows();
    EXPECT_EQ(ui_window_count(), 0);
    // Null for both group and name matches any window, so a null result means that the bridge's
    // own list is empty too, not just the ui's.
    EXPECT_EQ(bridge->find_window(nullptr, nullptr), nullptr);
    // The pointer has to be cleared along with the window, or a later flash would use a window
    // that is gone.
    EXPECT_EQ(bridge->flasher, nullptr);
    game_bridge_t::destroy(bridge);   // also drops the HUD handler's reference
    EXPECT_EQ(entity_live_count(), 0);
}

TEST_F(game_bridge_t_test, removing_a_window_the_bridge_did_not_insert_is_refused)
{
    game_bridge_t* bridge = game_bridge_t::create(nullptr);
    ASSERT_NE(bridge, nullptr);
    // Inserted straight through the ui, so the bridge has no record of it. The refusal must leave
    // it in place, and the test has to remove it through the ui as well.
    c_item_t* foreign = ui_winsert("system", "console", 9, "/ui/a.esc", true);
    ASSERT_NE(foreign, nullptr);
    EXPECT_FALSE(bridge->remove_window(foreign));
    EXPECT_EQ(log_count(msg_error, "[game_bridge_t] removing window not inserted using bridge"), 1);
    EXPECT_EQ(ui_wget("system", "console"), foreign);
    c_item_t* own = bridge->insert_window("modal", "b", 1, "/ui/b.esc");
    EXPECT_TRUE(bridge->remove_window(own));
    EXPECT_EQ(ui_wget("modal", "b"), nullptr);
    EXPECT_FALSE(bridge->remove_window(own));   // already gone
    EXPECT_TRUE(ui_wremove(foreign));
    game_bridge_t::destroy(bridge);
}

TEST_F(game_bridge_t_test, find_window_matches_group_and_name_without_case)
{
    game_bridge_t* bridge = game_bridge_t::create(nullptr);
    ASSERT_NE(bridge, nullptr);
    c_item_t* a = bridge->insert_window("menu", "Main", 0, "/ui/a.esc");
    c_item_t* b = bridge->insert_window("modal", "main", 1, "/ui/b.esc");
    struct row_t { const char* group; const char* name; c_item_t* expected; };
    // Null stands for any value. {nullptr, "MAIN"} fits both windows and gives a, the one inserted
    // first; {"modal", "Main"} needs both parts to match and gives b; {"menu", "other"} fails on
    // the name although the group exists.
    const row_t rows[] = {
        {nullptr, nullptr, a}, {"MODAL", nullptr, b}, {nullptr, "MAIN", a},
        {"modal", "Main", b},  {"menu", "other", nullptr}, {"game", nullptr, nullptr},
    };
    for (const row_t& r : rows) {
        // The null checks are needed because building a std::string from a null pointer is
        // undefined.
        SCOPED_TRACE(std::string(r.group ? r.group : "(any)") + "/" + (r.name ? r.name : "(any)"));
        EXPECT_EQ(bridge->find_window(r.group, r.name), r.expected);
    }
    bridge->remove_all_windows();
    game_bridge_t::destroy(bridge);
}

TEST_F(game_bridge_t_test, a_missing_hud_layout_leaves_no_hud)
{
    // Takes the layout away before the HUD is first asked for. The second call, with false, then
    // checks that the failed attempt left nothing behind to be found.
    tw_vfs_unlink("/ui/ghud.esc");
    game_bridge_t* bridge = game_bridge_t::create(nullptr);
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->get_hud(true), nullptr);
    EXPECT_EQ(bridge->get_hud(false), nullptr);
    EXPECT_EQ(ui_window_count(), 0);
    game_bridge_t::destroy(bridge);
}

// The scene render and the world's clock read these; the sights, scene starters and pause
// screens change them.
TEST_F(game_bridge_t_test, view_settings_time_speed_and_mode_start_at_the_scene_defaults)
{
    game_bridge_t* bridge = game_bridge_t::create(nullptr);
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->near_clip, 10.0f);
    EXPECT_EQ(bridge->far_clip, 10000.0f);
    EXPECT_EQ(bridge->fov, 90.0f);
    EXPECT_EQ(bridge->fov_1st, 60.0f);
    EXPECT_EQ(bridge->time_speed, 1.0f);
    EXPECT_TRUE(bridge->draw_enabled);
    EXPECT_FALSE(bridge->scene_ready);
    EXPECT_EQ(bridge->mode, 0);
    EXPECT_EQ(bridge->flash_phase, 0.0f);
    game_bridge_t::destroy(bridge);
}

// The host's sound calls as the bridge makes them: the path of every new sound, in order, and
// the number of deletes.
std::vector<std::string> sounds_made;
i32 sounds_deleted = 0;
// Returns the number of sounds made so far as the handle, so after a clear the handles run 1, 2, 3
// and a test can tell which sound landed in which music entry.
intptr_t recording_snd_new(const char* path, i32, intptr_t)
{
    sounds_made.push_back(path ? path : "");
    return static_cast<intptr_t>(sounds_made.size());
}
void recording_snd_delete(intptr_t)
{
    ++sounds_deleted;
}

TEST_F(game_bridge_t_test, the_area_chooses_the_scenic_music_set)
{
    host_api_t table;
    // The recorders must be bound before any bridge is made, because the cues are created inside
    // create.
    module_bind_host_table(&table)._snd_new = &recording_snd_new;
    table.snd_delete = &recording_snd_delete;
    ASSERT_EQ(game_module_data_init(), 1u);
    const std::vector<std::string> zambia = {"/music/scenic/zambia/target_sighted.ogg",
                                             "/music/scenic/zambia/animal_keys_hunter.ogg",
                                             "/music/scenic/zambia/animal_keys_animal.ogg"};
    const std::vector<std::string> other = {"/music/scenic/other/target_sighted.ogg",
                                            "/music/scenic/other/animal_keys_hunter.ogg",
                                            "/music/scenic/other/animal_keys_animal.ogg"};
    struct row_t { const char* name; const char* area; const std::vector<std::string>* cues; };
    // The order matters: the area is set on a context shared by all rows and is not unset between
    // them, so the row without an area has to come first. "zambia2" shows that the whole name is
    // compared, not just its start.
    const row_t rows[] = {
        {"no_area", nullptr, &other},
        {"zambia_in_any_case", "Zambia", &zambia},
        {"another_area", "alberta", &other},
        {"zambia_as_a_prefix_only", "zambia2", &other},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.area) game_get_context()->set_value("area", r.area);
        // Clearing the record restarts the handles at 1, which the checks on music[0] and music[2]
        // rely on.
        sounds_made.clear();
        sounds_deleted = 0;
        game_bridge_t* bridge = game_bridge_t::create(nullptr);
        ASSERT_NE(bridge, nullptr);
        EXPECT_EQ(sounds_made, *r.cues);
        EXPECT_EQ(bridge->music[0], 1);
        EXPECT_EQ(bridge->music[2], 3);
        game_bridge_t::destroy(bridge);
        EXPECT_EQ(sounds_deleted, 3);
    }
    EXPECT_EQ(game_module_data_release(), 0u);
    // Binds the test host again, so that nothing after this test goes through the recorders or a
    // table that lived on this stack frame.
    module_bind_host_for_tests();
}

TEST_F(game_bridge_t_test, flash_without_fade_in_holds_its_colour)
{
    game_bridge_t* bridge = game_bridge_t::create(nullptr);
    ASSERT_NE(bridge, nullptr);
    // The arguments are colour, fade-in seconds and fade-out seconds. With both times zero there
    // is nothing to animate: the alpha stays 80 as given, and 0.75 seconds of updates change
    // neither text nor phase.
    bridge->flash_color(0x80112233u, 0.0f, 0.0f);
    const std::string shown = "<img src=/materials/ui/white.mat xscale=stretch yscale=stretch color=80112233>";
    EXPECT_EQ(bridge->flash_text, shown);
    for (int i = 0; i < 3; ++i) bridge->update_flash(0.25f);
    EXPECT_EQ(bridge->flash_text, shown);
    EXPECT_EQ(bridge->flash_phase, 0.0f);
    EXPECT_TRUE(ui_window_of(bridge->flasher)->visible);
    bridge->remove_all_windows();
    game_bridge_t::destroy(bridge);
}

TEST_F(game_bridge_t_test, flash_fades_out_from_opaque_and_hides)
{
    game_bridge_t* bridge = game_bridge_t::create(nullptr);
    ASSERT_NE(bridge, nullptr);
    // The first picture is fully opaque, ff instead of the colour's own 80. The updates then scale
    // the 80: 0.25 of 0.5 seconds takes the phase from 1 to 0.5, and 128 x 0.5 = 64, which is 40
    // in hex.
    bridge->flash_color(0x80112233u, 0.0f, 0.5f);
    EXPECT_NE(std::string(bridge->flash_text).find("color=ff112233>"), std::string::npos);
    bridge->update_flash(0.25f);   // phase 0.5: alpha 0x80 x 0.5 = 0x40
    EXPECT_NE(std::string(bridge->flash_text).find("color=40112233>"), std::string::npos);
    bridge->update_flash(0.25f);   // phase 0: hidden
    EXPECT_FALSE(ui_window_of(bridge->flasher)->visible);
    EXPECT_EQ(bridge->flash_phase, 0.0f);
    bridge->remove_all_windows();
    game_bridge_t::destroy(bridge);
}

TEST_F(game_bridge_t_test, flash_fades_in_to_its_own_alpha)
{
    game_bridge_t* bridge = game_bridge_t::create(nullptr);
    ASSERT_NE(bridge, nullptr);
    // Fading in runs the phase from -1 up to 0, so 0.25 of 0.5 seconds brings it to -0.5. Unlike a
    // flash without fade-in, this one peaks at the colour's own alpha, 55.
    bridge->flash_color(0x550000ffu, 0.5f, 0.2f);
    bridge->update_flash(0.25f);   // phase -0.5: alpha 0x55 x 0.5 = 42.5, rounded to 43
    EXPECT_NE(std::string(bridge->flash_text).find("color=2b0000ff>"), std::string::npos);
    bridge->update_flash(0.25f);   // phase reaches 0: the colour as given, fading out next
    EXPECT_NE(std::string(bridge->flash_text).find("color=550000ff>"), std::string::npos);
    // On reaching 0 the phase jumps to exactly 1, the start of the fade-out, which the next update
    // will begin to lower.
    EXPECT_EQ(bridge->flash_phase, 1.0f);
    bridge->remove_all_windows();
    game_bridge_t::destroy(bridge);
}

// A flash tints the screen over the HUD: the window that had the keys keeps them, at the first
// flash (which inserts the flash window) and at a later one.
TEST_F(game_bridge_t_test, a_flash_leaves_the_keys_with_the_window_that_had_them)
{
    game_bridge_t* bridge = game_bridge_t::create(nullptr);
    ASSERT_NE(bridge, nullptr);
    c_item_t* hud = bridge->insert_window("menu", "a", 0, "/ui/a.esc");
    ASSERT_NE(hud, nullptr);
    // Showing the window gives it the focus, which the next line confirms; without that starting
    // point the checks in the loop would prove nothing.
    ASSERT_TRUE(ui_wshow(hud, 0));
    ASSERT_EQ(ui_focus_window(), ui_window_of(hud));
    for (int flash = 0; flash < 2; ++flash) {
        bridge->flash_color(0x80ff0000u, 0.1f, 0.2f);
        ASSERT_NE(bridge->flasher, nullptr);
        EXPECT_TRUE(ui_window_of(bridge->flasher)->visible);
        EXPECT_EQ(ui_focus_window(), ui_window_of(hud)) << "flash " << flash;
    }
    bridge->remove_all_windows();
    game_bridge_t::destroy(bridge);
}

TEST_F(game_bridge_t_test, a_flash_without_its_window_is_reported)
{
    tw_vfs_unlink("/ui/gflash.esc");
    game_bridge_t* bridge = game_bridge_t::create(nullptr);
    ASSERT_NE(bridge, nullptr);
    bridge->flash_color(0xff000000u, 0.0f, 1.0f);
    EXPECT_EQ(log_count(msg_error, "cannot spawn color flasher window"), 1);
    // A fade-out of one second was asked for, but with no window to show it the phase stays at 0,
    // so no flash is left in progress.
    EXPECT_EQ(bridge->flash_phase, 0.0f);
    game_bridge_t::destroy(bridge);
}

}  // namespace
