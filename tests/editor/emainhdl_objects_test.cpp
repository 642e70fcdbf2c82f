// The editor's objects in a client booted with "-edit" on a small test area: a flat west third
// with navigation (a wide cell and a 50-unit strip along x = 0), then two slopes whose ground
// normals have y 0.71 and 0.69, and the area's own player start. The world is built from a
// fixture mission, objects are placed, dragged, turned and deleted through the area view 500,
// and the overlays are laid out from the camera's projection.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "editor/eanimalhdl.h"
#include "editor/edit_node.h"
#include "editor/emainhdl.h"
#include "editor/mission_file.h"
#include "module/base/cache_item.h"
#include "platform/host/gfx_devices.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/vfs_file.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"
#include "tools/map_writer.h"
#include "tools/sector_writer.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr f32 eobj_spacing = 100.0f;   // world units between height samples
constexpr u32 eobj_samples = 31;       // 3000 units square
// Slopes along x whose ground normal has y 0.71 (x 1000 to 2000) and 0.69 (x 2000 to 3000).
const f32 eobj_gentle = std::sqrt(1.0f / (0.71f * 0.71f) - 1.0f);
const f32 eobj_steep = std::sqrt(1.0f / (0.69f * 0.69f) - 1.0f);

f32 eobj_height(f32 x)
{
    if (x <= 1000.0f) return 0.0f;
    if (x <= 2000.0f) return eobj_gentle * (x - 1000.0f);
    return eobj_gentle * 1000.0f + eobj_steep * (x - 2000.0f);
}
vec3 eobj_ground(f32 x, f32 z)
{
    return vec3(x, eobj_height(x), z);
}

std::string eobj_shipped(const char* path)
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sections in another order than the editor's, "ambient_animals" missing. The animals and the
// script point lie far south, outside the camera's box.
constexpr const char* eobj_mission =
    "general { area = \"eslope\" time = 7 wind_dir = (1, 0, 0) }\n"
    "checkpoints { checkpoint00 { diameter = 500 position = (800, 0, 2000) } }\n"
    "trails { trail00 { bond = \"-\" position = (200, 0, 1000) }\n"
    "         trail01 { bond = \"TRAIL00\" position = (400, 0, 1000) } }\n"
    "animals { animal00 { name = \"Stag\" mate = \"animal01\" position = (500, 0, 2900) orientation = (0, 0, -1)\n"
    "                     script { cmd00 { action = \"goto\" param = \"SCRIPT_POINT00\" } } }\n"
    "          animal01 { name = \"doe\" mate = \"ANIMAL00\" position = (700, 0, 2900) } }\n"
    "script_points { script_point00 { name = \"water\" radius = 10 position = (900, 0, 2900) orientation = (0, 0, 0) } }\n"
    "start_positions { start_position00 { position = (400, 0, 600) orientation = (0, 0, -1) } }\n"
    "containers { container00 { position = (600, 0, 800) orientation = (1, 0, 0) } }\n";

