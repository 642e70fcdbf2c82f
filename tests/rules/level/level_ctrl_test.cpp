// The level controller: its goal block and trophy slots, its checkpoints, markers and usable
// things on their own, and the level load in a running world started the way the menus start
// it: the area from the game definitions or its defaults, the map script in the area's bridge
// mode, the weather, the avatar's place, the containers, the game type's last step, the
// mission's source and its restart.
#include "rules/level/level_ctrl.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "environment/environment.h"
#include "module/module.h"
#include "testkit/entity_class.h"
#include "tests/actors/hunter/hunter_data.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_reg.h"
#include "tolv/ui_window.h"
#include "tolv/vtext.h"

namespace {

// ---- The controller on its own ------------------------------------------------------------------

u32 last_alloc_size = 0;   // bytes of the newest host allocation through the test's table
host_api_t* bound = nullptr;

void* recording_alloc(size_t size)
{
    last_alloc_size = static_cast<u32>(size);
    return tw_mem_sys_alloc(size);
}

class level_ctrl_unit_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table).mem_sys_alloc = &recording_alloc;
        bound = &table;
        ASSERT_TRUE(species.read_from("species { deer { index = 2 slot_empty = \"/e/deer.mat\" "
                                      "slot_full = \"/f/deer.mat\" } boar { index = 5 } }",
                                      -1, "game.def"));
        ASSERT_TRUE(goals.read_from(goals_text, -1, "mission.def"));
    }
    void TearDown() override
    {
        species.clear();
        goals.clear();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    static constexpr const char* goals_text =
        "goals { bonus_sniper = true bonus_sniper_param = 100 bonus_stealth = false bonus_stealth_param = 7\n"
        "        bonus_sharpshooter = true bonus_sharpshooter_param = 5 bonus_timelimit = true\n"
        "        bonus_timelimit_param = 600 bonus_vitalhead = true slot0 = \"*\" slot1 = \"deer\"\n"
        "        slot2 = \"unicorn\" warn_distance = 300 }\n";

    const def_obj_t* species_of() const { return species.find("species"); }

    host_api_t table{};
    def_pool_t species;
    def_pool_t goals;
};

struct row_expect_t {
    level_goal_row_t row;
    i32 kind;
    i32 param;
    i32 award_offset;   // bytes from the block's start; -1: the row has no awards
};

// With no animal yet (the AI environment fills them in), the block holds only the per-level
// bytes, one each, plus one spare byte: the row order decides the offsets.
TEST_F(level_ctrl_unit_t, setup_goals_builds_the_rows_the_block_and_the_slots_from_the_goals)
{
    level_ctrl_t level;
    level.shots = 4;
    level.hit_code = 3;
    level.sniper_distance = 12.0f;
    level.setup_goals(goals.find("goals"), species_of());

    const row_expect_t rows[] = {
        {goal_row_sniper, bonus_per_animal, 100, 0},    {goal_row_stealth, bonus_off, 0, -1},
        {goal_row_sharpshooter, bonus_per_level, 0, 0}, {goal_row_timelimit, bonus_per_level, 600, 1},
        {goal_row_vitalhit, bonus_off, 0, -1},          {goal_row_vitalhead, bonus_per_animal, 0, 2},
        {goal_row_vitalheart, bonus_off, 0, -1},        {goal_row_vitallungs, bonus_off, 0, -1},
        {goal_row_vitalspine, bonus_off, 0, -1},        {goal_row_tagged_animal, bonus_per_animal, 0, 2},
        {goal_row_checkpoint, bonus_per_level, 0, 2},
    };
    for (const row_expect_t& r : rows) {
        SCOPED_TRACE(level_goal_table[r.row].key + std::string(" row ") + std::to_string(r.row));
        EXPECT_EQ(level.bonus_rows[r.row].kind, r.kind);
        EXPECT_EQ(level.bonus_rows[r.row].param, r.param);
        if (r.award_offset < 0) {
            EXPECT_EQ(level.bonus_awards[r.row], nullptr);
        } else {
            EXPECT_EQ(level.bonus_awards[r.row] - level.goal_block, r.award_offset);
        }
    }
    // (3 per-animal rows + 16) x 0 animals + 3 per-level rows + 1.
    EXPECT_EQ(last_alloc_size, 4u);
    EXPECT_EQ(level.animal_count, 0);
    EXPECT_EQ(reinterpret_cast<u8*>(level.animal_results), level.goal_block);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(level.goal_block[i], 0) << i;

    // "*" takes any species with the joker icon, a known name its index and icons, an unknown
    // name leaves the slot unused (and says so).
    EXPECT_EQ(level.goal_slots[0].species, -1);
    EXPECT_STREQ(level.goal_slots[0].empty_icon, "/materials/ui/icon/a_joker.mat");
    EXPECT_STREQ(level.goal_slots[0].full_icon, "/materials/ui/icon/a_joker.mat");
    EXPECT_EQ(level.goal_slots[1].species, 2);
    EXPECT_STREQ(level.goal_slots[1].empty_icon, "/e/deer.mat");
    EXPECT_STREQ(level.goal_slots[1].full_icon, "/f/deer.mat");
    EXPECT_EQ(level.goal_slots[2].species, -2);
    for (const goal_slot_t& slot : level.goal_slots) EXPECT_EQ(slot.filled_by, -1);
    EXPECT_EQ(log_count_containing(msg_warning, "unknown species \"unicorn\" in goal slot2"), 1);
    EXPECT_FALSE(level.goals_accomplished);
    EXPECT_EQ(level.warn_distance, 300);
    // The shot state starts over.
    EXPECT_EQ(level.shots, 0);
    EXPECT_EQ(level.hit_code, level_hit_none);
    EXPECT_EQ(level.sniper_distance, level_no_distance);
}

