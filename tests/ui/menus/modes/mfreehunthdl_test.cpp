// The free hunt set-up in a booted client: a fresh hunter's set-up, the species slots and their
// densities, the start on the area's map, the change of area, and the start with the AI
// environment's population; and the collector of an area's player starts.
#include "ui/menus/modes/mfreehunthdl.h"
#include "ui/menus/modes/mmissionshdl.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/screen_kit.h"
#include "testkit/testkit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/ui_window.h"

namespace {

std::string freehunt_shipped(const char* path)
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Four species; "deer" has what the population needs to make animals. Areas:
// - "closed" is not public and not listed;
// - "valley" allows deer and elk, slot 0 deer at mid density, slot 1 elk at none; two starts;
// - "open" allows every species; no world script, so no starts;
// - "bare" allows none.
const char* const freehunt_game_def =
    "map_areas {\n"
    "  closed { name = \"Closed\" path = \"/maps/valley\" }\n"
    "  valley { public = true name = \"Valley\" path = \"/maps/valley\" map_shd_ui = \"/materials/maps/v.mat\"\n"
    "    map_lim = [0, 1000, 0, 1000]\n"
    "    weather { fog { name = \"Fog\" } rain { name = \"Rain\" } }\n"
    "    freehunt_species = \"deer elk\"\n"
    "    freehunt_slot00 = 0 freehunt_slot01 = 1 freehunt_density00 = 2 }\n"
    "  open { public = true name = \"Open\" path = \"/maps/open\" map_lim = [0, 1000, 0, 1000]\n"
    "    weather { sun { name = \"Sun\" } } freehunt_species = \"*\" }\n"
    "  bare { public = true name = \"Bare\" path = \"/maps/valley\" map_lim = [0, 1000, 0, 1000]\n"
    "    weather { sun { name = \"Sun\" } } freehunt_species = \"\" }\n"
    "}\n"
    "species {\n"
    "  deer { name = \"Deer\" slot_empty = \"de.mat\" slot_full = \"df.mat\" slot_glow = \"dg.mat\"\n"
    "    freehunt_counts = \"2,3,4\" maximal_herd_size = 100\n"
    "    hunger_pattern = \"0:0.5\" thirst_pattern = \"0:0.5\" rest_pattern = \"0:0.5\" sex_pattern = \"0:0.5\"\n"
    "    buck { gender = 1 } doe { gender = 2 } }\n"
    "  elk { name = \"Elk\" }\n"
    "  boar { name = \"Boar\" freehunt_counts = \"1,1,1\" maximal_herd_size = 100 sow { gender = 2 } }\n"
    "  hare { name = \"Hare\" }\n"
    "}\n";

// Two starts of the valley, the second inside another entity: the first at the centre facing
// yaw 90, the second 20000 units off along -z, far enough for a herd.
const char* const valley_world =
    "entity \"world.map\" { }\n"
    "entity \"PLAYER_START\" { evalues { \"position\" : \"500 10 500\" \"rotation\" : \"0 90 0\" } }\n"
    "entity \"world.map\" {\n"
    "  entity \"player_start\" { evalues { \"position\" : \"500 10 -19500\" } }\n"
    "}\n";

class mfreehunthdl_screen_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        write_file("/ui/mfreehunt.esc", freehunt_shipped("/ui/mfreehunt.esc"));
        write_file("/defs/equipment_bases.def", freehunt_shipped("/defs/equipment_bases.def"));
        write_file("/defs/game.def", freehunt_game_def);
        write_file("/maps/valley/world.esc", valley_world);
        // "cover_scent" is missing: the first set-up takes the three records that exist.
        write_file("/defs/equipment.def",
                   screen_equipment_def({{"30-06_bolt", "rifle_base", "short = \"30-06\"\nscope = \"scope_4x\""},
                                         {"scope_4x", nullptr, "short = \"4x\""},
                                         {"rf_binocs", "eqitem_base", "short = \"rf\""},
                                         {"map", "eqitem_base", "short = \"map\""},
                                         {"calls", "eqitem_base", "short = \"calls\""}}));
    }

    void TearDown() override
    {
        recorder.reset();
        game_client_test_t::TearDown();
    }

    // Boots and opens the screen through the bridge; with_ai adds the AI environment to the world.
    ui_window_t* open(bool with_ai = false)
    {
        boot();
        run_frames(2);
        if (with_ai) {
            write_file("/scripts/ai_env.esc", "entity \"ai.environment\" { name \"ai_environment\" }\n");
            if (!spawn_initialised("/scripts/ai_env.esc")) return nullptr;
        }
        recorder = std::make_unique<screen_recorder_t>(&table);
        game_bridge_t* bridge = game_get_bridge();
        if (!bridge) return nullptr;
        window_item = bridge->insert_window("menu", "free_hunt", 0, "/ui/mfreehunt.esc");
        window = ui_window_of(window_item);
        hdl = window ? dynamic_cast<mfreehunthdl_t*>(window->get_handler()) : nullptr;
        return hdl ? window : nullptr;
    }
    void choose_area(i32 row)
    {
        auto* list = dynamic_cast<ui_list_t*>(window->root->find_component(freehunt_areas_view, false));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->select_item(row, true));
    }
    // Chooses entry of slot k's drop-down, as the player's click does.
    void choose_species(u32 slot, i32 entry)
    {
        auto* dropdown = dynamic_cast<ui_dropdown_t*>(window->root->find_component(freehunt_species_view + slot * 50, false));
        ASSERT_NE(dropdown, nullptr);
        ASSERT_TRUE(dropdown->get_list()->select_item(entry, true));
    }
    // The active flags of a slot's entries.
    std::vector<bool> entries_active(u32 slot) const
    {
        std::vector<bool> active;
        auto* dropdown = dynamic_cast<ui_dropdown_t*>(window->root->find_component(freehunt_species_view + slot * 50, false));
        ui_list_item_t item;
        item.mask = ui_item_active;
        for (u32 i = 0; dropdown && dropdown->get_list()->get_item(i, &item); ++i) active.push_back(item.active);
        return active;
    }
    std::vector<bool> density_buttons_active() const
    {
        std::vector<bool> active;
        for (u32 k = 0; k < freehunt_slot_count; ++k)
            active.push_back(screen_active(window, freehunt_density_view + k * freehunt_slot_step));
        return active;
    }
    // A left press on the map view at a point (reference coordinates, y upward).
    void press_map(f32 x, f32 y)
    {
        ui_act_param_t param{};
        param.mouse = {ui_mouse_first, 0, x, y, -1};
        (void)screen_act(window, freehunt_map_view, ui_act_mouse_up, &param);
    }
    def_obj_t* choices() const { return game_get_profile()->get_object("free_hunt"); }
    const def_obj_t* mission(const char* object) const { return game_get_dpool()->find(object); }

    std::unique_ptr<screen_recorder_t> recorder;
    c_item_t* window_item = nullptr;
    ui_window_t* window = nullptr;
    mfreehunthdl_t* hdl = nullptr;
};