class eobj_world_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        for (const char* path : {"/ui/emain.esc", "/ui/inpbox.esc", "/ui/msgbox.esc", "/defs/basedefs.def",
                                 "/scripts/animals/ai_editor.esc", "/scripts/containers/simple.esc",
                                 "/scripts/profiles/edit.esc"})
            write_file(path, eobj_shipped(path));
        // The property dialogs the placements open.
        const char* dialogs[][2] = {{"/ui/eanimal.esc", "animal_prop"},       {"/ui/escriptpoint.esc", "scriptpoint_prop"},
                                    {"/ui/eplayerstart.esc", "playerstart_prop"}, {"/ui/econtainer.esc", "container_prop"},
                                    {"/ui/etrail.esc", "trail_prop"},         {"/ui/echpoint.esc", "checkpoint_prop"},
                                    {"/ui/eambient.esc", "ambient_prop"}};
        for (const auto& d : dialogs) write_file(d[0], std::string("entity \"ui.handler.edit.") + d[1] + "\" { }\n");
        write_file("/scripts/helpers/edit_support.esc", "entity \"ai.environment\" { name \"ai_environment\" }\n");
        write_file("/defs/game.def", "map_areas { eslope { name = \"Slope\" path = \"/maps/eslope\" weather_off = true\n"
                                     "  map_shd_ui = \"/materials/maps/eslope.mat\" map_lim = [0, 3000, 0, 3000] } }\n");
        write_map();
    }
    void TearDown() override
    {
        recorder.reset();
        game_client_test_t::TearDown();
    }

    void write_map()
    {
        map_source_t s;
        s.width = s.depth = eobj_samples;
        s.spacing = eobj_spacing;
        for (u32 j = 0; j < s.depth; ++j)
            for (u32 i = 0; i < s.width; ++i) s.heights.push_back(eobj_height(static_cast<f32>(i) * eobj_spacing));
        s.cell_size = 500;
        std::vector<map_file_t> files;
        std::string why;
        ASSERT_TRUE(map_build(s, &files, &why)) << why;
        for (const map_file_t& f : files)
            if (f.name != "sector.ai") write_file("/maps/eslope/" + f.name, f.bytes);
        // Navigation on the flat third only: a strip 50 units wide along x = 0 and a wide cell.
        write_file("/maps/eslope/sector.ai", sector_ai_bytes(sector_grid({0.0f, 50.0f, 1000.0f}, {0.0f, 3000.0f})));
        write_file("/maps/eslope/world.esc", "entity \"world.map\" { evalues { \"path\" : \"/maps/eslope\" } }\n"
                                             "entity \"player_start\" { evalues { \"position\" : \"450 0 2500\" } }\n");
    }

    // Boots on "-edit" with the mission text and looks at the whole area from the top level.
    void open(const std::string& mission)
    {
        write_file("/missions/objects.def", mission);
        boot({"-edit", "/missions/objects.def"});
        recorder = std::make_unique<screen_recorder_t>(&table);
        run_frames(3);
        window = ui_window_of(ui_wget("edit", "menu"));
        ASSERT_NE(window, nullptr);
        hdl = dynamic_cast<emainhdl_t*>(window->get_handler());
        ASSERT_NE(hdl, nullptr);
    }
    void look_at_all()
    {
        edit_starter_t* cam = emainhdl_t::camera();
        ASSERT_NE(cam, nullptr);
        cam->position = vec3(1500.0f, 0.0f, 1500.0f);
        cam->set_zoom(1);
        cam->place_camera();
        cam->draw();
    }
    // The pixel of a world point.
    static void pixel(const vec3& p, f32* x, f32* y)
    {
        const edit_starter_t* cam = emainhdl_t::camera();
        ASSERT_NE(cam, nullptr);
        ASSERT_TRUE(cam->project_point(p, x, y));
    }
    bool mouse(i32 code, f32 x, f32 y, u8 buttons = ui_mouse_first) const
    {
        ui_act_param_t p{};
        p.mouse = {buttons, 0, x, y, -1};
        return screen_act(window, emainhdl_t::area_view, code, &p);
    }
    // A click of the tool on the ground point: the button's release on its pixel.
    void place(u32 tool, const vec3& at)
    {
        hdl->tool = tool;
        f32 x = 0.0f, y = 0.0f;
        pixel(at, &x, &y);
        (void)mouse(ui_act_mouse_up, x, y);
    }
    std::vector<i32> kinds() const
    {
        std::vector<i32> out;
        for (auto* n = static_cast<const edit_node_t*>(hdl->objects.first()); n;
             n = static_cast<const edit_node_t*>(hdl->objects.next(n)))
            out.push_back(n->kind);
        return out;
    }
    edit_node_t* node_of(const char* record) const
    {
        for (auto* n = static_cast<edit_node_t*>(hdl->objects.first()); n; n = static_cast<edit_node_t*>(hdl->objects.next(n)))
            if (n->record && std::string(n->record->get_name()) == record) return n;
        return nullptr;
    }
    edit_node_t* area_start() const
    {
        for (auto* n = static_cast<edit_node_t*>(hdl->objects.first()); n; n = static_cast<edit_node_t*>(hdl->objects.next(n)))
            if (n->kind == mission_kind_area_start) return n;
        return nullptr;
    }
    i32 records(const char* section) const
    {
        const def_obj_t* s = hdl->mission->find(section);
        return s ? s->count() : -1;
    }
    static vec3 point(const def_obj_t* record, const char* key)
    {
        vec3 p(-1.0f, -1.0f, -1.0f);
        (void)record->get_point(key, &p.x);
        return p;
    }
    // Closes the message box the test expects open; false when none was.
    static bool dismiss_box()
    {
        if (!screen_box_open("messagebox")) return false;
        (void)screen_answer_box("messagebox", 1);
        (void)game_messagebox_result();
        return true;
    }

    std::unique_ptr<screen_recorder_t> recorder;
    ui_window_t* window = nullptr;
    emainhdl_t* hdl = nullptr;
};

// ---- Building the world -----------------------------------------------------------------------