// A mission without goals has every switchable bonus off and no slot, so its goals are met
// from the start; one whose slots all name unknown species is the same.
TEST_F(level_ctrl_unit_t, without_a_slot_in_use_the_goals_are_accomplished_at_once)
{
    def_pool_t unknown;
    ASSERT_TRUE(unknown.read_from("goals { slot0 = \"unicorn\" warn_distance = 40 }", -1, "m.def"));
    struct case_t {
        const char* name;
        const def_obj_t* goals;
        i32 warn_distance;
    };
    const case_t cases[] = {{"no_goals_object", nullptr, 0}, {"only_unknown_species", unknown.find("goals"), 40}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        level_ctrl_t level;
        level.warn_distance = -1;
        level.time_left = 30.0f;
        level.setup_goals(c.goals, species_of());
        EXPECT_TRUE(level.goals_accomplished);
        EXPECT_EQ(level.warn_distance, c.warn_distance);
        EXPECT_EQ(level.time_left, 0.0f);
        for (i32 r = goal_row_sniper; r <= goal_row_vitalspine; ++r) EXPECT_EQ(level.bonus_rows[r].kind, bonus_off) << r;
        EXPECT_EQ(level.bonus_rows[goal_row_tagged_animal].kind, bonus_per_animal);
        EXPECT_EQ(level.bonus_rows[goal_row_checkpoint].kind, bonus_per_level);
        EXPECT_EQ(last_alloc_size, 2u);   // the checkpoint byte and the spare one
        for (const goal_slot_t& slot : level.goal_slots) EXPECT_EQ(slot.species, -2);
    }
}

TEST_F(level_ctrl_unit_t, a_goal_block_without_memory_is_reported_and_leaves_every_row_off)
{
    level_ctrl_t level;
    host_memory_fail_nth(1);
    level.setup_goals(goals.find("goals"), species_of());
    host_memory_fail_nth(0);
    EXPECT_EQ(log_count_containing(msg_error, "cannot allocate the goal block (4 bytes)"), 1);
    EXPECT_EQ(level.goal_block, nullptr);
    for (i32 r = 0; r < level_goal_row_count; ++r) {
        EXPECT_EQ(level.bonus_rows[r].kind, bonus_off) << r;
        EXPECT_EQ(level.bonus_awards[r], nullptr) << r;
    }
}

// Radii are half the diameter but at least 50, kept squared; the messages follow the array in
// the same block, each with its zero.
TEST_F(level_ctrl_unit_t, checkpoints_keep_squared_radii_of_at_least_50_and_their_messages)
{
    def_pool_t mission;
    ASSERT_TRUE(mission.read_from("checkpoints {\n"
                                  "  cp { position = (10, 0, 20) diameter = 20 message = \"Ford\" }\n"
                                  "  cp { position = (1, 2, 3) diameter = 300 message = \"Ridge top\" no_score = true }\n"
                                  "  cp { diameter = 100.5 }\n"
                                  "}\n",
                                  -1, "mission.def"));
    level_ctrl_t level;
    level.load_checkpoints(mission.find("checkpoints"));
    ASSERT_EQ(level.checkpoint_count, 3u);
    EXPECT_EQ(level.next_checkpoint, 0u);
    EXPECT_EQ(last_alloc_size, 3 * sizeof(checkpoint_t) + 5 + 10 + 1);
    struct expect_t { vec3 position; f32 radius_sq; const char* message; u8 no_score; };
    const expect_t want[] = {
        {vec3(10, 0, 20), 2500.0f, "Ford", 0},           // 20 / 2 = 10, raised to 50
        {vec3(1, 2, 3), 22500.0f, "Ridge top", 1},       // 150
        {vec3(0, 0, 0), 2525.0625f, "", 0},              // 50.25
    };
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const checkpoint_t& c = level.checkpoints[i];
        EXPECT_EQ(c.position.x, want[i].position.x);
        EXPECT_EQ(c.position.y, want[i].position.y);
        EXPECT_EQ(c.position.z, want[i].position.z);
        EXPECT_FLOAT_EQ(c.radius_sq, want[i].radius_sq);
        EXPECT_STREQ(c.message, want[i].message);
        EXPECT_EQ(c.no_score, want[i].no_score);
        EXPECT_EQ(c.reached, 0);
        const char* block_end = reinterpret_cast<const char*>(level.checkpoints) + last_alloc_size;
        EXPECT_GE(c.message, reinterpret_cast<const char*>(level.checkpoints + 3));
        EXPECT_LT(c.message, block_end);
    }
    // Loading again replaces them; an empty section leaves none.
    level.load_checkpoints(nullptr);
    EXPECT_EQ(level.checkpoint_count, 0u);
    EXPECT_EQ(level.checkpoints, nullptr);
}

// A level whose HUD is missing says so once, not in every frame of its hunt or mini game.
TEST_F(level_ctrl_unit_t, a_missing_hud_is_reported_once_by_the_frame)
{
    def_pool_t mission;
    ASSERT_TRUE(mission.read_from("checkpoints { cp { position = (10, 0, 20) diameter = 20 } }\n", -1, "mission.def"));
    struct row_t { const char* name; i32 game_type; const char* report; };
    const row_t rows[] = {{"hunt_with_checkpoints", 0, "::handler-checkpoints hud == NULL"},
                          {"mini_game", game_type_minigame, "::handler-minigame hud == NULL"}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        host_messages_reset();
        level_ctrl_t level;
        level.game_type = r.game_type;
        level.setup_goals(nullptr, species_of());
        level.load_checkpoints(mission.find("checkpoints"));
        for (int frame = 0; frame < 5; ++frame) level.run_frame(0.1f);
        EXPECT_EQ(log_count_containing(msg_error, r.report), 1);
        EXPECT_EQ(log_count_containing(msg_error, "hud == NULL"), 1);
    }
}