// ---- A fresh hunter ---------------------------------------------------------------------------

TEST_F(mfreehunthdl_screen_t, a_fresh_hunter_gets_the_default_gear_the_first_public_area_and_eight_oclock)
{
    ASSERT_NE(open(), nullptr);
    std::vector<std::string> gear;
    for (i32 i = 0; i < game_get_profile()->gear.count(); ++i) gear.emplace_back(game_get_profile()->gear.get(i)->get_name());
    EXPECT_EQ(gear, (std::vector<std::string>{"30-06_bolt", "rf_binocs", "map"}));
    EXPECT_EQ(screen_rows(window, freehunt_areas_view), (std::vector<std::string>{"valley", "open", "bare"}));
    EXPECT_EQ(screen_selected_row(window, freehunt_areas_view), 0);
    EXPECT_STREQ(hdl->area, "valley");
    EXPECT_EQ(choices()->get_int("last_map", 0), 1);
    // Time row 3 (08:00) for an area never set up; the first weather.
    EXPECT_EQ(screen_value(window, freehunt_time_label_view), "@@g_en_08@@@@g_en_am@@");
    const def_obj_t* general = mission("general");
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->get_int("time", -1), 3);
    EXPECT_STREQ(general->get_dvalue("area", ""), "valley");
    EXPECT_STREQ(general->get_dvalue("weather", ""), "fog");
    EXPECT_STREQ(general->get_dvalue("briefing", ""), "@@mm_freehunt@@");
    // The free hunt's bonuses and any species in the three goal slots.
    const def_obj_t* goals = mission("goals");
    ASSERT_NE(goals, nullptr);
    for (const char* key : {"bonus_sniper", "bonus_stealth", "bonus_vitalhead", "bonus_vitalheart", "bonus_vitallungs",
                            "bonus_vitalspine"})
        EXPECT_TRUE(goals->get_bool(key, false)) << key;
    for (const char* key : {"bonus_sharpshooter", "bonus_timelimit", "bonus_vitalhit"}) EXPECT_FALSE(goals->get_bool(key, false)) << key;
    EXPECT_STREQ(goals->get_dvalue("slot2", ""), "*");
    // The gear is remembered with the rifle's scope, and summarised.
    EXPECT_STREQ(choices()->get_dvalue("weapon", "", 0), "30-06_bolt|scope_4x");
    EXPECT_STREQ(choices()->get_dvalue("item", "", 1), "map");
    EXPECT_EQ(choices()->find_key("item", 2), nullptr);
    EXPECT_EQ(screen_rows(window, summary_weapons_view).front(), "30-06_bolt|scope_4x");
}

