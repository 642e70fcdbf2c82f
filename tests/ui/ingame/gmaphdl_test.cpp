// The area map on a window of its two views, over the level controller's own marker list in a
// bridge without a world: the area's window from the game definitions, icons placed on the
// panel, the player's marks by F7 and F8, and the icons that follow their entities.
#include "ui/ingame/gmaphdl.h"

#include <cstring>
#include <optional>
#include <string>

#include "module/base/object_e.h"
#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "rules/level/level_ctrl.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/entity_item.h"
#include "ui/ingame/ghudhdl.h"

namespace {

f32 frame_seconds = 0.0f;   // what the map's frame reads as the time since the last frame
f32 test_lastdelta() { return frame_seconds; }

const entity_reg_t gmap_regs[] = {tk_entity_reg<gmaphdl_t>("ui.handler.ingame.map"),
                                  tk_entity_reg<ghudhdl_t>("ui.handler.ingame.hud"),
                                  tk_entity_reg<ui_text_t>("ui.comp.text"),
                                  tk_entity_reg<ui_group_e>("ui.comp.group"),
                                  tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
                                  tk_entity_reg<level_ctrl_t>("test.gmap.level"),
                                  tk_entity_reg<object_e>("test.gmap.thing")};

// The panel: 600 x 500 reference units, its top-left corner at (212, 68) on the screen.
constexpr f32 panel_left = 212.0f;
constexpr f32 panel_top = 68.0f;

// A map window over a level controller and an avatar in the running bridge; the HUD's message
// line is view 60 of a window of its own.
class gmap_window_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_table(&table).sys_get_lastdelta = &test_lastdelta;
        for (const entity_reg_t& r : gmap_regs) ASSERT_TRUE(entity_register(&r));
        write_file("/defs/game.def", "map_areas {\n"
                                     "  valley { map_lim = [0, 5120, 0, 5120] }\n"
                                     "  north_up { map_lim = [0, 5120, 5120, 0] }\n"
                                     "  flat { map_lim = [100, 100, 0, 5120] }\n"
                                     "  bare { }\n"
                                     "  endless { map_lim = [0, 1e39, 0, 5120] }\n"
                                     "  blank { map_lim = [0, 5120, nan, 0] }\n"
                                     "  beyond { map_lim = [-2e30, 5120, 0, 5120] }\n"
                                     "}\n");
        write_file("/saves/keep", "");
        ASSERT_GE(game_module_data_init(), 1u);
        ASSERT_NE(game_get_context(), nullptr);
        bridge.emplace(2);
        ASSERT_NE(bridge->bridge, nullptr);
        level_item = entity_item_create("test.gmap.level");
        avatar_item = entity_item_create("test.gmap.thing");
        ASSERT_TRUE(level_item && avatar_item);
        ASSERT_TRUE(bridge->bridge->register_slot(slot_level_ctrl, level_item));
        ASSERT_TRUE(bridge->bridge->register_slot(slot_avatar, avatar_item));
        level = dynamic_cast<level_ctrl_t*>(entity_of(level_item));
        avatar = dynamic_cast<object_e*>(entity_of(avatar_item));
        ASSERT_TRUE(level && avatar);