// Markers and usable things hold a reference on their items until removed or destroyed.
TEST_F(level_ctrl_unit_t, markers_and_map_objects_hold_their_items_until_removed)
{
    write_file("/marked_a.txt", "a");
    write_file("/marked_b.txt", "b");
    c_item_t* a = tw_mm_map("/marked_a.txt", 16);
    c_item_t* b = tw_mm_map("/marked_b.txt", 16);
    ASSERT_TRUE(a && b);
    {
        level_ctrl_t level;
        const std::string long_name(100, 'n');
        level_marker_t* first = level.add_marker(vec3(1, 2, 3), long_name.c_str(), 1, a);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(std::string(first->name), std::string(63, 'n'));
        ASSERT_NE(level.add_marker(vec3(4, 5, 6), "hide", 2, b), nullptr);
        ASSERT_NE(level.add_marker(vec3(7, 8, 9), "tree", 1, nullptr), nullptr);
        EXPECT_EQ(a->refs, 2);
        level.remove_markers(1);
        EXPECT_EQ(level.markers.get_count(), 1u);
        EXPECT_EQ(a->refs, 1);
        EXPECT_EQ(b->refs, 2);

        ASSERT_TRUE(level.add_map_object(a, [](entity_base_t*) -> activatable_t* { return nullptr; }, 12, 3));
        EXPECT_FALSE(level.add_map_object(nullptr, [](entity_base_t*) -> activatable_t* { return nullptr; }, 1, 0));
        const auto* entry = static_cast<const map_object_t*>(level.map_objects.first());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->hint, 12);
        EXPECT_EQ(entry->user, 3);
        EXPECT_EQ(entry->priority, -level_no_distance);
        EXPECT_EQ(a->refs, 2);
        level.destroy(10);   // what the world's end runs
        EXPECT_EQ(level.markers.get_count(), 0u);
        EXPECT_EQ(level.map_objects.get_count(), 0u);
    }
    EXPECT_EQ(a->refs, 1);
    EXPECT_EQ(b->refs, 1);
    tw_ci_dec_refs(a);
    tw_ci_dec_refs(b);
}

// ---- The load in a running world ----------------------------------------------------------------

const char* const support_script = "entity \"helpers.shootables_manager\" { name \"shootables\" }\n"
                                   "entity \"logic.level_ctrl\" { name \"level_ctrl\" }\n";

const char* const game_defs =
    "map_areas {\n"
    "  scene { name = \"Scene\" path = \"/maps/scene\" interactive = false weather_off = true }\n"
    "  hunt { name = \"The Hunt\" path = \"/maps/hunt\" interactive = true avatar = \"/scripts/profiles/player.esc\"\n"
    "         weather { clear { default_time = \"9.5\" } rain { } odd { default_time = \"1e30\" } } }\n"
    "}\n"
    "species { deer { index = 2 slot_empty = \"/e/deer.mat\" slot_full = \"/f/deer.mat\" } }\n";

class level_load_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        write_file("/scripts/helpers/game_support.esc", support_script);
        write_file("/defs/game.def", game_defs);
        write_file("/defs/containers.def", "crate { script = \"/scripts/crate.esc\" }\n"
                                           "broken { script = \"/scripts/none.esc\" }\n");
        write_file("/scripts/crate.esc", "entity \"utility.edit_container\" { }\n");
        write_file("/ui/ghud.esc", "entity \"ui.handler.ingame.hud\" { }\n");
        write_file("/ui/sload.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n"
                                    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"100\" \"area\" : \"0 600 100 0\" } }\n");
        write_file("/ui/gflash.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        // The avatar: a hunter with its data, placed by the load. The map scripts place no
        // player start of their own, so that the mission's start positions and the markers the
        // tests register decide where the avatar stands.
        write_hunter_data([this](const std::string& p, const std::string& b) { write_file(p, b); });
        for (const char* folder : {"/maps/scene", "/maps/hunt", "/maps/marsh"})
            write_file(std::string(folder) + "/world.esc", "entity \"helpers.box_helper\" { }\n");
        boot();
        run_frames(2);   // the front end's world, whose mission file this data folder lacks
        host_messages_reset();
    }

    // Starts a world as the console's "start" does, with an optional mission file.
    game_world_proc* start(const std::string& mission_path = "")
    {
        exec(mission_path.empty() ? "start" : "start " + mission_path);
        run_frames(1);
        return world();
    }

    game_bridge_t* bridge() const { return world() ? world()->bridge : nullptr; }

    level_ctrl_t* level() const
    {
        c_item_t* item = bridge() ? bridge()->get(slot_level_ctrl) : nullptr;
        return item ? dynamic_cast<level_ctrl_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }

    object_e* avatar() const
    {
        c_item_t* item = bridge() ? bridge()->get(slot_avatar) : nullptr;
        return item ? dynamic_cast<object_e*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }

    int spawned(const std::string& script) const
    {
        return log_count(msg_message, "level_ctrl: spawning map script " + script);
    }
};

struct area_case_t {
    const char* name;
    const char* general;       // the mission's general section
    const char* area;          // the context's "area", "area_name" and "mission_name" after the load
    const char* area_name;
    const char* mission_name;
    const char* script;        // map script spawned
    i32 mode;                  // bridge mode
    bool hud_and_flash;
    bool weather;
    f32 hour;
    bool avatar;
};

// game.def knows "scene" (a scene without weather) and "hunt" (interactive, with a weather
// "clear" whose default time is 9.5, a weather "rain" without one and a weather "odd" whose
// default time no row of the missions screen shows); "marsh" it does not know.
const area_case_t area_cases[] = {
    {"known_scene", "area = \"scene\" name = \"Evening\"", "scene", "Scene", "Evening", "/maps/scene/world.esc", 1,
     false, false, 0.0f, false},
    {"known_hunt_weather_default_time", "area = \"hunt\" time = -1", "hunt", "The Hunt", "@@e_gr_na@@",
     "/maps/hunt/world.esc", 2, true, true, 9.5f, true},
    {"known_hunt_weather_without_time_starts_at_7", "area = \"hunt\" weather = \"rain\" time = -1.5", "hunt",
     "The Hunt", "@@e_gr_na@@", "/maps/hunt/world.esc", 2, true, true, 7.0f, true},
    {"known_hunt_mission_time", "area = \"hunt\" weather = \"fog\" time = 15.25", "hunt", "The Hunt", "@@e_gr_na@@",
     "/maps/hunt/world.esc", 2, true, true, 15.25f, true},
    {"a_weathers_hour_beyond_the_rows_is_the_last_row", "area = \"hunt\" weather = \"odd\" time = -1", "hunt",
     "The Hunt", "@@e_gr_na@@", "/maps/hunt/world.esc", 2, true, true, 16.0f, true},
    {"a_missions_hour_before_the_sun_table_is_the_last_row", "area = \"hunt\" time = -10", "hunt", "The Hunt",
     "@@e_gr_na@@", "/maps/hunt/world.esc", 2, true, true, 16.0f, true},
    {"unknown_area_takes_the_defaults", "area = \"marsh\" name = \"Dawn\" time = -1.5", "marsh", "marsh", "Dawn",
     "/maps/marsh/world.esc", 2, true, true, 7.0f, true},
};

