// The challenges screen in a booted client: the tiers with their hints, the opening of tiers by
// medals, the remembered tier and challenge, the challenge list and its unreadable files, and the
// start of a challenge hunt.
#include "ui/menus/modes/mchallengeshdl.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"
#include "ui/menus/modes/mmissionshdl.h"

namespace {

std::string challenges_shipped(const char* path)
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A deer of score 200 makes a challenge's maximum S = 100, its one checkpoint and tagged deer
// B = 25: one challenge alone has bronze at N(0.5 x 100) = 50.
std::string challenge_mission(const char* name)
{
    return std::string("general { area = \"valley\" name = \"") + name +
           "\" }\n"
           "gear { rifles = \"*\" \"rifles(rifle)\" = \"*\" }\n"
           "checkpoints { cp00 { } }\n"
           "goals { slot0 = \"deer\" }\n"
           "animals { a00 { species = \"deer\" score = 200.0 bonus_tag = true } }\n";
}

// Three tiers: the first of three challenges (one path with a blank and a ';'), the second of a
// readable and an unreadable one, the third of one.
const char* const challenges_def =
    "tier00 { name = \"First\" challenge00 = \"/missions/c1.def\" challenge01 = \"/missions/c 2;quit.def\"\n"
    "         challenge02 = \"/missions/c3.def\" }\n"
    "tier01 { name = \"Second\" challenge00 = \"/missions/gone.def\" challenge01 = \"/missions/c4.def\" }\n"
    "tier02 { name = \"Third\" challenge00 = \"/missions/c1.def\" }\n";

const std::string bronze20 = "<img src=/materials/ui/ingame/m_bronze.mat width=20 height=20 color=ffffffff>";
const std::string gold20 = "<img src=/materials/ui/ingame/m_gold.mat width=20 height=20 color=ffffffff>";

class mchallengeshdl_screen_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        for (const char* layout : {"/ui/mchallenges.esc", "/ui/msgbox.esc"}) write_file(layout, challenges_shipped(layout));
        write_file("/defs/equipment_bases.def", challenges_shipped("/defs/equipment_bases.def"));
        write_file("/defs/game.def", "map_areas { valley { name = \"Valley\" } }\n"
                                     "species { deer { name = \"Deer\" score_max = 200 } }\n");
        write_file("/defs/equipment.def",
                   screen_equipment_def({{"rifle", "rifle_base", "category = \"rifles\"\nshort = \"Rifle\""}}));
        write_file("/defs/challenges.def", challenges_def);
        write_file("/scripts/local.def", screen_local_def({{"g_cg_tiernextmedal", "%s: %d to %s"}}));
        write_file("/missions/c1.def", challenge_mission("One"));
        write_file("/missions/c 2;quit.def", challenge_mission("Two"));
        write_file("/missions/c3.def", challenge_mission(""));
        write_file("/missions/c4.def", challenge_mission("Four"));
    }

    void TearDown() override
    {
        recorder.reset();
        game_client_test_t::TearDown();
    }

    // Boots, lets the profile's "challenges" object hold the keys given, and opens the screen.
    ui_window_t* open(std::initializer_list<std::pair<const char*, const char*>> remembered = {},
                      std::initializer_list<i32> gold_tiers = {})
    {
        boot();
        run_frames(2);
        def_obj_t* challenges = game_get_profile()->get_object("challenges");
        for (const auto& [key, value] : remembered) (void)challenges->set_value(key, value);
        for (i32 tier : gold_tiers) (void)challenges->set_int("tier_award", award_gold, tier);
        recorder = std::make_unique<screen_recorder_t>(&table);
        game_bridge_t* bridge = game_get_bridge();
        if (!bridge) return nullptr;
        window_item = bridge->insert_window("menu", "challenges", 0, "/ui/mchallenges.esc");
        window = ui_window_of(window_item);
        hdl = window ? dynamic_cast<mchallengeshdl_t*>(window->get_handler()) : nullptr;
        return hdl ? window : nullptr;
    }
    std::vector<std::string> pml_rows(u32 view_id) const
    {
        std::vector<std::string> rows;
        auto* list = dynamic_cast<ui_list_t*>(window->root->find_component(view_id, false));
        ui_list_item_t item;
        item.mask = ui_item_pml;
        for (u32 i = 0; list && list->get_item(i, &item); ++i) rows.emplace_back(item.pml);
        return rows;
    }
    // Selects a row as the player's click does: the list reports action 22.
    void click_row(u32 view_id, i32 row)
    {
        auto* list = dynamic_cast<ui_list_t*>(window->root->find_component(view_id, false));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->select_item(row, true));
    }

    std::unique_ptr<screen_recorder_t> recorder;
    c_item_t* window_item = nullptr;
    ui_window_t* window = nullptr;
    mchallengeshdl_t* hdl = nullptr;
};