TEST_F(mfreehunthdl_screen_t, a_later_visit_restores_the_gear_and_the_area_of_the_profile)
{
    ASSERT_NE(open(), nullptr);
    (void)choices()->set_int("last_map", 2);
    (void)choices()->set_value("item", "calls", 0);
    (void)choices()->remove("item", 1);
    (void)choices()->set_value("item", "no_such_record", 1);
    (void)choices()->set_value("weapon", "30-06_bolt|", 0);
    (void)ui_whide(window_item);
    (void)ui_wshow(window_item, 0);
    std::vector<std::string> gear;
    for (i32 i = 0; i < game_get_profile()->gear.count(); ++i) gear.emplace_back(game_get_profile()->gear.get(i)->get_name());
    EXPECT_EQ(gear, (std::vector<std::string>{"calls", "30-06_bolt"}));
    EXPECT_STREQ(game_get_profile()->gear.find("30-06_bolt")->get_dvalue("scope", "?"), "");
    EXPECT_STREQ(hdl->area, "open");
    EXPECT_STREQ(choices()->get_dvalue("weapon", "", 0), "30-06_bolt");
}

// ---- Species slots ----------------------------------------------------------------------------

struct slots_case_t {
    const char* name;
    i32 area_row;
    std::vector<bool> buttons;   // density buttons 0 to 5 active
    std::vector<bool> entries;   // slot 5's entries (deer, elk, boar, hare) active
};

const slots_case_t slots_cases[] = {
    {"two_named_species", 0, {true, true, false, false, false, false}, {false, false, false, false}},
    {"every_species", 1, {true, true, true, true, false, false}, {true, true, true, true}},
    {"no_species", 2, {false, false, false, false, false, false}, {false, false, false, false}},
};

class mfreehunthdl_slots_t : public mfreehunthdl_screen_t, public testing::WithParamInterface<slots_case_t> {};