class level_load_area_t : public level_load_t, public testing::WithParamInterface<area_case_t> {};

TEST_P(level_load_area_t, loads_the_area_in_its_mode)
{
    const area_case_t& c = GetParam();
    write_file("/missions/m.def", std::string("general { ") + c.general + " }\n");
    ASSERT_NE(start("/missions/m.def"), nullptr);
    ASSERT_NE(level(), nullptr);
    const def_obj_t* context = game_get_context();
    EXPECT_STREQ(context->get_dvalue("area", "?"), c.area);
    EXPECT_STREQ(context->get_dvalue("area_name", "?"), c.area_name);
    EXPECT_STREQ(context->get_dvalue("mission_name", "?"), c.mission_name);
    EXPECT_EQ(spawned(c.script), 1);
    EXPECT_EQ(bridge()->mode, c.mode);
    EXPECT_NE(bridge()->get(slot_map_script), nullptr);
    EXPECT_EQ(bridge()->get(slot_hud) != nullptr, c.hud_and_flash);
    EXPECT_EQ(bridge()->flasher != nullptr, c.hud_and_flash);
    if (c.hud_and_flash) {
        EXPECT_EQ(bridge()->flash_colour, 0xff000000u);
        EXPECT_EQ(bridge()->flash_in_rate, -1.0f);
        EXPECT_EQ(bridge()->flash_out_rate, -1.0f);
    }
    EXPECT_EQ(level()->weather.on, c.weather);
    if (c.weather) {
        EXPECT_EQ(level()->weather.hour, c.hour);
    }
    EXPECT_EQ(avatar() != nullptr, c.avatar);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
    EXPECT_STREQ(context->get_dvalue("start_params", "?"), "");
    EXPECT_STREQ(game_get_splash_text(), "@@sp_loading7@@");
}
INSTANTIATE_TEST_SUITE_P(cases, level_load_area_t, testing::ValuesIn(area_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The weather's own hour comes from game.def: one that no row of the missions screen shows is
// the last row, with a warning naming the file, the weather's key and the value.
TEST_F(level_load_t, a_weathers_hour_out_of_range_is_reported_with_its_place_in_game_def)
{
    write_file("/missions/m.def", "general { area = \"hunt\" weather = \"odd\" time = -1 }\n");
    ASSERT_NE(start("/missions/m.def"), nullptr);
    EXPECT_EQ(log_count(msg_warning, "level_ctrl: /defs/game.def: map_areas.hunt.weather.odd.default_time = 1e30 is "
                                     "out of range; 16 is used"),
              1);
    EXPECT_EQ(level()->weather.hour, 16.0f);
}

// The weather chosen by name, else the area's first; a wind too short to point anywhere is
// rolled as a level direction.
TEST_F(level_load_t, the_weather_is_chosen_by_name_else_the_first_and_a_null_wind_is_rolled)
{
    struct case_t {
        const char* name;
        const char* general;
        const char* weather;
        bool rolled;
    };
    const case_t cases[] = {
        {"named", "area = \"hunt\" weather = \"rain\" wind_dir = (0, 0, 2)", "rain", false},
        {"unknown_name_takes_the_first", "area = \"hunt\" weather = \"hail\" wind_dir = (0.1, 0.2, 0)", "clear", true},
        {"no_wind", "area = \"hunt\"", "clear", true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("/missions/w.def", std::string("general { ") + c.general + " }\n");
        ASSERT_NE(start("/missions/w.def"), nullptr);
        ASSERT_NE(level(), nullptr);
        EXPECT_STREQ(level()->weather.weather, c.weather);
        const vec3 w = level()->weather.wind;
        if (c.rolled) {
            EXPECT_NEAR(w.x * w.x + w.z * w.z, 1.0f, 1e-4f);
            EXPECT_NEAR(w.y, 0.0f, 1e-6f);
        } else {
            EXPECT_EQ(w.z, 2.0f);
        }
    }
}

// The avatar stands at the mission's first start position facing its orientation, else at the
// area's first player start, else at the origin facing yaw 0.
TEST_F(level_load_t, the_avatar_is_placed_at_the_first_start_position_or_player_start)
{
    write_file("/missions/s.def", "general { area = \"hunt\" }\n"
                                  "start_positions { p { position = (100, 5, -20) orientation = (1, 0, 0) }\n"
                                  "                  p { position = (7, 7, 7) } }\n");
    ASSERT_NE(start("/missions/s.def"), nullptr);
    ASSERT_NE(avatar(), nullptr);
    EXPECT_EQ(avatar()->position.x, 100.0f);
    EXPECT_EQ(avatar()->position.y, 5.0f);
    EXPECT_EQ(avatar()->position.z, -20.0f);
    const vec3 facing = ypr_2_cartes(avatar()->angles);
    EXPECT_NEAR(facing.x, 1.0f, 1e-5f);
    EXPECT_NEAR(facing.z, 0.0f, 1e-5f);

    write_file("/missions/o.def", "general { area = \"hunt\" }\n");
    ASSERT_NE(start("/missions/o.def"), nullptr);
    ASSERT_NE(avatar(), nullptr);
    EXPECT_EQ(avatar()->position.x, 0.0f);
    EXPECT_EQ(avatar()->position.z, 0.0f);
    EXPECT_EQ(avatar()->angles.y, 0.0f);

    // A player start the area registered: the load of the same mission again places the
    // avatar there (a hunter stands in for the marker).
    c_item_t* marker_item = world()->spawn("/scripts/profiles/player.esc");
    ASSERT_TRUE(marker_item && world()->init_eblock(marker_item));
    auto* marker = dynamic_cast<object_e*>(static_cast<entity_base_t*>(marker_item->data));
    marker->position = vec3(-3, 4, 12);
    marker->angles = vec3(0, 135, 0);
    ASSERT_TRUE(bridge()->add_player_start(marker_item));
    def_pool_t mission;
    ASSERT_TRUE(mission.read_from("general { area = \"hunt\" }", -1, "o.def"));
    level()->load_mission(&mission);
    EXPECT_EQ(avatar()->position.x, -3.0f);
    EXPECT_EQ(avatar()->position.z, 12.0f);
    EXPECT_EQ(avatar()->angles.y, 135.0f);
}

// Where the mission comes from: a file named by "start_params" (used up whether it loads or
// not), or the set-up in "__dpool" (cleared after the load).
TEST_F(level_load_t, the_mission_comes_from_start_params_or_the_dpool_and_is_used_up)
{
    def_obj_t* context = game_get_context();
    def_pool_t* dpool = game_get_dpool();
    write_file("/missions/m.def", "general { area = \"scene\" }\n");
    struct case_t {
        const char* name;
        const char* path;        // the argument of "start"
        const char* dpool_area;  // what "__dpool" holds before, null nothing
        const char* script;      // map script spawned, null none
        const char* error;       // the error reported, null none
    };
    const case_t cases[] = {
        {"file", "/missions/m.def", "marsh", "/maps/scene/world.esc", nullptr},
        {"dpool", "", "marsh", "/maps/marsh/world.esc", nullptr},
        {"unloadable_file", "/missions/none.def", "marsh", nullptr, "level_ctrl: cannot load /missions/none.def"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        host_messages_reset();
        dpool->clear();
        if (c.dpool_area) {
            def_obj_t* general = dpool->find("general", -1, true);
            ASSERT_TRUE(general && general->set_value("area", c.dpool_area));
        }
        ASSERT_NE(start(c.path), nullptr);
        EXPECT_EQ(log_count_containing(msg_message, "spawning map script"), c.script ? 1 : 0);
        if (c.script) {
            EXPECT_EQ(spawned(c.script), 1);
        }
        if (c.error) {
            EXPECT_EQ(log_count(msg_error, c.error), 1);
            EXPECT_EQ(bridge()->get(slot_map_script), nullptr);
        }
        EXPECT_STREQ(context->get_dvalue("start_params", "?"), "");
        EXPECT_EQ(dpool->count(), 0);
    }
}

TEST_F(level_load_t, without_game_defs_only_the_game_type_step_runs)
{
    std::filesystem::remove(data_dir + "/defs/game.def");
    def_obj_t* context = game_get_context();
    ASSERT_TRUE(context->set_value("game_type", "7"));
    write_file("/missions/m.def", "general { area = \"scene\" }\ncheckpoints { c { diameter = 400 } }\n");
    ASSERT_NE(start("/missions/m.def"), nullptr);
    ASSERT_NE(level(), nullptr);
    EXPECT_EQ(log_count(msg_error, "level_ctrl: cannot load /defs/game.def"), 1);
    EXPECT_EQ(log_count_containing(msg_message, "spawning map script"), 0);
    EXPECT_EQ(level()->checkpoint_count, 0u);
    EXPECT_EQ(level()->goal_block, nullptr);
    EXPECT_STREQ(context->get_dvalue("area", "-"), "-");
    // The test range's controller is the usable thing of hint 33 with the fixed priority.
    ASSERT_EQ(level()->map_objects.get_count(), 1u);
    const auto* entry = static_cast<const map_object_t*>(level()->map_objects.first());
    EXPECT_EQ(entry->item, bridge()->get(slot_level_ctrl));
    EXPECT_EQ(entry->hint, 33);
    activatable_t* usable = entry->getter(static_cast<entity_base_t*>(entry->item->data));
    ASSERT_NE(usable, nullptr);
    EXPECT_EQ(usable->use_priority(0), 5000.0);
    // The mission is still what "restart" puts back.
    EXPECT_NE(context->find("last_mission.checkpoints", -1, false), nullptr);
}

// The loading screen's line as the load tests see it: every text the load shows on it, with the
// mission's ambient animals placed by then (each of an unknown kind is warned about once).
struct splash_shown_t {
    std::string text;
    int ambient_placed;
};
std::vector<splash_shown_t> splash_shown;

class splash_line_probe_t : public ui_view_t {
public:
    char value[64] = "";
    const evalue_def_t* get_evalue_root() const override;
};
bool show_on_probe(entity_base_t* line, const evalue_def_t* def, i32 index, const char* text)
{
    if (!me_set(line, def, index, text)) return false;
    if (*text) splash_shown.push_back({text, log_count_containing(msg_warning, "could not spawn ambient animal")});
    return true;
}
constexpr evalue_ops_t probe_ops = {&show_on_probe, &me_get};
const evalue_def_t probe_values[] = {
    {"value", "", ev_string, 0, 64, ev_field<&splash_line_probe_t::value>, &probe_ops, nullptr, ui_view_value_chain}};
const evalue_def_t* splash_line_probe_t::get_evalue_root() const
{
    return probe_values;
}
const entity_reg_t splash_probe_reg = tk_entity_reg<splash_line_probe_t>("ui.test.splash_line");

// The loading screen names each step as it begins, in the load's order: the trails' label comes
// once the ambient animals are placed, and once more as a mission's trails are laid.
TEST_F(level_load_t, the_loading_screen_names_the_steps_in_order_with_the_trails_after_the_ambient_animals)
{
    ASSERT_TRUE(entity_register(&splash_probe_reg));
    write_file("/ui/sload.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n"
                                "entity \"ui.test.splash_line\" { evalues { \"id\" : \"100\" } }\n");
    write_file("/scripts/helpers/game_support.esc", std::string(support_script) +
                                                        "entity \"ai.environment\" { name \"ai\" }\n"
                                                        "entity \"ai.ambient.ambient_animals_server\" { }\n");
    write_file("/missions/m.def", "general { area = \"hunt\" }\n"
                                  "ambient_animals { a { type = \"unicorn\" position = (5, 0, 5) } }\n"
                                  "trails { t { } }\n"
                                  "checkpoints { c { diameter = 200 } }\n"
                                  "containers { c { type = \"crate\" } }\n");
    game_hide_splash();   // the front end's loading screen, of the layout before
    splash_shown.clear();
    ASSERT_NE(start("/missions/m.def"), nullptr);
    entity_unregister(&splash_probe_reg);
    const std::vector<std::string> steps = {"@@sp_loading@@",  "@@sp_loading0@@", "@@sp_loading1@@",
                                            "@@sp_loading2@@", "@@sp_loading4@@", "@@sp_loading4@@",
                                            "@@sp_loading5@@", "@@sp_loading6@@", "@@sp_loading7@@"};
    ASSERT_EQ(splash_shown.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i]);
        EXPECT_EQ(splash_shown[i].text, steps[i]);
        EXPECT_EQ(splash_shown[i].ambient_placed, i < 4 ? 0 : 1);
    }
}

// An area name is a plain word: one that would reach outside "/maps" or into another object of
// the game definitions is refused before anything of the level is built.
TEST_F(level_load_t, an_area_name_that_is_not_a_plain_word_is_refused)
{
    for (const char* area : {"../saves", "scene.weather", "a/b", ""}) {
        SCOPED_TRACE(area);
        host_messages_reset();
        write_file("/missions/bad.def", std::string("general { area = \"") + area + "\" }\n");
        ASSERT_NE(start("/missions/bad.def"), nullptr);
        EXPECT_EQ(log_count(msg_error, std::string("level_ctrl: unusable area name \"") + area + "\""), 1);
        EXPECT_EQ(log_count_containing(msg_message, "spawning map script"), 0);
        EXPECT_EQ(bridge()->get(slot_map_script), nullptr);
    }
}

// A map name with no area and no folder under "/maps" is said once; nothing of the level is
// built, so no file of the missing folder is reported as missing.
TEST_F(level_load_t, a_map_with_neither_area_nor_folder_is_reported_once)
{
    write_file("/missions/lost.def", "general { area = \"nowhere\" }\n");
    ASSERT_NE(start("/missions/lost.def"), nullptr);
    EXPECT_EQ(log_count(msg_error, "level_ctrl: no area \"nowhere\" in map_areas and no map folder /maps/nowhere"), 1);
    EXPECT_EQ(log_count_containing(msg_error, "/maps/nowhere/"), 0);
    EXPECT_EQ(log_count_containing(msg_message, "spawning map script"), 0);
    EXPECT_EQ(bridge()->get(slot_map_script), nullptr);
}

// A second controller is refused by the bridge; it still reaches its load, where the first has
// used the mission up, and leaves the mission "restart" puts back as it was.
TEST_F(level_load_t, a_second_controller_is_refused_and_keeps_the_last_mission)
{
    write_file("/scripts/helpers/game_support.esc",
               std::string(support_script) + "entity \"logic.level_ctrl\" { name \"level_ctrl2\" }\n");
    write_file("/missions/m.def", "general { area = \"scene\" name = \"Once\" }\n");
    ASSERT_NE(start("/missions/m.def"), nullptr);
    EXPECT_EQ(log_count(msg_error, "[game_bridge_t] level_ctrl already registered"), 1);
    ASSERT_NE(level(), nullptr);
    EXPECT_STREQ(level()->name, "level_ctrl");
    EXPECT_EQ(spawned("/maps/scene/world.esc"), 1);
    EXPECT_EQ(log_count(msg_warning, "level_ctrl2: no mission to load"), 1);
    const def_obj_t* last = game_get_context()->find("last_mission.general", -1);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->get_dvalue("name", "?"), "Once");
}

// Each container's type names its script in "/defs/containers.def": one that cannot be
// cloned is reported and the next is still placed.
TEST_F(level_load_t, a_container_that_cannot_be_cloned_is_reported_and_the_next_is_tried)
{
    write_file("/missions/c.def", "general { area = \"scene\" }\n"
                                  "containers { c { type = \"broken\" } c { type = \"nothing\" } c { type = \"crate\" } }\n");
    game_world_proc* w = start("/missions/c.def");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(log_count(msg_error, "level_ctrl: cannot clone/init /scripts/none.esc"), 1);
    EXPECT_EQ(log_count(msg_warning, "level_ctrl: unknown container type \"nothing\""), 1);
    u32 crates = 0;
    for (entity_base_t* e = w->head; e; e = e->proc_next) crates += e->reg && std::string(e->reg->name) == "utility.edit_container";
    EXPECT_EQ(crates, 1u);
}

// A mini game takes its time budget from the context and sets up no goals.
TEST_F(level_load_t, a_mini_game_takes_its_budget_from_the_context_and_no_goal_block)
{
    def_obj_t* context = game_get_context();
    ASSERT_TRUE(context->set_value("game_type", "8") && context->set_value("minigame_base_time", "90.5") &&
                context->set_value("minigame_shot_time", "2"));
    write_file("/missions/g.def", "general { area = \"scene\" }\ngoals { slot0 = \"deer\" }\n");
    ASSERT_NE(start("/missions/g.def"), nullptr);
    ASSERT_NE(level(), nullptr);
    EXPECT_EQ(level()->game_type, 8);
    EXPECT_TRUE(level()->minigame_clock_running);
    EXPECT_EQ(level()->time_left, 90.5f);
    EXPECT_EQ(level()->minigame_shot_time, 2.0f);
    EXPECT_EQ(level()->goal_block, nullptr);
    EXPECT_EQ(level()->map_objects.get_count(), 0u);
}

// The map's environment takes the clip range at step 7, the weather and the start hour at step
// 8 (value 7 is noon); in the hunts its clock runs on, in the other games it stands.
TEST_F(level_load_t, the_environment_takes_clip_weather_and_hour_and_stands_outside_the_hunts)
{
    write_file("/maps/hunt/world.esc", "entity \"env.processor\" { }\n");
    write_file("/missions/e.def", "general { area = \"hunt\" weather = \"clear\" time = 7 }\n");
    struct case_t {
        const char* game_type;
        bool frozen;
    };
    for (const case_t& c : {case_t{"1", false}, case_t{"9", true}}) {
        SCOPED_TRACE(c.game_type);
        ASSERT_TRUE(game_get_context()->set_value("game_type", c.game_type));
        ASSERT_NE(start("/missions/e.def"), nullptr);
        c_item_t* item = bridge()->get(slot_environment);
        ASSERT_NE(item, nullptr);
        const auto* env = dynamic_cast<const env_processor_t*>(static_cast<entity_base_t*>(item->data));
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(env->time_frozen, c.frozen);
        EXPECT_EQ(bridge()->far_clip, 6000.0f + 4000.0f * 1.25f);   // "g_zclip" 0.5 in a hunt
        EXPECT_EQ(env->state.enabled, 1);
        run_frames(30);
        if (c.frozen) {
            EXPECT_EQ(env->time_of_day, 12.0f * 3600.0f);
        } else {
            EXPECT_GT(env->time_of_day, 12.0f * 3600.0f);
        }
    }
}

// "restart" puts the last mission back into "__dpool", clears the hunt's trophies, saves the
// profile and starts the same level again in a new world.
TEST_F(level_load_t, restart_starts_the_last_mission_again)
{
    write_file("/missions/r.def", "general { area = \"hunt\" name = \"Twice\" }\n"
                                  "checkpoints { c { diameter = 10 message = \"Here\" } }\n");
    game_world_proc* first = start("/missions/r.def");
    ASSERT_NE(first, nullptr);
    pprofile_t* profile = game_get_profile();
    ASSERT_NE(profile, nullptr);
    def_obj_t* trophies = profile->get_object("temp_trophies");
    ASSERT_TRUE(trophies && trophies->find("trophy", -1, true));
    host_messages_reset();
    exec("restart");
    run_frames(1);   // "restart" executes "start"
    EXPECT_EQ(world(), first);
    EXPECT_EQ(game_get_dpool()->count(), 2);   // the mission, waiting for "start"
    EXPECT_EQ(trophies->count(), 0);
    run_frames(1);
    ASSERT_NE(world(), first);
    ASSERT_NE(level(), nullptr);
    EXPECT_EQ(spawned("/maps/hunt/world.esc"), 1);
    EXPECT_STREQ(game_get_context()->get_dvalue("mission_name", "?"), "Twice");
    ASSERT_EQ(level()->checkpoint_count, 1u);
    EXPECT_STREQ(level()->checkpoints[0].message, "Here");
    EXPECT_EQ(game_get_dpool()->count(), 0);

    // A world whose controller loaded nothing has nothing to restart.
    game_get_context()->remove_object("last_mission");
    game_world_proc* second = world();
    exec("restart");
    run_frames(2);
    EXPECT_EQ(world(), second);
}


// ---- Map objects, shots and the hunter's voice ---------------------------------------------------

struct compare_case_t {
    const char* name;
    f32 first, second;
    i32 order;
};
const compare_case_t compare_cases[] = {
    {"equal", 3.0f, 3.0f, 0},
    {"less_than_one_apart_up", 0.0f, 0.4f, 0},
    {"less_than_one_apart_down", 0.8f, 0.0f, 0},
    {"one_apart_is_ordered", 0.0f, 1.0f, -1},
    {"ascending", 100.0f, 5000.0f, -1},
    {"descending", 1.5f, 0.4f, 1},
    {"negative_goes_after", -1.0f, 5000.0f, 1},
    {"before_a_negative", 5000.0f, -1.0f, -1},
    {"far_squared_distances", 1.0e10f, 1.0e9f, 1},
};

TEST(map_object_compare, orders_by_whole_steps_and_puts_negatives_last)
{
    for (const compare_case_t& c : compare_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map_object_compare(c.first, c.second), c.order);
    }
}