TEST_F(eobj_world_t, the_world_opens_with_nodes_in_section_order_sorted_list_and_the_camera_at_the_box_centre)
{
    open(eobj_mission);
    ASSERT_TRUE(hdl->world_built);
    // animals, script points, start positions, containers, ambient animals, trails, checkpoints,
    // then the area's own start.
    EXPECT_EQ(kinds(), (std::vector<i32>{0, 0, 1, 2, 4, 5, 5, 6, 3}));
    const edit_node_t* start = area_start();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->record, nullptr);
    EXPECT_NE(start->entity, nullptr);
    EXPECT_NE(node_of("animal00")->entity, nullptr) << "animals and containers stand in the world";
    EXPECT_NE(node_of("container00")->entity, nullptr);
    EXPECT_NE(hdl->mission->find("ambient_animals"), nullptr) << "made when missing";

    EXPECT_EQ(screen_rows(window, emainhdl_t::object_list_view),
              (std::vector<std::string>{"doe", "Stag", "water", "start_position00", "unspecified", "container00", "trail00",
                                        "trail01", "checkpoint00"}));
    // The box of the start position, container, trails and checkpoint: x 200 to 800, z 600 to 2000.
    const edit_starter_t* cam = emainhdl_t::camera();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->position.x, 500.0f);
    EXPECT_FLOAT_EQ(cam->position.z, 1300.0f);
    // The overview map shows the area's picture, its marker at the camera's place on "map_lim".
    EXPECT_TRUE(screen_shown(window, 40));
    const ui_view_t* map = window->find_view(10);
    const ui_view_t* marker = window->find_view(30);
    ASSERT_NE(marker, nullptr);
    EXPECT_NEAR((marker->rect.left + marker->rect.right) / 2, map->rect.left + map->rect.width() * 500.0f / 3000.0f, 0.01f);
    EXPECT_NEAR((marker->rect.top + marker->rect.bottom) / 2, map->rect.bottom + map->rect.height() * 1300.0f / 3000.0f,
                0.01f);
}

// A world window the world cannot hold (an edge that is not a number) is named, and the overview
// map has no window: its marker stays where the layout puts it rather than at a position that is
// not a number.
TEST_F(eobj_world_t, an_area_window_the_world_cannot_hold_is_named_and_moves_no_marker)
{
    write_file("/defs/game.def", "map_areas { eslope { name = \"Slope\" path = \"/maps/eslope\" weather_off = true\n"
                                 "  map_shd_ui = \"/materials/maps/eslope.mat\" map_lim = [0, nan, 0, 3000] } }\n");
    open(eobj_mission);
    ASSERT_TRUE(hdl->world_built);
    EXPECT_FALSE(hdl->has_map);
    EXPECT_GE(log_count(msg_error, "[emainhdl_t] /defs/game.def: map_lim of area eslope (0 nan 0 3000) is no window of the world"),
              1);
    const ui_view_t* marker = window->find_view(30);
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(std::isfinite(marker->rect.left) && std::isfinite(marker->rect.top));
}

// Each a world of its own: the mission's text, the message it must give.
struct eobj_refused_t {
    const char* mission;
    const char* said;
};
constexpr eobj_refused_t eobj_refused[] = {
    {"goals { }\nanimals { animal00 { position = (1, 0, 1) } }\n", "cannot find general section"},
    {"general { area = \"nowhere\" }\nanimals { animal00 { position = (1, 0, 1) } }\n", "cannot find map_areas.nowhere"},
};

TEST_F(eobj_world_t, a_mission_without_general_reports_it_and_builds_nothing)
{
    open(eobj_refused[0].mission);
    EXPECT_FALSE(hdl->world_built);
    EXPECT_EQ(hdl->objects.get_count(), 0u);
    EXPECT_EQ(log_count_containing(msg_error, eobj_refused[0].said), 1);
    EXPECT_TRUE(screen_rows(window, emainhdl_t::object_list_view).empty());
}

TEST_F(eobj_world_t, a_mission_on_an_unknown_area_reports_it_and_builds_nothing)
{
    open(eobj_refused[1].mission);
    EXPECT_FALSE(hdl->world_built);
    EXPECT_EQ(hdl->objects.get_count(), 0u);
    EXPECT_EQ(log_count_containing(msg_error, eobj_refused[1].said), 1);
}

// An area name the level refuses names no area in the editor either, though read as a path
// "eslope.weather" would find the area's weathers and build a world without its valley: the
// message for a missing area and the unusable name with the file are said, no world is
// built, and neither a save nor a test run writes the file.
TEST_F(eobj_world_t, a_mission_on_an_area_name_the_level_refuses_builds_nothing_and_keeps_its_file)
{
    write_file("/defs/game.def", "map_areas { eslope { name = \"Slope\" path = \"/maps/eslope\" weather_off = true\n"
                                 "  map_shd_ui = \"/materials/maps/eslope.mat\" map_lim = [0, 3000, 0, 3000]\n"
                                 "  weather { clear { name = \"Clear\" } } } }\n");
    const std::string text = "general { area = \"eslope.weather\" time = 7 }\n"
                             "animals { animal00 { position = (1, 0, 1) } }\n";
    open(text);
    EXPECT_FALSE(hdl->world_built);
    EXPECT_EQ(hdl->objects.get_count(), 0u);
    const char* unusable = "/missions/objects.def: general.area = \"eslope.weather\" is an unusable area name";
    EXPECT_EQ(log_count_containing(msg_error, unusable), 1);
    EXPECT_EQ(log_count_containing(msg_error, "cannot find map_areas.eslope.weather"), 1);
    EXPECT_EQ(log_count_containing(msg_error, "world.esc"), 0) << "no map script is looked for";
    EXPECT_EQ(log_count_containing(msg_message, "editor world built"), 0);
    EXPECT_TRUE(screen_activate(window, emain_save_view));
    EXPECT_TRUE(screen_activate(window, emain_try_view));
    EXPECT_TRUE(window->visible) << "the test run waits for a save";
    EXPECT_EQ(log_count_containing(msg_error, unusable), 3) << "each write refused";
    EXPECT_EQ(vfs_file_bytes("/missions/objects.def"), text) << "the file byte for byte";
    EXPECT_EQ(vfs_file_bytes("/missions/objects.def.new"), "<missing>");
}