TEST_P(mfreehunthdl_slots_t, the_area_allows_its_species)
{
    const slots_case_t& c = GetParam();
    ASSERT_NE(open(), nullptr);
    choose_area(c.area_row);
    EXPECT_EQ(density_buttons_active(), c.buttons);
    EXPECT_EQ(screen_rows(window, freehunt_species_list_view),
              (std::vector<std::string>{"Deer|deer", "Elk|elk", "Boar|boar", "Hare|hare"}));
    // Slot 5 chose nothing: what the area forbids, or another slot chose, is inactive there (in
    // the valley, slots 0 and 1 start with deer and elk).
    EXPECT_EQ(entries_active(5), c.entries);
}
INSTANTIATE_TEST_SUITE_P(cases, mfreehunthdl_slots_t, testing::ValuesIn(slots_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(mfreehunthdl_screen_t, an_area_without_species_starts_without_requests)
{
    ASSERT_NE(open(true), nullptr);
    choose_area(2);
    EXPECT_TRUE(screen_activate(window, freehunt_start_view));
    EXPECT_EQ(recorder->commands, std::vector<std::string>{"start"});
    const def_obj_t* animals = mission("animals");
    ASSERT_NE(animals, nullptr);
    EXPECT_EQ(animals->count(), 0);
}

TEST_F(mfreehunthdl_screen_t, a_species_chosen_in_one_slot_is_inactive_in_the_others_until_its_density_is_none)
{
    ASSERT_NE(open(), nullptr);
    choose_area(1);
    choose_species(0, 2);   // boar
    EXPECT_EQ(hdl->slot_selection[0], 2);
    for (u32 k = 1; k < freehunt_slot_count; ++k) EXPECT_EQ(entries_active(k), (std::vector<bool>{true, true, false, true})) << k;
    EXPECT_EQ(entries_active(0), (std::vector<bool>{true, true, true, true}));
    // Slot 0 is at none on this area: one step is low, three more are none again.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(screen_activate(window, freehunt_density_view));
    EXPECT_EQ(hdl->slot_density[0], 0);
    EXPECT_EQ(hdl->slot_selection[0], -1);
    for (u32 k = 1; k < freehunt_slot_count; ++k) EXPECT_EQ(entries_active(k), (std::vector<bool>{true, true, true, true})) << k;
}

TEST_F(mfreehunthdl_screen_t, five_clicks_on_a_density_button_step_none_low_mid_high_none_low)
{
    ASSERT_NE(open(), nullptr);
    const u32 button = freehunt_density_view + freehunt_slot_step;   // slot 1: elk at none
    ASSERT_EQ(hdl->slot_density[1], 0);
    EXPECT_FALSE(screen_active(window, freehunt_species_view + freehunt_slot_step));
    const char* const steps[] = {"@@g_fh_plow@@", "@@g_fh_pmid@@", "@@g_fh_phigh@@", "@@g_fh_pnone@@", "@@g_fh_plow@@"};
    for (const char* label : steps) {
        EXPECT_TRUE(screen_activate(window, button));
        EXPECT_EQ(screen_value(window, button), label);
    }
    EXPECT_EQ(hdl->slot_density[1], 1);
    EXPECT_EQ(choices()->get_int("valley_last_density", -1, 1), 1);
    // Low again: the drop-down is active and has chosen its first free allowed species, elk.
    EXPECT_TRUE(screen_active(window, freehunt_species_view + freehunt_slot_step));
    EXPECT_EQ(hdl->slot_selection[1], 1);
}

// ---- Starts and the map -----------------------------------------------------------------------

TEST_F(mfreehunthdl_screen_t, the_map_shows_the_starts_and_a_press_takes_the_nearest_the_earlier_on_a_tie)
{
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(hdl->starts.get_count(), 2u);
    const auto* first = static_cast<const player_start_rec_t*>(hdl->starts.first());
    const auto* second = static_cast<const player_start_rec_t*>(hdl->starts.next(first));
    const ui_rect_t map = window->root->find_component(freehunt_map_view, false)->rect;
    // x 500 of 1000 is the map's middle; z 500 of the window [0, 1000] too, with the larger z up;
    // z -19500 lies 20.5 map heights below the top.
    EXPECT_FLOAT_EQ(first->map_x, (map.left + map.right) / 2);
    EXPECT_FLOAT_EQ(first->map_y, (map.top + map.bottom) / 2);
    EXPECT_FLOAT_EQ(second->map_y, map.top - 20.5f * map.height());
    EXPECT_EQ(screen_value(window, freehunt_map_view), "<img src=/materials/maps/v.mat xscale=stretch yscale=stretch>");
    EXPECT_NEAR(first->orientation.x, -1.0f, 1e-4f);   // yaw 90 turns (0, 0, -1) onto -x
    EXPECT_TRUE(screen_shown(window, freehunt_marker_view));

    press_map(first->map_x, second->map_y + 1.0f);   // nearer the second
    EXPECT_EQ(choices()->get_int("valley_last_start_position", -1), 1);
    press_map(first->map_x, (first->map_y + second->map_y) / 2);   // midway
    EXPECT_EQ(choices()->get_int("valley_last_start_position", -1), 0);
    const def_obj_t* starts = mission("start_positions");
    ASSERT_NE(starts, nullptr);
    ASSERT_EQ(starts->count(), 1);
    f32 position[3] = {};
    ASSERT_TRUE(starts->get(0)->get_point("position", position));
    EXPECT_FLOAT_EQ(position[2], 500.0f);
    // The marker is centred on the start.
    const ui_rect_t marker = window->root->find_component(freehunt_marker_view, false)->rect;
    EXPECT_FLOAT_EQ((marker.left + marker.right) / 2, first->map_x);
    EXPECT_FLOAT_EQ((marker.top + marker.bottom) / 2, first->map_y);
}

// An area whose world window the world cannot hold (an edge past 1e30 units or not a number) is
// named, and its map shows every start at the corner, as for an area without a window: no start
// is placed at a position that is not a number.
TEST_F(mfreehunthdl_screen_t, a_window_the_world_cannot_hold_is_named_and_puts_the_starts_at_the_corner)
{
    struct case_t {
        const char* area;
        const char* lim;
        const char* named;
    };
    const case_t cases[] = {
        {"endless", "[-1e39, 1e39, 0, 1000]", "map_lim of area endless (-inf inf 0 1000) is no window of the world"},
        {"blank", "[0, 1000, nan, 1000]", "map_lim of area blank (0 1000 nan 1000) is no window of the world"},
        {"beyond", "[0, 1000, 0, 2e30]", "map_lim of area beyond (0 1000 0 2e+30) is no window of the world"},
    };
    std::string game_def = freehunt_game_def;
    std::string areas;
    for (const case_t& c : cases)
        areas += std::string("  ") + c.area + " { public = true name = \"" + c.area + "\" path = \"/maps/valley\" map_lim = " +
                 c.lim + " weather { sun { name = \"Sun\" } } freehunt_species = \"\" }\n";
    game_def.insert(game_def.find("}\nspecies {"), areas);
    write_file("/defs/game.def", game_def);
    ASSERT_NE(open(), nullptr);
    const ui_rect_t map = window->root->find_component(freehunt_map_view, false)->rect;
    i32 row = 3;   // after the valley, the open area and the bare one
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.area);
        choose_area(row++);
        EXPECT_EQ(log_count(msg_error, (std::string("[mfreehunthdl_t] /defs/game.def: ") + c.named).c_str()), 1);
        ASSERT_EQ(hdl->starts.get_count(), 2u);
        for (const void* at = hdl->starts.first(); at; at = hdl->starts.next(at)) {
            const auto* start = static_cast<const player_start_rec_t*>(at);
            EXPECT_EQ(start->map_x, map.left);
            EXPECT_EQ(start->map_y, map.top);
        }
    }
}