// A usable thing whose priority is the test's, by the flag word it is asked with.
class fake_usable_t : public entity_t, public activatable_t {
public:
    const f64* priorities = nullptr;   // by flag word
    std::vector<i32>* activations = nullptr;
    f64 use_priority(i32 user) override { return priorities[user]; }
    void activated(i32 user) override { activations->push_back(user); }
};

activatable_t* usable_of(entity_base_t* entity)
{
    return dynamic_cast<fake_usable_t*>(entity);
}

class level_ctrl_t_map_objects : public level_ctrl_unit_t {
protected:
    void SetUp() override
    {
        level_ctrl_unit_t::SetUp();
        item.refs = 1;
        item.flags = ci_resident | ci_held;
        usable.priorities = priorities;
        usable.activations = &activations;
        item.data = static_cast<entity_base_t*>(&usable);
    }

    // Adds a map object asking for priorities[user]; the answer is its record.
    map_object_t* add(level_ctrl_t* level, i32 user) { return level->add_map_object(&item, &usable_of, 17, user); }

    std::vector<i32> order_of(const level_ctrl_t& level) const
    {
        std::vector<i32> users;
        for (void* at = level.map_objects.first(); at; at = level.map_objects.next(at))
            users.push_back(static_cast<const map_object_t*>(at)->user);
        return users;
    }