// ---- Placing ----------------------------------------------------------------------------------

TEST_F(eobj_world_t, placement_through_the_area_view_checks_each_kinds_ground)
{
    open("general { area = \"eslope\" }\n");
    ASSERT_TRUE(hdl->world_built);
    look_at_all();
    struct row_t {
        const char* name;
        u32 tool;
        const char* section;
        vec3 at;
        bool taken;
    };
    const row_t rows[] = {
        {"an_animal_on_the_navigation", edit_tool_animal, "animals", eobj_ground(500, 1500), true},
        {"an_animal_without_a_navigation_cell", edit_tool_animal, "animals", eobj_ground(1500, 1500), false},
        {"an_animal_the_navigation_moves_1000_units", edit_tool_animal, "animals", eobj_ground(5, 5), false},
        {"a_start_on_ground_of_normal_y_0_71", edit_tool_start_position, "start_positions", eobj_ground(1500, 1500), true},
        {"a_start_on_ground_of_normal_y_0_69", edit_tool_start_position, "start_positions", eobj_ground(2500, 1500), false},
        {"a_checkpoint_on_the_same_steep_ground", edit_tool_checkpoint, "checkpoints", eobj_ground(2500, 1500), true},
        {"a_script_point_off_the_navigation", edit_tool_script_point, "script_points", eobj_ground(1500, 500), true},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        const i32 before = records(row.section);
        const u32 nodes = hdl->objects.get_count();
        place(row.tool, row.at);
        EXPECT_EQ(dismiss_box(), !row.taken) << "the invalid-position box";
        if (!row.taken) {
            EXPECT_EQ(records(row.section), before);
            EXPECT_EQ(hdl->objects.get_count(), nodes);
            continue;
        }
        EXPECT_EQ(hdl->objects.get_count(), nodes + 1);
        const def_obj_t* made = hdl->mission->find(row.section)->get(records(row.section) - 1);
        ASSERT_NE(made, nullptr);
        const vec3 at = point(made, "position");
        EXPECT_NEAR(at.x, row.at.x, 2.0f);
        EXPECT_NEAR(at.z, row.at.z, 2.0f);
        if (row.tool == edit_tool_start_position) {
            EXPECT_EQ(hdl->tool, edit_tool_select) << "a start position opens no dialog";
        } else {
            EXPECT_EQ(hdl->open_kind, edit_kind_of_tool(row.tool)) << "its dialog opens";
            (void)ui_whide(hdl->open_dialog);
            run_frames(1);
        }
    }
    // The nodes stay in kind order whatever the order of placing.
    const std::vector<i32> k = kinds();
    EXPECT_TRUE(std::is_sorted(k.begin(), k.end() - 1)) << "the area's start stays last";
}

TEST_F(eobj_world_t, a_new_start_replaces_the_old_and_an_invalid_click_keeps_it)
{
    open(eobj_mission);
    look_at_all();
    place(edit_tool_start_position, eobj_ground(1200, 1500));
    ASSERT_FALSE(dismiss_box());
    ASSERT_EQ(records("start_positions"), 1);
    const def_obj_t* start = hdl->mission->find("start_positions")->get(0);
    EXPECT_STREQ(start->get_name(), "start_position00");
    EXPECT_NEAR(point(start, "position").x, 1200.0f, 2.0f);

    place(edit_tool_start_position, eobj_ground(2500, 1500));
    EXPECT_TRUE(dismiss_box());
    ASSERT_EQ(records("start_positions"), 1) << "the invalid click deletes nothing";
    EXPECT_NEAR(point(hdl->mission->find("start_positions")->get(0), "position").x, 1200.0f, 2.0f);
    i32 start_nodes = 0;
    for (i32 kind : kinds()) start_nodes += kind == mission_kind_start_position;
    EXPECT_EQ(start_nodes, 1);
}