TEST_F(mchallengeshdl_screen_t, a_new_profile_sees_every_tier_and_opens_the_first_on_its_first_challenge)
{
    ASSERT_NE(open(), nullptr);
    // Tier 1's three challenges make S = 300: bronze at 150 points. Closed tiers hint their name.
    EXPECT_EQ(pml_rows(challenges_tier_list_view), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(screen_rows(window, challenges_tier_list_view),
              (std::vector<std::string>{"First: 150 to " + bronze20, "Second", "Third"}));
    EXPECT_EQ(screen_selected_row(window, challenges_tier_list_view), 0);
    EXPECT_EQ(screen_value(window, challenges_tier_name_view), "First");
    EXPECT_EQ(screen_rows(window, challenges_list_view),
              (std::vector<std::string>{"/missions/c1.def", "/missions/c 2;quit.def", "/missions/c3.def"}));
    EXPECT_EQ(pml_rows(challenges_list_view),
              (std::vector<std::string>{"1|One|0| ", "2|Two|0| ", "3|@@g_mu_unnamed@@|0| "}));
    EXPECT_EQ(screen_selected_row(window, challenges_list_view), 0);
    EXPECT_STREQ(hdl->selected_path, "/missions/c1.def");
    // The selection copied the challenge's gear and preselected its rifle.
    EXPECT_NE(game_get_profile()->gear.find("rifle"), nullptr);
    EXPECT_EQ(screen_rows(window, summary_weapons_view)[0], "rifle|");
    EXPECT_EQ(screen_value(window, challenges_tier_score_view), "0");
    EXPECT_EQ(screen_value(window, challenges_total_view), "0");
    EXPECT_EQ(game_get_profile()->get_object("challenges")->get_int("last_tier", -1), 0);
}

TEST_F(mchallengeshdl_screen_t, a_closed_tier_is_explained_under_its_name_and_the_old_one_stays)
{
    ASSERT_NE(open(), nullptr);
    click_row(challenges_list_view, 2);
    const std::vector<std::string> before = screen_rows(window, challenges_list_view);
    click_row(challenges_tier_list_view, 1);
    run_frames(1);
    ASSERT_TRUE(screen_box_open("messagebox"));
    ui_window_t* box = ui_window_of(ui_wget("modal", "messagebox"));
    EXPECT_EQ(screen_value(box, 10), "Second");
    EXPECT_EQ(screen_value(box, 11), "@@g_cg_tierdisabled@@");
    EXPECT_EQ(screen_selected_row(window, challenges_tier_list_view), 0);
    EXPECT_EQ(screen_rows(window, challenges_list_view), before);
    EXPECT_EQ(screen_selected_row(window, challenges_list_view), 2);
    EXPECT_EQ(hdl->selected_tier, 0);
    EXPECT_EQ(screen_value(window, challenges_tier_name_view), "First");
}

// A tier with gold hints its name; the tier it opened lists what it can read, and reports the rest.
TEST_F(mchallengeshdl_screen_t, a_gold_tier_hints_its_name_and_opens_the_next)
{
    ASSERT_NE(open({}, {0}), nullptr);
    EXPECT_EQ(pml_rows(challenges_tier_list_view), (std::vector<std::string>{"1" + gold20, "2", "3"}));
    EXPECT_EQ(screen_rows(window, challenges_tier_list_view)[0], "First");
    host_messages_reset();
    click_row(challenges_tier_list_view, 1);
    EXPECT_FALSE(screen_box_open("messagebox"));
    EXPECT_EQ(log_count_containing(msg_error, "Missing/Invalid mission file /missions/gone.def"), 1);
    EXPECT_EQ(screen_rows(window, challenges_list_view), std::vector<std::string>{"/missions/c4.def"});
    EXPECT_EQ(pml_rows(challenges_list_view), std::vector<std::string>{"2|Four|0| "});
    EXPECT_EQ(hdl->selected_tier, 1);
    EXPECT_EQ(game_get_profile()->get_object("challenges")->get_int("last_tier", -1), 1);
}

struct remembered_case_t {
    const char* name;
    const char* last_tier;
    const char* last_mission;
    bool first_gold;     // tier 1 has gold, so tier 2 is open
    i32 tier_row;
    i32 challenge_row;
};
const remembered_case_t remembered_cases[] = {
    {"the_stored_challenge", "0", "1", false, 0, 1},
    {"a_challenge_past_the_count_gives_the_last", "0", "7", false, 0, 2},
    {"an_open_second_tier", "1", "0", true, 1, 0},
    {"a_closed_tier_gives_the_first", "1", "1", false, 0, 1},
    {"a_tier_past_the_list_gives_the_first", "9", "0", false, 0, 0},
};
class mchallengeshdl_remembered_t : public mchallengeshdl_screen_t,
                                    public testing::WithParamInterface<remembered_case_t> {};

TEST_P(mchallengeshdl_remembered_t, a_visit_opens_on_the_remembered_choice)
{
    const remembered_case_t& c = GetParam();
    ASSERT_NE(open({{"last_tier", c.last_tier}, {"last_mission", c.last_mission}},
                   c.first_gold ? std::initializer_list<i32>{0} : std::initializer_list<i32>{}),
              nullptr);
    EXPECT_FALSE(screen_box_open("messagebox"));
    EXPECT_EQ(screen_selected_row(window, challenges_tier_list_view), c.tier_row);
    EXPECT_EQ(screen_selected_row(window, challenges_list_view), c.challenge_row);
    EXPECT_EQ(hdl->selected_challenge, c.challenge_row);
}
INSTANTIATE_TEST_SUITE_P(cases, mchallengeshdl_remembered_t, testing::ValuesIn(remembered_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(mchallengeshdl_screen_t, start_sets_the_challenge_and_queues_its_path_as_one_word)
{
    ASSERT_NE(open(), nullptr);
    click_row(challenges_list_view, 1);
    EXPECT_TRUE(screen_activate(window, challenges_start_view));
    const def_obj_t* context = game_get_context();
    EXPECT_EQ(context->get_int("game_type", 0), 2);
    EXPECT_EQ(context->get_int("tier_id", -1), 0);
    EXPECT_EQ(context->get_int("chlg_id", -1), 1);
    EXPECT_EQ(recorder->commands, std::vector<std::string>{"start \"/missions/c 2;quit.def\""});
}

// The next-medal hint is a translation used as a format: one that asks for other values than
// (name, points, image) is shown as it stands, never fed the tier's values.
TEST_F(mchallengeshdl_screen_t, a_hint_translation_asking_for_other_values_is_shown_as_it_stands)
{
    write_file("/scripts/local.def", screen_local_def({{"g_cg_tiernextmedal", "%s %s %s %n"}}));
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(screen_rows(window, challenges_tier_list_view)[0], "%s %s %s %n");
}

}  // namespace