        ui_window_t* hud_window = open_window(
            "entity \"ui.handler.ingame.hud\" { }\n"
            "entity \"ui.comp.common.text\" { evalues { \"id\" : \"60\" \"area\" : \"0 400 40 10\" } }\n",
            "game", "hud");
        ASSERT_NE(hud_window, nullptr);
        ASSERT_TRUE(bridge->bridge->register_slot(slot_hud, hud_window->handler));
        hud = hud_window;
        window = open_window("entity \"ui.handler.ingame.map\" { }\n"
                             "entity \"ui.comp.text\" { evalues { \"id\" : \"10\" \"area\" : \"212 812 700 200\" } }\n"
                             "entity \"ui.comp.group\" { evalues { \"id\" : \"100\" \"area\" : \"0 1024 768 0\" } }\n",
                             "map", "game_map", 116);
        ASSERT_NE(window, nullptr);
        map = dynamic_cast<gmaphdl_t*>(window->get_handler());
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(ui_whide(window->item));
    }
    void TearDown() override
    {
        if (bridge && bridge->bridge) {
            (void)bridge->bridge->release_slot(slot_hud, bridge->bridge->get(slot_hud));
            (void)bridge->bridge->release_slot(slot_level_ctrl, level_item);
            (void)bridge->bridge->release_slot(slot_avatar, avatar_item);
        }
        ui_wremove_all();
        if (level_item) host->ci_dec_refs(level_item);
        if (avatar_item) host->ci_dec_refs(avatar_item);
        bridge.reset();
        while (game_module_data_release() > 0) {}
        game_module_data_unload();
        for (const entity_reg_t& r : gmap_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

    void show_in(const char* area)
    {
        if (def_obj_t* context = game_get_context()) {
            if (area) ASSERT_TRUE(context->set_value("area", area));
            else (void)context->remove("area");
        }
        if (window->visible) { ASSERT_TRUE(ui_whide(window->item)); }
        ASSERT_TRUE(ui_wshow(window->item, 0));
    }
    // Key-up of a function key on the map, as the window hands it.
    bool key_up(u16 code)
    {
        ui_act_param_t param{};
        param.key.key = code;
        return map->handle(window->root, ui_act_key_up, &param);
    }
    u32 count_kind(u8 kind) const
    {
        u32 n = 0;
        for (void* at = level->markers.first(); at; at = level->markers.next(at))
            if (static_cast<level_marker_t*>(at)->group == kind) ++n;
        return n;
    }
    const level_marker_t* marker(u32 index) const
    {
        void* at = level->markers.first();
        for (u32 i = 0; at && i < index; ++i) at = level->markers.next(at);
        return static_cast<const level_marker_t*>(at);
    }
    // The icon view's top-left corner on the screen, y downward.
    void icon_corner(i32 view_id, f32* x, f32* y) const
    {
        const ui_view_t* icon = window->find_view(static_cast<u32>(view_id));
        ASSERT_NE(icon, nullptr);
        icon->position(x, y);
    }
    bool icon_shown(i32 view_id) const
    {
        const ui_view_t* icon = window->find_view(static_cast<u32>(view_id));
        return icon && icon->shown;
    }

    host_api_t table{};
    std::optional<screen_bridge_t> bridge;   // running while the test runs
    c_item_t* level_item = nullptr;
    c_item_t* avatar_item = nullptr;
    level_ctrl_t* level = nullptr;
    object_e* avatar = nullptr;
    ui_window_t* hud = nullptr;
    ui_window_t* window = nullptr;
    gmaphdl_t* map = nullptr;
};

// The area's "map_lim" when the game definitions list it; the wide window otherwise, also for a
// window the world cannot hold (an edge past 1e30 units or not a number), which is named.
TEST_F(gmap_window_t, the_area_window_comes_from_the_game_definitions_or_is_wide)
{
    struct case_t {
        const char* area;
        f32 lim[4];
        const char* named;   // the error that names the area's window, or null for none
    };
    const case_t cases[] = {
        {"valley", {0, 5120, 0, 5120}, nullptr},
        {"north_up", {0, 5120, 5120, 0}, nullptr},
        {"nowhere", {-100000, 100000, 100000, -100000}, nullptr},   // north (the smaller z) up
        {"bare", {-100000, 100000, 100000, -100000}, nullptr},
        {nullptr, {-100000, 100000, 100000, -100000}, nullptr},   // "az", not listed
        {"endless", {-100000, 100000, 100000, -100000},
         "[gmaphdl_t] /defs/game.def: map_lim of area endless (0 inf 0 5120) is no window of the world"},
        {"blank", {-100000, 100000, 100000, -100000},
         "[gmaphdl_t] /defs/game.def: map_lim of area blank (0 5120 nan 0) is no window of the world"},
        {"beyond", {-100000, 100000, 100000, -100000},
         "[gmaphdl_t] /defs/game.def: map_lim of area beyond (-2e+30 5120 0 5120) is no window of the world"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.area ? c.area : "(none)");
        map->map_lim[0] = 7.0f;   // left from the last showing
        const int errors = log_count_containing(msg_error, "is no window of the world");
        show_in(c.area);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(map->map_lim[i], c.lim[i]);
        EXPECT_EQ(log_count_containing(msg_error, "is no window of the world") - errors, c.named ? 1 : 0);
        if (c.named) { EXPECT_EQ(log_count(msg_error, c.named), 1); }
        EXPECT_EQ(map->panel[0], 212.0f);
        EXPECT_EQ(map->panel[1], 812.0f);
        EXPECT_EQ(map->panel[2], 568.0f);
        EXPECT_EQ(map->panel[3], panel_top);
    }
}

// The world window's corners land on the panel's corners, the icon centred on them, whichever
// way the window runs: z 5120 at the top edge (the larger z up) or z 0 (north up); a window
// without width places nothing.
TEST_F(gmap_window_t, icons_are_centred_on_their_point_of_the_panel)
{
    ASSERT_NE(level->add_marker(vec3(0, 0, 5120), "/materials/ui/icon/a.mat", 0, nullptr), nullptr);
    ASSERT_NE(level->add_marker(vec3(5120, 0, 0), "/materials/ui/icon/b.mat", 1, nullptr), nullptr);
    ASSERT_NE(level->add_marker(vec3(2560, 0, 1280), "/materials/ui/icon/c.mat", 1, nullptr), nullptr);
    struct case_t {
        const char* area;
        u32 marker;
        f32 x, y;
    };
    //   valley:   z 5120 .. 0 down the panel (68 to 568)    north_up: z 0 .. 5120 down it
    const case_t cases[] = {
        {"valley", 0, panel_left - 16.0f, panel_top - 16.0f},
        {"valley", 1, 812.0f - 16.0f, 568.0f - 16.0f},
        {"valley", 2, 512.0f - 16.0f, 443.0f - 16.0f},
        {"north_up", 0, panel_left - 16.0f, 568.0f - 16.0f},
        {"north_up", 1, 812.0f - 16.0f, panel_top - 16.0f},
        {"north_up", 2, 512.0f - 16.0f, 193.0f - 16.0f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.area) + " " + std::to_string(c.marker));
        show_in(c.area);
        const level_marker_t* m = marker(c.marker);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->view_id, 1000 + static_cast<i32>(c.marker));
        f32 x = 0.0f, y = 0.0f;
        icon_corner(m->view_id, &x, &y);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
        EXPECT_TRUE(icon_shown(m->view_id));
    }
    EXPECT_EQ(screen_value(window, 1000, "text"),
              "<img src=/materials/ui/ring.mat color=3072ffec width=32 height=32><ret>"
              "<img src=/materials/ui/icon/a.mat width=32 height=32>");
    EXPECT_EQ(screen_value(window, 1001, "text"), "<img src=/materials/ui/icon/b.mat width=32 height=32>");

    show_in("flat");   // no width: nothing placed, nothing shown
    EXPECT_FALSE(icon_shown(marker(0)->view_id));
}