// ---- Drags ------------------------------------------------------------------------------------

TEST_F(eobj_world_t, a_move_rechecks_the_ground_and_a_turn_writes_a_unit_orientation)
{
    open(eobj_mission);
    look_at_all();
    edit_node_t* stag = node_of("animal00");
    ASSERT_NE(stag, nullptr);
    f32 x = 0.0f, y = 0.0f, north_y = 0.0f;
    pixel(eobj_ground(500, 1000), &x, &y);
    pixel(eobj_ground(500, 1100), &x, &north_y);
    ASSERT_LT(north_y, y) << "the camera shows north, -z, at the top";
    const f32 cx = (stag->label.left + stag->label.right) / 2, cy = (stag->label.top + stag->label.bottom) / 2;

    EXPECT_TRUE(mouse(ui_act_mouse_down, cx, cy));
    EXPECT_EQ(hdl->tool, edit_tool_move);
    EXPECT_FALSE(screen_active(window, 90)) << "the tools wait for the drag's end";
    pixel(eobj_ground(2500, 2900), &x, &y);
    (void)mouse(ui_act_mouse_move, x, y);
    EXPECT_NEAR(point(stag->record, "position").x, 500.0f, 0.01f) << "no animal off the navigation";
    EXPECT_FALSE(screen_box_open("messagebox"));
    pixel(eobj_ground(300, 2000), &x, &y);
    (void)mouse(ui_act_mouse_move, x, y);
    EXPECT_NEAR(point(stag->record, "position").x, 300.0f, 2.0f);
    EXPECT_NEAR(point(stag->record, "position").z, 2000.0f, 2.0f);
    (void)mouse(ui_act_mouse_up, x, y);
    EXPECT_EQ(hdl->tool, edit_tool_select);
    EXPECT_TRUE(screen_active(window, 90));

    // The handle: 40 units from the icon's centre the way the animal faces, north up.
    const f32 sx = (stag->label.left + stag->label.right) / 2, sy = (stag->label.top + stag->label.bottom) / 2;
    EXPECT_NEAR((stag->handle.top + stag->handle.bottom) / 2, sy + 40.0f, 0.01f);
    EXPECT_TRUE(mouse(ui_act_mouse_down, sx, sy + 40.0f));
    EXPECT_EQ(hdl->tool, edit_tool_turn);
    (void)mouse(ui_act_mouse_move, sx + 30.0f, sy - 40.0f);
    const vec3 turned = point(stag->record, "orientation");
    EXPECT_NEAR(turned.x, 0.6f, 1e-5f);
    EXPECT_EQ(turned.y, 0.0f);
    EXPECT_NEAR(turned.z, 0.8f, 1e-5f);
    EXPECT_NEAR((stag->handle.left + stag->handle.right) / 2, sx + 24.0f, 0.01f);
    (void)mouse(ui_act_mouse_up, sx + 30.0f, sy - 40.0f);
    EXPECT_EQ(hdl->tool, edit_tool_select);
}