TEST_F(mfreehunthdl_screen_t, a_stored_start_beyond_the_count_takes_the_last)
{
    ASSERT_NE(open(), nullptr);
    (void)choices()->set_int("valley_last_start_position", 7);
    choose_area(0);
    EXPECT_EQ(choices()->get_int("valley_last_start_position", -1), 1);
    f32 position[3] = {};
    ASSERT_TRUE(mission("start_positions")->get(0)->get_point("position", position));
    EXPECT_FLOAT_EQ(position[2], -19500.0f);
}

// Numbers of the profile's choices and of the area out of the screen's rows: the time is held to
// 0 .. 15, a density to none .. high (not a number: the area's, then none), each reported once a
// visit with the file, the key and the value.
TEST_F(mfreehunthdl_screen_t, stored_choices_out_of_range_are_held_to_the_rows_and_named)
{
    std::string game_def = freehunt_game_def;
    game_def.replace(game_def.find("freehunt_density00 = 2"), 22, "freehunt_density00 = 2 freehunt_density01 = 1e30");
    write_file("/defs/game.def", game_def);
    ASSERT_NE(open(), nullptr);
    (void)choices()->set_value("valley_last_time", "1e30");
    (void)choices()->set_value("valley_last_density", "-2147483649", 0);
    (void)choices()->set_value("valley_last_density", "nan", 1);
    const char* const warned[] = {"/defs/game.def: map_areas.valley.freehunt_density01 = 1e30 is out of range; 3 is used",
                                  ": free_hunt.valley_last_time = 1e30 is out of range; 15 is used",
                                  ": free_hunt.valley_last_density00 = -2147483649 is out of range; 0 is used",
                                  ": free_hunt.valley_last_density01 = nan is out of range; 3 is used"};
    int before[4];
    for (int i = 0; i < 4; ++i) before[i] = log_count_containing(msg_warning, warned[i]);
    choose_area(0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(log_count_containing(msg_warning, warned[i]) - before[i], 1) << warned[i];
    EXPECT_EQ(mission("general")->get_int("time", -1), 15);
    EXPECT_EQ(hdl->slot_density[0], 0);
    EXPECT_EQ(hdl->slot_density[1], 3);
    EXPECT_EQ(screen_value(window, freehunt_density_view + freehunt_slot_step), "@@g_fh_phigh@@");
}

TEST_F(mfreehunthdl_screen_t, an_area_without_starts_leaves_no_start_of_the_area_before)
{
    ASSERT_NE(open(), nullptr);
    ASSERT_NE(mission("start_positions"), nullptr);
    choose_area(1);
    EXPECT_TRUE(hdl->starts.empty());
    const def_obj_t* starts = mission("start_positions");
    EXPECT_TRUE(!starts || starts->count() == 0);
    EXPECT_FALSE(screen_shown(window, freehunt_marker_view));
    press_map(500.0f, 500.0f);   // no start to choose
    EXPECT_EQ(mission("start_positions"), nullptr);
}

// ---- Start ------------------------------------------------------------------------------------

TEST_F(mfreehunthdl_screen_t, start_populates_the_requested_species_and_starts_without_a_file)
{
    ASSERT_NE(open(true), nullptr);
    // The time row 10 (15:00) and the second weather; deer at mid in slot 0.
    auto* slider = dynamic_cast<ui_slider_t*>(window->root->find_component(freehunt_time_view, false));
    ASSERT_NE(slider, nullptr);
    (void)slider->set_value(99, true);   // the slider's end is 20:00, never 21:00
    EXPECT_EQ(screen_value(window, freehunt_time_label_view), "@@g_en_20@@@@g_en_pm@@");
    (void)slider->set_value(10, true);
    auto* weathers = dynamic_cast<ui_list_t*>(window->root->find_component(freehunt_weathers_view, false));
    ASSERT_TRUE(weathers->select_item(1, true));
    game_get_context()->clear();
    press_map(0.0f, 0.0f);   // the other start lies far off the map: this takes the centre
    EXPECT_TRUE(screen_activate(window, freehunt_start_view));

    EXPECT_EQ(recorder->commands, std::vector<std::string>{"start"});
    EXPECT_EQ(game_get_context()->get_int("game_type", 0), 1);
    const def_obj_t* general = mission("general");
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->get_int("time", -1), 10);
    EXPECT_STREQ(general->get_dvalue("weather", ""), "rain");
    EXPECT_EQ(choices()->get_int("valley_last_time", -1), 10);
    EXPECT_EQ(choices()->get_int("valley_last_weather", -1), 1);
    f32 wind[3] = {};
    ASSERT_TRUE(general->get_point("wind_dir", wind));
    EXPECT_NEAR(wind[0] * wind[0] + wind[2] * wind[2], 1.0f, 1e-4f);
    const def_obj_t* animals = mission("animals");
    ASSERT_NE(animals, nullptr);
    // Mid density of deer: the second of "2,3,4", placed by the far start.
    ASSERT_EQ(animals->count(), 3);
    for (i32 i = 0; i < animals->count(); ++i) {
        EXPECT_STREQ(animals->get(i)->get_dvalue("species", ""), "deer");
        f32 at[3] = {};
        ASSERT_TRUE(animals->get(i)->get_point("position", at));
        EXPECT_LT(at[2], -19000.0f);
    }
}