// F7 sets a mark at the hunter's feet once; a second press within 500 units only says so on the
// HUD. F8 clears the marks and nothing else; the icon views stay for the next build.
TEST_F(gmap_window_t, f7_marks_once_per_spot_and_f8_clears_only_the_marks)
{
    ASSERT_NE(level->add_marker(vec3(100, 0, 100), "/materials/ui/icon/goal.mat", 0, nullptr), nullptr);
    avatar->position = vec3(1000, 20, 1000);
    show_in("valley");
    EXPECT_TRUE(key_up(gmap_key_mark));
    EXPECT_EQ(count_kind(1), 1u);
    EXPECT_EQ(marker(1)->view_id, 1001);
    EXPECT_TRUE(icon_shown(1001));
    EXPECT_NE(screen_value(hud, 60), "@@g_mp_mark2near@@");

    avatar->position = vec3(1000, 20, 1499);   // 499 units away
    EXPECT_TRUE(key_up(gmap_key_mark));
    EXPECT_EQ(count_kind(1), 1u);
    EXPECT_EQ(screen_value(hud, 60), "@@g_mp_mark2near@@");

    avatar->position = vec3(1000, 20, 1500);   // 500 units: far enough
    EXPECT_TRUE(key_up(gmap_key_mark));
    EXPECT_EQ(count_kind(1), 2u);

    EXPECT_TRUE(key_up(gmap_key_clear));
    EXPECT_EQ(count_kind(1), 0u);
    ASSERT_EQ(count_kind(0), 1u);
    EXPECT_EQ(marker(0)->view_id, 1000);
    EXPECT_TRUE(icon_shown(1000));
    EXPECT_FALSE(icon_shown(1001));
    EXPECT_FALSE(icon_shown(1002));

    EXPECT_FALSE(key_up(0x43));   // F9 is not the map's
}