    f64 priorities[8] = {0.4, 0.0, -1.0, 5000.0, 100.0, 0.8, 2.0, 3.0};
    std::vector<i32> activations;
    fake_usable_t usable;
    c_item_t item{};
};

// 0.4, 0 and 0.8 are less than 1 apart from their neighbours, so they keep their order; 100
// and 5000 go behind them in ascending order, -1 last. A sort that trusts transitivity may
// move 0.8 ahead of 0.4 (0.8 - 0 is below 1, 0.8 - 0.4 too, but 0.4 and 0 were found equal).
TEST_F(level_ctrl_t_map_objects, the_stable_pass_keeps_near_priorities_in_order_and_puts_negatives_last)
{
    level_ctrl_t level;
    std::vector<map_object_t*> records;
    for (i32 user = 0; user < 6; ++user) records.push_back(add(&level, user));
    EXPECT_EQ(item.refs, 7);
    level.refresh_map_objects();
    EXPECT_EQ(order_of(level), (std::vector<i32>{0, 1, 5, 4, 3, 2}));
    for (i32 user = 0; user < 6; ++user) {
        EXPECT_EQ(records[user]->user, user);   // records stay put while the list is ordered
        EXPECT_FLOAT_EQ(records[user]->priority, static_cast<f32>(priorities[user]));
    }

    // The owner takes one away by resetting its item; the next refresh drops it.
    item_ref_reset(&records[0]->item);
    level.refresh_map_objects();
    EXPECT_EQ(order_of(level), (std::vector<i32>{1, 5, 4, 3, 2}));
    EXPECT_EQ(item.refs, 6);
}