// A choice stored for a species the area does not offer stays shown but is not asked for: the
// boar would otherwise take the valley's only herd start before the deer.
TEST_F(mfreehunthdl_screen_t, start_asks_only_for_species_the_area_offers)
{
    ASSERT_NE(open(true), nullptr);
    (void)choices()->set_int("valley_last_slot", 2, 0);
    (void)choices()->set_int("valley_last_density", 2, 0);
    (void)choices()->set_int("valley_last_slot", 0, 1);
    (void)choices()->set_int("valley_last_density", 2, 1);
    choose_area(0);
    ASSERT_EQ(hdl->slot_selection[0], -1);   // the boar's entry carries no species index
    ASSERT_EQ(hdl->slot_selection[1], 0);
    EXPECT_TRUE(screen_activate(window, freehunt_start_view));
    const def_obj_t* animals = mission("animals");
    ASSERT_NE(animals, nullptr);
    ASSERT_EQ(animals->count(), 3);
    for (i32 i = 0; i < animals->count(); ++i) EXPECT_STREQ(animals->get(i)->get_dvalue("species", ""), "deer");
}

TEST_F(mfreehunthdl_screen_t, escape_and_back_show_the_main_menu)
{
    write_file("/ui/mmain.esc", freehunt_shipped("/ui/mmain.esc"));
    ASSERT_NE(open(), nullptr);
    ui_act_param_t param{};
    param.key = {ui_key_escape, 0, 0};
    EXPECT_TRUE(screen_act(window, freehunt_areas_view, ui_act_key_up, &param));
    const ui_window_t* main = ui_window_of(ui_wget("menu", "main"));
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->visible);
    EXPECT_FALSE(window->visible);
}