// A moving marker follows its entity at every update, 20 a second, on the layer above the
// others; without an entity it stays at its stored place. The animals show only while the
// bridge allows it.
TEST_F(gmap_window_t, moving_icons_follow_their_entities_twenty_times_a_second)
{
    c_item_t* deer_item = entity_item_create("test.gmap.thing");
    ASSERT_NE(deer_item, nullptr);
    auto* deer = dynamic_cast<object_e*>(entity_of(deer_item));
    avatar->position = vec3(0, 0, 5120);
    deer->position = vec3(5120, 0, 0);
    ASSERT_NE(level->add_marker(vec3(0, 0, 0), "/materials/ui/icon/m_hunter.mat", 2, avatar_item), nullptr);
    ASSERT_NE(level->add_marker(vec3(0, 0, 0), "/materials/ui/icon/deer.mat", 3, deer_item), nullptr);
    ASSERT_NE(level->add_marker(vec3(2560, 0, 2560), "/materials/ui/icon/lost.mat", 2, nullptr), nullptr);
    host->ci_dec_refs(deer_item);   // the marker holds it
    show_in("valley");

    f32 x = 0.0f, y = 0.0f;
    icon_corner(1000, &x, &y);
    EXPECT_FLOAT_EQ(x, panel_left - 16.0f);
    EXPECT_FLOAT_EQ(y, panel_top - 16.0f);
    EXPECT_TRUE(icon_shown(1000));
    EXPECT_EQ(window->find_view(1000)->layer, 3);
    EXPECT_FALSE(icon_shown(1001));   // animals hidden
    icon_corner(1002, &x, &y);
    EXPECT_FLOAT_EQ(x, 512.0f - 16.0f);
    EXPECT_TRUE(icon_shown(1002));

    avatar->position = vec3(5120, 0, 0);
    bridge->bridge->flags |= bridge_flag_show_animals;
    frame_seconds = 0.04f;
    frames(1);   // 0.01 s left: no update yet
    icon_corner(1000, &x, &y);
    EXPECT_FLOAT_EQ(x, panel_left - 16.0f);
    EXPECT_FALSE(icon_shown(1001));
    frames(1);   // past 0.05 s: updated
    icon_corner(1000, &x, &y);
    EXPECT_FLOAT_EQ(x, 812.0f - 16.0f);
    EXPECT_FLOAT_EQ(y, 568.0f - 16.0f);
    EXPECT_TRUE(icon_shown(1001));

    // One second of frames of 1/60 s: 20 updates, each catching the hunter's newest place.
    frame_seconds = 1.0f / 60.0f;
    int moves = 0;
    f32 last_x = x;
    for (int frame = 0; frame < 60; ++frame) {
        avatar->position.x = static_cast<f32>(frame * 80);   // 9.4 reference units a frame
        frames(1);
        icon_corner(1000, &x, &y);
        if (x != last_x) ++moves;
        last_x = x;
    }
    EXPECT_EQ(moves, 20);

    ASSERT_TRUE(ui_whide(window->item));   // hidden: no updates
    avatar->position.x = 4000.0f;
    frames(10);
    icon_corner(1000, &x, &y);
    EXPECT_EQ(x, last_x);
    frame_seconds = 0.0f;
}

}  // namespace
