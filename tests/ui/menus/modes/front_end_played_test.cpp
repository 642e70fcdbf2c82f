// Front-end screens as a player meets them on the shipped data, through the host's input alone and
// read from the frame as drawn: the mini games screen marks the chosen game and heads its best
// five's columns; the free hunt's species slots name a species only where one is hunted, and the
// items dragged onto its empty slots join the gear without taking any away.
#include <algorithm>
#include <string>
#include <vector>

#include "testkit/screen_kit.h"
#include "tests/ui/menus/modes/mode_player.h"
#include "tolv/ui_draw.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/toolkit.h"

namespace {

class front_end_played_t : public mode_player_t {
protected:
    // The left edge of a word's first glyph in a drawn text; -1 when the text lacks the word.
    static f32 left_of(const drawn_view_t& seen, const std::string& word)
    {
        const size_t at = seen.text.find(word);
        return at == std::string::npos ? -1.0f : seen.lefts[at];
    }
};

// The game chosen stands out on the checked look among the five, as the player chooses another;
// the best five's columns have their headings, each over its column.
TEST_F(front_end_played_t, the_mini_games_screen_marks_the_chosen_game_and_heads_its_columns)
{
    ASSERT_TRUE(boot_to_main_menu());
    ui_window_t* screen = open_from_main(mmain_minigames_button, "minigames");
    ASSERT_NE(screen, nullptr);
    const u32 games[] = {10, 20, 30, 31, 32};
    for (u32 chosen : {30u, 20u}) {
        SCOPED_TRACE(chosen);
        ASSERT_TRUE(click("menu", "minigames", chosen));
        ASSERT_TRUE(host_input_move_pointer(10.0f, 10.0f));   // the pointer off the buttons
        run_frames(2);
        for (u32 game : games) {
            const drawn_view_t seen = drawn(screen->find_view(game));
            ASSERT_FALSE(seen.pictures.empty()) << game;
            const drawn_view_t other = drawn(screen->find_view(game == 10 ? 20 : 10));
            if (game == chosen) {
                EXPECT_GE(seen.pictures[0] >> 24, 0xc0u) << std::hex << seen.pictures[0];
                EXPECT_NE(seen.pictures[0], other.pictures.at(0));
            } else if (other.pictures.at(0) != drawn(screen->find_view(chosen)).pictures.at(0)) {
                EXPECT_EQ(seen.pictures[0], other.pictures[0]) << game << " looks chosen too";
            }
        }
    }
    // "1." "..." (hunter), "..." (level), "..." (score), "..." (hits), "..." (weapon): each heading
    // starts where its column does.
    const ui_view_t* headings = screen->find_view(minigames_columns_view);
    ASSERT_NE(headings, nullptr);
    const drawn_view_t head = drawn(headings);
    const auto* results = dynamic_cast<const ui_list_t*>(screen->find_view(minigames_results_view));
    ASSERT_NE(results, nullptr);
    const drawn_view_t row = drawn(results->button_at(0));
    ASSERT_EQ(row.text, "1................");
    const f32 columns[] = {row.lefts[2], row.lefts[5], row.lefts[8], row.lefts[11], row.lefts[14]};
    const char* const words[] = {"Hunter", "Level", "Score", "Hits", "Weapon"};
    for (int c = 0; c < 5; ++c) EXPECT_NEAR(left_of(head, words[c]), columns[c], 2.0f) << words[c] << " in \"" << head.text << "\"";
}

// The wide valley offers one species: the first slot hunts it, the five others show an empty slot
// and name no species. The calls dragged onto two empty item slots join the rifle, the
// range-finding binoculars, the map and the cover scent a new hunter carries.
TEST_F(front_end_played_t, the_free_hunt_names_a_species_where_one_is_hunted_and_keeps_the_gear_through_drags)
{
    ASSERT_TRUE(boot_to_main_menu());
    ui_window_t* screen = open_from_main(mmain_free_hunt_button, "free_hunt");
    ASSERT_NE(screen, nullptr);
    for (u32 slot = 0; slot < freehunt_slot_count; ++slot) {
        SCOPED_TRACE(slot);
        const auto* species = dynamic_cast<const ui_dropdown_t*>(screen->find_view(freehunt_species_view + slot * freehunt_slot_step));
        ASSERT_NE(species, nullptr);
        EXPECT_EQ(drawn(species->get_button()).text, slot == 0 ? "White-taileddeer" : "");
    }

    ASSERT_TRUE(click("menu", "free_hunt", freehunt_items_view));
    ASSERT_TRUE(wait_window("menu", "eq_items", 60));
    run_frames(45);
    ui_window_t* items = shown("menu", "eq_items");
    ASSERT_NE(items, nullptr);
    const auto* list = dynamic_cast<const ui_list_t*>(items->find_view(meq_list_view));
    ASSERT_NE(list, nullptr);
    // The list's first rows are the grunt and the rattle calls; slots 3 and 4 are empty.
    ASSERT_EQ(screen_value(items, meq_items_first_slot_view + 3), " | ");
    ASSERT_EQ(screen_value(items, meq_items_first_slot_view + 4), " | ");
    drag(list->button_at(0), items->find_view(meq_items_first_slot_view + 3));
    drag(list->button_at(1), items->find_view(meq_items_first_slot_view + 4));
    ASSERT_TRUE(click("menu", "eq_items", meq_back_view));
    ASSERT_TRUE(wait_window("menu", "free_hunt", 60));
    std::vector<std::string> carried = screen_rows(screen, summary_items_view);
    carried.erase(std::remove(carried.begin(), carried.end(), std::string()), carried.end());
    EXPECT_EQ(carried, (std::vector<std::string>{"rf_binocs", "map", "cover_scent", "grunt_call", "rattle_call"}));
}

}  // namespace