// ---- The collector ----------------------------------------------------------------------------

TEST_F(mfreehunthdl_screen_t, collect_player_starts_walks_depth_first_and_empties_the_list_of_a_missing_script)
{
    ASSERT_NE(open(), nullptr);
    write_file("/maps/deep/world.esc",
               "entity \"world.map\" {\n"
               "  entity \"world.map\" { entity \"player_start\" { evalues { \"position\" : \"1 0 0\" } } }\n"
               "  entity \"player_start\" { evalues { \"position\" : \"2 0 0\" } }\n"
               "}\n"
               "entity \"Player_Start\" { evalues { \"position\" : \"3 0 0\" } }\n"
               "entity \"no.such.class\" { }\n"
               "entity \"player_start\" { evalues { \"position\" : \"4 0 0\" } }\n");
    bmem_manager_t pool;
    vdatalist_t starts;
    ASSERT_TRUE(starts.init_mm(sizeof(player_start_rec_t), 4, &pool));
    const i32 entities = entity_live_count();
    ASSERT_TRUE(collect_player_starts("/maps/deep/world.esc", &starts));
    std::vector<std::pair<f32, i32>> found;
    for (const void* at = starts.first(); at; at = starts.next(at)) {
        const auto* start = static_cast<const player_start_rec_t*>(at);
        found.emplace_back(start->position.x, start->index);
        EXPECT_NEAR(start->orientation.z, -1.0f, 1e-5f);   // unturned: forward
    }
    EXPECT_EQ(found, (std::vector<std::pair<f32, i32>>{{1.0f, 0}, {2.0f, 1}, {3.0f, 2}, {4.0f, 3}}));
    EXPECT_EQ(entity_live_count(), entities);   // the starts were read and dropped
    EXPECT_FALSE(collect_player_starts("/maps/none/world.esc", &starts));
    EXPECT_TRUE(starts.empty());
}

}  // namespace
