// The tournaments on the data the build ships: from the front end the player opens the screen
// with the host's mouse, finds the authored and the generated tournament, chooses the generated
// one and starts it; the wide valley loads with the hunter on one of its player starts and the
// drawn deer. A better score of that tournament is then listed when the menus come back. Each
// tournament's species slots name the species its hunt places.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "module/base/cache_item.h"
#include "module/module.h"
#include "platform/host/input.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/bmem_manager.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/ui_window.h"
#include "tolv/vdatalist.h"
#include "ui/menus/menus.h"

namespace {

constexpr const char* generated = "/tournaments/wide_valley_herds.def";
constexpr const char* generated_scores = "/tournaments/wide_valley_herds.pts";

class tournaments_boot_t : public game_client_test_t {
protected:
    void TearDown() override
    {
        // The score file is written into the build's data folder: the next run starts without it.
        (void)tw_vfs_unlink(generated_scores);
        game_client_test_t::TearDown();
    }
    // A press and release of the left mouse button at a point of the screen, as the player clicks.
    void click_at(f32 x, f32 y)
    {
        constexpr i32 mouse_left = 262;   // the host's trigger code of the left button
        ASSERT_TRUE(host_input_move_pointer(x, y));
        run_frames(1);
        ASSERT_TRUE(host_input_press(mouse_left, 1.0f));
        run_frames(1);
        ASSERT_TRUE(host_input_press(mouse_left, 0.0f));
        run_frames(1);
    }
    std::vector<std::string> pml_rows(const ui_window_t* window, u32 view_id) const
    {
        std::vector<std::string> rows;
        auto* list = dynamic_cast<ui_list_t*>(window->root->find_component(view_id, false));
        ui_list_item_t item;
        item.mask = ui_item_pml;
        for (u32 i = 0; list && list->get_item(i, &item); ++i) rows.emplace_back(item.pml);
        return rows;
    }
};

TEST_F(tournaments_boot_t, the_generated_tournament_starts_from_its_screen_and_lists_its_best_score)
{
    boot_shipped_front_end();
    (void)tw_vfs_unlink(generated_scores);
    ASSERT_TRUE(window_shown("menu", "main"));
    host_messages_reset();
    click_view("menu", "main", mmain_tournaments_button);
    ASSERT_TRUE(window_shown("menu", "tournaments"));
    ui_window_t* screen = ui_window_of(ui_wget("menu", "tournaments"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen_rows(screen, tournaments_list_view),
              (std::vector<std::string>{"/tournaments/valley_stag.def", generated}));
    EXPECT_EQ(pml_rows(screen, tournaments_list_view),
              (std::vector<std::string>{"Valley stag cup|0", "Wide valley herds|0"}));
    EXPECT_FALSE(screen_active(screen, tournaments_scores_view));   // no score to show yet

    // The second row, as the player points at it: the deer at medium density in the first slot.
    const auto* list = dynamic_cast<const ui_list_t*>(screen->find_view(tournaments_list_view));
    ASSERT_NE(list, nullptr);
    click_at((list->rect.left + list->rect.right) / 2, list->rect.top - list->item_height * 1.5f);
    ASSERT_EQ(screen_selected_row(screen, tournaments_list_view), 1);
    auto* hdl = dynamic_cast<mtournamentshdl_t*>(screen->get_handler());
    ASSERT_NE(hdl, nullptr);
    EXPECT_STREQ(hdl->selected_path, generated);
    EXPECT_STREQ(hdl->slot_species[0], "deer");
    EXPECT_EQ(hdl->slot_density[0], 2);
    EXPECT_EQ(screen_value(screen, tournaments_density_view), "@@g_fh_pmid@@");
    EXPECT_EQ(screen_rows(screen, summary_weapons_view)[0], "30-06_bolt|scope_4x");

    click_view("menu", "tournaments", tournaments_start_view);
    EXPECT_EQ(game_get_context()->get_int("game_type", 0), 4);
    EXPECT_STREQ(game_get_context()->get_dvalue("tournament", ""), generated);
    for (int i = 0; i < 600 && !(world() && world()->bridge && world()->bridge->scene_ready); ++i) run_frames(1);
    game_world_proc* hunt = world();
    ASSERT_NE(hunt, nullptr);
    ASSERT_NE(hunt->bridge, nullptr);
    ASSERT_TRUE(hunt->bridge->scene_ready);
    EXPECT_STREQ(hunt->bridge->area_name, "/maps/wide_hunt");

    // The hunter stands on one of the valley's player starts.
    bmem_manager_t pool;
    vdatalist_t starts;
    ASSERT_TRUE(starts.init_mm(sizeof(player_start_rec_t), 8, &pool));
    ASSERT_TRUE(collect_player_starts("/maps/wide_hunt/world.esc", &starts));
    const auto* avatar = dynamic_cast<const object_e*>(entity_of(hunt->bridge->get(slot_avatar)));
    ASSERT_NE(avatar, nullptr);
    bool on_a_start = false;
    for (const void* at = starts.first(); at; at = starts.next(at)) {
        const vec3& p = static_cast<const player_start_rec_t*>(at)->position;
        const f32 dx = avatar->position.x - p.x, dz = avatar->position.z - p.z;
        on_a_start = on_a_start || dx * dx + dz * dz < 25.0f;
    }
    EXPECT_TRUE(on_a_start) << avatar->position.x << " " << avatar->position.z;
    // The drawn deer, created by the level.
    const ai_environment_t* population = ai_environment_of(hunt->bridge);
    ASSERT_NE(population, nullptr);
    EXPECT_GT(population->animal_count, 0u);
    for (u32 i = 0; i < population->animal_count; ++i)
        EXPECT_NE(dynamic_cast<const ai_deer_t*>(entity_of(population->animals[i])), nullptr) << i;
    EXPECT_EQ(log_count_containing(msg_message, " animals created"), 1);
    for (const log_line_t& l : log_lines()) EXPECT_NE(l.level, msg_error) << l.text;

    // The hunt's end keeps a better score beside the tournament; the screen lists it.
    ASSERT_TRUE(mtournamentshdl_t::save_score(generated, 120, nullptr));
    EXPECT_EQ(mtournamentshdl_t::get_score(generated), 120);
    exec("menu");
    run_frames(2 + 5 + 30);
    if (!window_shown("menu", "tournaments")) {
        ASSERT_TRUE(window_shown("menu", "main"));
        click_view("menu", "main", mmain_tournaments_button);
    }
    ASSERT_TRUE(window_shown("menu", "tournaments"));
    screen = ui_window_of(ui_wget("menu", "tournaments"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(pml_rows(screen, tournaments_list_view),
              (std::vector<std::string>{"Valley stag cup|0", "Wide valley herds|120"}));
}

// Each tournament the data ships, chosen on its screen: the species its slots show (each with its
// name, none left empty before a filled one) are the species of the animals its hunt places once
// started from the screen, and there is at least one.
TEST_F(tournaments_boot_t, each_tournament_s_slots_name_the_species_its_hunt_places)
{
    boot_shipped_front_end();
    for (const char* path : {"/tournaments/valley_stag.def", generated}) {
        SCOPED_TRACE(path);
        if (!window_shown("menu", "tournaments")) {
            ASSERT_TRUE(window_shown("menu", "main"));
            click_view("menu", "main", mmain_tournaments_button);
        }
        ui_window_t* screen = ui_window_of(ui_wget("menu", "tournaments"));
        ASSERT_NE(screen, nullptr);
        const std::vector<std::string> rows = screen_rows(screen, tournaments_list_view);
        i32 row = -1;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == path) row = static_cast<i32>(i);
        ASSERT_GE(row, 0);
        auto* list = dynamic_cast<ui_list_t*>(screen->root->find_component(tournaments_list_view, false));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->select_item(row, true));
        const auto* hdl = dynamic_cast<const mtournamentshdl_t*>(screen->get_handler());
        ASSERT_NE(hdl, nullptr);
        ASSERT_STREQ(hdl->selected_path, path);
        res_lock_t defs("/defs/game.def", 0xa00);
        ASSERT_NE(defs.get<def_pool_t>(), nullptr);
        std::set<std::string> slots;
        bool empty_seen = false;
        for (u32 k = 0; k < 6; ++k) {
            const std::string shown = screen_value(screen, tournaments_species_view + k * tournaments_slot_step);
            if (!hdl->slot_species[k][0]) {
                EXPECT_EQ(shown, tournaments_empty_slot) << "slot " << k;
                empty_seen = true;
                continue;
            }
            EXPECT_FALSE(empty_seen) << "slot " << k << " filled after an empty one";
            slots.insert(hdl->slot_species[k]);
            const std::string key = std::string("species.") + hdl->slot_species[k];
            const def_obj_t* species = defs.get<def_pool_t>()->find(key.c_str());
            ASSERT_NE(species, nullptr) << key;
            EXPECT_NE(shown.find(species->get_dvalue("name", "?")), std::string::npos) << "slot " << k << ": " << shown;
        }

        click_view("menu", "tournaments", tournaments_start_view);
        for (int i = 0; i < 600 && !(world() && world()->bridge && world()->bridge->scene_ready); ++i) run_frames(1);
        ASSERT_TRUE(world() && world()->bridge && world()->bridge->scene_ready);
        const ai_environment_t* population = ai_environment_of(world()->bridge);
        ASSERT_NE(population, nullptr);
        std::set<std::string> placed;
        for (u32 i = 0; i < population->animal_count; ++i) {
            const auto* animal = dynamic_cast<const animal_t*>(entity_of(population->animals[i]));
            ASSERT_TRUE(animal && animal->species_path) << i;
            placed.insert(std::string(animal->species_path, std::strcspn(animal->species_path, ":")));
        }
        EXPECT_FALSE(placed.empty());
        EXPECT_EQ(slots, placed);
        exec("menu");
        run_frames(2 + 5 + 30);
    }
}

}  // namespace