TEST_F(eobj_world_t, the_wind_drag_writes_wind_dir_and_moves_its_marker)
{
    open(eobj_mission);
    const f32 cx = hdl->map_centre_x, cy = hdl->map_centre_y;
    EXPECT_NEAR((hdl->wind_marker.left + hdl->wind_marker.right) / 2, cx + 50.0f, 0.01f) << "the mission's east wind";
    EXPECT_TRUE(mouse(ui_act_mouse_down, cx + 50.0f, cy));
    EXPECT_EQ(hdl->tool, edit_tool_wind);
    (void)mouse(ui_act_mouse_move, cx, cy + 30.0f);
    EXPECT_EQ(point(hdl->mission->find("general"), "wind_dir"), vec3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR((hdl->wind_marker.top + hdl->wind_marker.bottom) / 2, cy + 50.0f, 0.01f);
    (void)mouse(ui_act_mouse_up, cx, cy + 30.0f);
    EXPECT_EQ(hdl->tool, edit_tool_select);
}

TEST_F(eobj_world_t, the_areas_own_start_is_never_moved_deleted_or_opened)
{
    open(eobj_mission);
    look_at_all();
    const edit_node_t* start = area_start();
    ASSERT_NE(start, nullptr);
    const f32 x = (start->label.left + start->label.right) / 2, y = (start->label.top + start->label.bottom) / 2;
    EXPECT_FALSE(mouse(ui_act_mouse_down, x, y));
    EXPECT_EQ(hdl->tool, edit_tool_select);
    EXPECT_FALSE(mouse(ui_act_mouse_up, x, y, ui_mouse_second));
    EXPECT_EQ(hdl->open_dialog, nullptr);
    hdl->tool = edit_tool_delete;
    (void)mouse(ui_act_mouse_up, x, y);
    EXPECT_FALSE(screen_box_open("messagebox"));
    EXPECT_EQ(hdl->pending_delete, nullptr);
    const u32 nodes = hdl->objects.get_count();
    hdl->delete_object(const_cast<edit_node_t*>(start));
    EXPECT_EQ(hdl->objects.get_count(), nodes);
}

// ---- Overlays ---------------------------------------------------------------------------------

TEST_F(eobj_world_t, a_zero_orientation_draws_facing_north_and_small_circles_are_50_units)
{
    open(eobj_mission);
    look_at_all();
    const edit_node_t* water = node_of("script_point00");
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(point(water->record, "orientation"), vec3(0.0f, 0.0f, -1.0f));
    EXPECT_NEAR((water->handle.top + water->handle.bottom) / 2, (water->label.top + water->label.bottom) / 2 + 40.0f, 0.01f);

    // Radius 10 draws as 50: 2 pi 50 0.02 = 6.28, six segments closed on the first point.
    vec3 ring[129];
    const vec3 centre(900.0f, 0.0f, 2900.0f);
    ASSERT_EQ(emainhdl_t::circle_points(centre, 10.0f, ring), 7);
    for (i32 i = 0; i < 7; ++i) EXPECT_NEAR((ring[i] - centre).length(), 50.0f, 1e-3f) << i;
    EXPECT_EQ(ring[6], ring[0]);
    EXPECT_EQ(emainhdl_t::circle_points(centre, 250.0f, ring), 32);   // 31.4 segments
    EXPECT_EQ(emainhdl_t::circle_points(centre, 5000.0f, ring), 129);
    // A radius of no number draws as the least circle; one past any count as the most segments.
    EXPECT_EQ(emainhdl_t::circle_points(centre, std::nanf(""), ring), 7);
    EXPECT_EQ(emainhdl_t::circle_points(centre, 1e30f, ring), 129);

    // A frame draws that circle as one strip of seven points in the script point's yellow.
    host_gfx_clear_calls();
    run_frames(1);
    i32 rings = 0;
    for (i32 i = 0; i < host_gfx_call_count(); ++i)
        rings += std::string(host_gfx_call(i)).rfind("gfx_draw(fb1, 7, 7, line_strip 0xffffff00:", 0) == 0;
    EXPECT_EQ(rings, 1);
}

// The AI polygons and areas the map script places register with the bridge, and the area view
// draws what each hands the editor: a water polygon of three corners as one strip of four points
// (the first again) in its kind's colour word, with its three edge ticks as segments; an area
// with more food than water as a circle of 33 points in the food colour word.
TEST_F(eobj_world_t, the_map_scripts_ai_polygons_and_areas_are_drawn_over_the_area)
{
    write_file("/maps/eslope/world.esc",
               "entity \"world.map\" { evalues { \"path\" : \"/maps/eslope\" } }\n"
               "entity \"ai.polygon\" { evalues { \"type\" : \"water\" \"drop\" : \"false\"\n"
               "  \"point_pos\" : \"200 0 200\" \"point_pos\" : \"800 0 200\" \"point_pos\" : \"800 0 800\" } }\n"
               "entity \"ai.area_editor\" { evalues { \"position\" : \"1500 0 1500\" \"radius\" : \"400\" \"food\" : \"1\" } }\n");
    open(eobj_mission);
    ASSERT_EQ(world()->bridge->ai_polygons.get_count(), 1u);
    ASSERT_EQ(world()->bridge->ai_areas.get_count(), 1u);
    look_at_all();
    host_gfx_clear_calls();
    run_frames(1);
    i32 outlines = 0, ticks = 0, circles = 0;
    for (i32 i = 0; i < host_gfx_call_count(); ++i) {
        const std::string call = host_gfx_call(i);
        outlines += call.rfind("gfx_draw(fb1, 4, 4, line_strip 0xffff0000:", 0) == 0;
        ticks += call.rfind("gfx_draw(fb1, 2, 2, line_strip 0xffff0000:", 0) == 0;
        circles += call.rfind("gfx_draw(fb1, 33, 33, line_strip 0xff00ffff:", 0) == 0;
    }
    EXPECT_EQ(outlines, 1);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(circles, 1);
}

TEST_F(eobj_world_t, labels_past_the_buffers_room_are_reported_once_a_layout_and_the_rest_stand)
{
    // 1500 checkpoints on view: about 100 bytes of mark-up each, more than the 0x20000 bytes.
    std::string mission = "general { area = \"eslope\" }\ncheckpoints {\n";
    for (int i = 0; i < 1500; ++i)
        mission += "  checkpoint" + std::to_string(i) + " { position = (" + std::to_string(200 + (i % 40) * 15) + ", 0, " +
                   std::to_string(200 + (i / 40) * 15) + ") }\n";
    open(mission + "}\n");
    host_messages_reset();
    look_at_all();
    EXPECT_EQ(log_count_containing(msg_error, "object_pml buffer to small"), 1) << "one layout, one report";
    EXPECT_LE(hdl->label_used, emainhdl_t::label_bytes);
    EXPECT_GT(hdl->label_used, emainhdl_t::label_bytes - 200u);
    EXPECT_GT(hdl->labels.count, 1000u);
}

// ---- Deleting ---------------------------------------------------------------------------------

TEST_F(eobj_world_t, deleting_with_yes_leaves_no_bond_mate_or_script_parameter_naming_the_object)
{
    open(eobj_mission);
    look_at_all();
    const def_obj_t* trail01 = node_of("trail01")->record;
    def_obj_t* stag = node_of("animal00")->record;
    for (const char* name : {"trail00", "animal01", "script_point00"}) {
        SCOPED_TRACE(name);
        const edit_node_t* node = node_of(name);
        ASSERT_NE(node, nullptr);
        hdl->tool = edit_tool_delete;
        (void)mouse(ui_act_mouse_up, (node->label.left + node->label.right) / 2, (node->label.top + node->label.bottom) / 2);
        ASSERT_EQ(hdl->pending_delete, node);
        ASSERT_TRUE(screen_box_open("messagebox"));
        ASSERT_TRUE(screen_answer_box("messagebox", 1));
        run_frames(1);
        EXPECT_EQ(node_of(name), nullptr);
        EXPECT_EQ(hdl->pending_delete, nullptr);
    }
    EXPECT_STREQ(trail01->get_value("bond"), "-") << "its bond was written in other letters";
    EXPECT_EQ(stag->get_value("mate"), nullptr);
    EXPECT_EQ(stag->find("script")->find("cmd00")->get_value("param"), nullptr);
    // The next animal takes the freed index and inherits nothing.
    place(edit_tool_animal, eobj_ground(500, 1500));
    const def_obj_t* fresh = hdl->mission->find("animals")->find("animal01");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(stag->get_value("mate"), nullptr);
    EXPECT_EQ(fresh->get_value("mate"), nullptr);
}

}  // namespace