TEST_F(level_ctrl_t_map_objects, item_activate_uses_the_first_object_only_when_its_priority_is_not_negative)
{
    level_ctrl_t level;
    level.poll_first_map_object();   // empty: nothing
    (void)add(&level, 2);            // -1
    level.refresh_map_objects();
    level.poll_first_map_object();
    EXPECT_TRUE(activations.empty());

    (void)add(&level, 7);   // 3.0
    (void)add(&level, 6);   // 2.0
    level.poll_first_map_object();   // not yet ordered: the first is still the -1 one
    EXPECT_TRUE(activations.empty());
    level.refresh_map_objects();
    level.poll_first_map_object();
    EXPECT_EQ(activations, (std::vector<i32>{6}));
}

// Without a world there is no HUD: the draw and the shot say so and change nothing.
TEST_F(level_ctrl_t_map_objects, draw_and_eval_shot_without_a_hud_report_and_do_nothing)
{
    level_ctrl_t level;
    level.draw();   // no map object: nothing to report
    EXPECT_EQ(log_count_containing(msg_error, "::draw hud == NULL"), 0);
    map_object_t* entry = add(&level, 3);
    level.draw();
    EXPECT_EQ(log_count_containing(msg_error, "::draw hud == NULL"), 1);
    EXPECT_EQ(entry->priority, -3.37e38f);   // not asked

    level.eval_shot();
    EXPECT_EQ(log_count_containing(msg_error, "::eval_shot hud == NULL"), 1);
    EXPECT_EQ(level.shots, 0);
    EXPECT_EQ(level.shot_open, 0);
}