namespace {

// ---- The shipped data -------------------------------------------------------------------------

// The demo mission, copied beside itself, in the editor on the data the build ships: one object of
// each kind placed on the demo valley, saved and read back as it was edited, with no error.
class eobj_shipped_t : public game_client_test_t {
protected:
    // Copies the data the build ships into the test's folder with the demo mission beside itself,
    // opens the copy in the editor and looks at the valley's middle from the lowest level.
    void open_demo_copy()
    {
        ASSERT_EQ(copy_built_data(), "");
        write_file("/missions/demo_copy.def", read_file("/missions/demo_stag.def"));
        boot({"-project", data_dir.c_str(), "-edit", "/missions/demo_copy.def"});
        run_frames(3);
        window = ui_window_of(ui_wget("edit", "menu"));
        ASSERT_NE(window, nullptr);
        hdl = dynamic_cast<emainhdl_t*>(window->get_handler());
        ASSERT_NE(hdl, nullptr);
        ASSERT_TRUE(hdl->world_built);
        edit_starter_t* cam = emainhdl_t::camera();
        ASSERT_NE(cam, nullptr);
        cam->position = vec3(2560.0f, 0.0f, 2560.0f);
        cam->set_zoom(0);
        cam->place_camera();
        cam->draw();
    }

    ui_window_t* window = nullptr;
    emainhdl_t* hdl = nullptr;
};

// An animal placed on the demo valley with the animal tool (a click on the area view), its dialog
// given the species and the type and closed, and the mission tried ("Try it" saves it and opens the
// missions screen, whose start plays it): the played animal has the score and the weight its
// editor figure worked out from its size, written into the saved mission, and no load reports
// them missing.
TEST_F(eobj_shipped_t, an_animal_placed_and_tried_enters_the_hunt_with_its_score_and_weight)
{
    open_demo_copy();
    if (HasFatalFailure()) return;
    const char* types[] = {"doe", "buck"};
    std::vector<std::string> placed;
    for (i32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(types[i]);
        hdl->tool = edit_tool_animal;
        ui_act_param_t click{};
        click.mouse = {ui_mouse_first, 0, 512.0f + 80.0f * static_cast<f32>(i), 400.0f, -1};
        ASSERT_TRUE(screen_act(window, emainhdl_t::area_view, ui_act_mouse_up, &click));
        ui_window_t* dialog = ui_window_of(ui_wget("edit_dlg", "animal_props"));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->visible);
        eanimalhdl_t* props = eanimalhdl_t::of(ui_wget("edit_dlg", "animal_props"));
        ASSERT_NE(props, nullptr);
        ASSERT_NE(props->bound, nullptr);
        placed.push_back(props->bound->get_name());
        EXPECT_TRUE(props->select_list_text(eanimalhdl_t::species_view, "deer"));
        EXPECT_TRUE(props->select_list_text(eanimalhdl_t::type_view, types[i]));
        ASSERT_TRUE(screen_activate(dialog, eanimalhdl_t::close_view));
        run_frames(2);
        EXPECT_FALSE(dialog->visible);
    }
    // What the figures worked out is in the records before the save.
    for (const std::string& name : placed) {
        const def_obj_t* record = hdl->mission->find(("animals." + name).c_str());
        ASSERT_NE(record, nullptr) << name;
        EXPECT_NE(record->get_value("score"), nullptr) << name;
        EXPECT_GT(record->get_real("weight", 0.0f), 0.0f) << name;
    }
    host_messages_reset();
    ASSERT_TRUE(screen_activate(window, emain_try_view));
    run_frames(2);
    ui_window_t* missions = ui_window_of(ui_wget("menu", "user_missions"));
    ASSERT_NE(missions, nullptr);
    ASSERT_TRUE(missions->visible);
    const game_world_proc* editing = world();
    ASSERT_TRUE(screen_activate(missions, missions_start_view));
    const auto hunting = [this, editing] { return world() && world() != editing && world()->bridge && world()->bridge->scene_ready; };
    for (int i = 0; i < 600 && !hunting(); ++i) run_frames(1);
    ASSERT_TRUE(hunting()) << "the tried hunt did not start";
    ai_environment_t* env = ai_environment_of(world()->bridge);
    ASSERT_NE(env, nullptr);
    for (const std::string& name : placed) {
        SCOPED_TRACE(name);
        const u32 index = env->find_animal(name.c_str());
        ASSERT_NE(index, ai_no_index);
        const auto* animal = dynamic_cast<const animal_t*>(static_cast<entity_base_t*>(env->animal_item(index)->data));
        ASSERT_NE(animal, nullptr);
        EXPECT_GT(animal->weight, 0.0f);
        if (std::string(animal->species_path) == "deer:doe") {
            EXPECT_GT(animal->score, 0.0f);
        }
    }
    EXPECT_EQ(log_count_containing(msg_error, "cannot get animal"), 0);
    for (const log_line_t& l : log_lines()) EXPECT_NE(l.level, msg_error) << l.text;
}