// A hunter's voice that records what it is told.
class recording_voice_t : public hunter_voice_t {
public:
    std::vector<i32> said;
    void say(i32 event) override { said.push_back(event); }
};

struct voice_case_t {
    const char* name;
    i32 hit_code;
    u8 close_shot;
    i32 event;
};
const voice_case_t voice_cases[] = {
    {"nothing_hit_is_a_miss", level_hit_none, 0, voice_miss},
    {"nothing_hit_while_close_is_still_a_miss", level_hit_none, 1, voice_miss},
    {"a_close_target_hit_is_a_cheat", 0, 1, voice_cheat},
    {"a_target_hit", 0, 0, voice_hit},
    {"a_heart_shot", 5, 0, voice_hit_animal_heart},
    {"a_head_shot_from_close", 8, 1, voice_cheat},
};

TEST_F(level_ctrl_unit_t, end_shot_rounds_the_hits_up_and_speaks_through_the_registered_voice)
{
    level_ctrl_t level;
    recording_voice_t voice;
    // Three hits of a third each on the first animal, one and a fifth on the second.
    animal_result_t results[2] = {{0.0f, 0.0f, 1, 0.0f}, {0.0f, 0.0f, 1, 1.2f}};
    for (i32 i = 0; i < 3; ++i) results[0].hits += 1.0f / 3.0f;
    level.animal_count = 2;
    level.animal_results = results;
    level.end_shot();   // no voice yet: nothing said, nothing broken
    EXPECT_EQ(results[0].hits, 1.0f);
    EXPECT_EQ(results[1].hits, 2.0f);

    level.set_hunter_voice(&voice);
    for (const voice_case_t& c : voice_cases) {
        SCOPED_TRACE(c.name);
        level.hit_code = c.hit_code;
        level.close_shot = c.close_shot;
        voice.said.clear();
        level.end_shot();
        EXPECT_EQ(voice.said, std::vector<i32>{c.event});
    }
    level.set_hunter_voice(nullptr);
    voice.said.clear();
    level.end_shot();
    EXPECT_TRUE(voice.said.empty());
    level.animal_results = nullptr;
    level.animal_count = 0;
}


// In a hunt the HUD is there: a shot is counted for the level and for the profile's hunter and
// opens its evaluation with nothing hit; its end makes the registered voice say a miss.
TEST_F(level_load_t, a_shot_in_a_hunt_is_counted_and_its_end_says_a_miss)
{
    write_file("/missions/h.def", "general { area = \"hunt\" }\n");
    ASSERT_NE(start("/missions/h.def"), nullptr);
    ASSERT_NE(level(), nullptr);
    ASSERT_NE(bridge()->get_hud(false), nullptr);
    def_obj_t* hunter = game_get_profile() ? game_get_profile()->get_hunter() : nullptr;
    ASSERT_NE(hunter, nullptr);
    const i32 before = hunter->get_int("total_shots", 0);
    level()->eval_shot();
    EXPECT_EQ(level()->shots, 1);
    EXPECT_EQ(level()->shot_open, 1);
    EXPECT_EQ(level()->hit_code, level_hit_none);
    EXPECT_EQ(hunter->get_int("total_shots", 0), before + 1);
    EXPECT_EQ(log_count_containing(msg_error, "hud == NULL"), 0);

    recording_voice_t voice;
    level()->set_hunter_voice(&voice);
    level()->end_shot();
    level()->set_hunter_voice(nullptr);
    EXPECT_EQ(voice.said, std::vector<i32>{voice_miss});
}

}  // namespace