TEST_F(eobj_shipped_t, one_object_of_each_kind_is_placed_on_the_demo_valley_saved_and_read_back)
{
    // Around the hunter's start in the valley's middle, seen from the lowest level.
    open_demo_copy();
    if (HasFatalFailure()) return;
    EXPECT_EQ(log_count_containing(msg_message, "editor world built"), 1);
    const char* sections[] = {"animals", "script_points", "start_positions", "containers", "trails", "checkpoints",
                              "ambient_animals"};
    std::vector<i32> before;
    for (const char* name : sections) before.push_back(hdl->mission->find(name) ? hdl->mission->find(name)->count() : -1);
    i32 placed = 0;
    for (i32 kind : {0, 1, 2, 4, 5, 6, 7}) {
        SCOPED_TRACE(kind);
        const f32 x = 512.0f + 60.0f * static_cast<f32>(placed++ - 3), y = 384.0f + 40.0f;
        EXPECT_NE(hdl->new_object(x, y, kind), nullptr);
        EXPECT_FALSE(screen_box_open("messagebox"));
    }
    const i32 edited = hdl->mission->write_to_mem(nullptr, 0);
    std::string text(static_cast<size_t>(edited) + 1, '\0');
    (void)hdl->mission->write_to_mem(text.data(), edited + 1);
    text.resize(static_cast<size_t>(edited));
    ASSERT_TRUE(hdl->save());

    hdl->close_mission();
    res_lock_t file("/missions/demo_copy.def", 0xa00);
    ASSERT_NE(file.data, nullptr);
    const def_pool_t* read = file.get<def_pool_t>();
    const i32 n = read->write_to_mem(nullptr, 0);
    std::string again(static_cast<size_t>(n) + 1, '\0');
    (void)read->write_to_mem(again.data(), n + 1);
    again.resize(static_cast<size_t>(n));
    EXPECT_EQ(again, text);
    for (size_t i = 0; i < std::size(sections); ++i) {
        const def_obj_t* section = read->find(sections[i]);
        ASSERT_NE(section, nullptr) << sections[i];
        EXPECT_EQ(section->count(), std::string(sections[i]) == "start_positions" ? 1 : before[i] + 1) << sections[i];
    }
    for (const edit_kind_t& row : edit_kinds) {
        res_lock_t icon(row.icon, 0xa00);
        EXPECT_NE(icon.data, nullptr) << row.icon;
    }
    for (const log_line_t& l : log_lines()) EXPECT_NE(l.level, msg_error) << l.text;
}

}  // namespace
