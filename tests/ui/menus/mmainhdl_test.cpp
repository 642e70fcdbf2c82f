// The main menu in a booted front-end world, on its shipped layout with two link views added:
// the return from a hunt to the mode's screen, the trophy room or its notice, the backdrop without
// a 3D scene, the test range's set-up, the links handed to the desktop, and the menu scene
// stopped and restarted through the camera starter.
#include "ui/menus/mmainhdl.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "module/module.h"
#include "platform/host/gfx_devices.h"
#include "testkit/entity_class.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"
#include "tools/ogg_writer.h"

namespace {

std::string mmain_source(const std::string& path)
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The handler of the screens' stand-ins: the toolkit's base, which does nothing of its own on
// show and hide.
const entity_reg_t mmain_screen_reg = tk_entity_reg<basehdl_t>("ui.test.mmain_screen");

// The screens the menu opens, each a bare handler: window name and layout.
struct mmain_screen_t {
    const char* name;
    const char* layout;
};
const mmain_screen_t mmain_screens[] = {
    {"challenges", "/ui/mchallenges.esc"}, {"free_hunt", "/ui/mfreehunt.esc"}, {"minigames", "/ui/mminigames.esc"},
    {"user_missions", "/ui/mmissions.esc"}, {"tournaments", "/ui/mtournaments.esc"}, {"options", "/ui/moptions.esc"},
    {"hunter", "/ui/mhunter.esc"},         {"help", "/ui/mhelp.esc"},           {"weapon", "/ui/mweapon.esc"},
    {"mapdb", "/ui/mmapdb.esc"},           {"credits", "/ui/mcredits.esc"},
};

// The test range's records: a rifle of the free hunt, the range's own rifle and its scope.
const char* const mmain_equipment =
    "\"30-06_bolt\" : rifle_base { name = \"30-06\" scope = \"iron\" }\n"
    "\"303_british_bolt\" : rifle_base { name = \".303\" }\n"
    "\"sp_scope\" : scope_base { name = \"Scope\" }\n"
    "\"rf_binocs\" : item_base { }\n";

class mmainhdl_t_world : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        ASSERT_TRUE(entity_register(&mmain_screen_reg));
        write_file("/scripts/helpers/game_support.esc", "entity \"ai.environment\" { name \"ai\" }\n");
        write_file("/ui/sload.esc", "entity \"ui.test.mmain_screen\" { }\n"
                                    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"100\" "
                                    "\"area\" : \"0 600 100 0\" } }\n");
        write_file("/ui/gflash.esc", "entity \"ui.test.mmain_screen\" { }\n");
        write_file("/ui/msgbox.esc", mmain_source("/ui/msgbox.esc"));
        const std::string layout = mmain_source("/ui/mmain.esc");
        ASSERT_NE(layout.find("ui.handler.menu.main"), std::string::npos);
        // Two link views: a web link and a program's path.
        write_file("/ui/mmain.esc", layout +
                                        "entity \"ui.comp.common.text\" { evalues { \"id\" : \"500\" "
                                        "\"area\" : \"800 1000 40 20\" \"value\" : \"https://x\" } }\n"
                                        "entity \"ui.comp.common.text\" { evalues { \"id\" : \"501\" "
                                        "\"area\" : \"800 1000 20 0\" \"value\" : \"/bin/sh\" } }\n");
        for (const mmain_screen_t& s : mmain_screens)
            write_file(s.layout, "entity \"ui.test.mmain_screen\" { }\n");
        write_file("/music/track1.ogg", ogg_of_silence(ogg_rate / 2));
        write_file("/defs/equipment_bases.def", "rifle_base { category = \"rifle\" }\nscope_base { }\nitem_base { }\n");
        write_file("/defs/equipment.def", std::string("@extdefs \"/defs/equipment_bases.def\"\n") + mmain_equipment);
        w = running();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->bridge, nullptr);
        // The front end's camera starter opens the menu and runs its loading.
        write_file("/scripts/front.esc", "entity \"actors.ui_starter\" { }\n");
        c_item_t* item = spawn_initialised("/scripts/front.esc");
        ASSERT_NE(item, nullptr);
        starter = dynamic_cast<ui_starter_t*>(static_cast<entity_base_t*>(item->data));
        ASSERT_NE(starter, nullptr);
        run_frames(ui_starter_loading_frames + 1);
        menu_item = w->bridge->find_window("menu", "main");
        ASSERT_NE(menu_item, nullptr);
        menu = dynamic_cast<mmainhdl_t*>(ui_window_of(menu_item)->get_handler());
        ASSERT_NE(menu, nullptr);
        recorder = std::make_unique<screen_recorder_t>(&table);
    }
    void TearDown() override
    {
        recorder.reset();
        game_client_test_t::TearDown();
        entity_unregister(&mmain_screen_reg);
    }

    ui_window_t* menu_window() const { return ui_window_of(menu_item); }
    // Shows the menu afresh, as a screen's Back does (a shown menu is hidden first).
    void show_menu()
    {
        ASSERT_TRUE(ui_whide(menu_item));
        ASSERT_TRUE(ui_wshow(menu_item, 0));
    }
    // The menu windows of that name the bridge lists.
    i32 listed(const char* name) const
    {
        i32 n = 0;
        for (const vptrlist_node_t* node = w->bridge->windows.first(); node; node = node->next) {
            const ui_window_t* window = ui_window_of(static_cast<c_item_t*>(node->data));
            n += window && std::string(window->group) == "menu" && std::string(window->name) == name;
        }
        return n;
    }
    // The shown window of the group "menu", "" for none.
    std::string shown_menu() const
    {
        for (const vptrlist_node_t* node = w->bridge->windows.first(); node; node = node->next) {
            const ui_window_t* window = ui_window_of(static_cast<c_item_t*>(node->data));
            if (window && window->visible && std::string(window->group) == "menu") return window->name;
        }
        return "";
    }

    game_world_proc* w = nullptr;
    ui_starter_t* starter = nullptr;
    c_item_t* menu_item = nullptr;      // the world's
    mmainhdl_t* menu = nullptr;
    std::unique_ptr<screen_recorder_t> recorder;
};

TEST(mmainhdl_t_rules, the_return_table_and_the_links_the_desktop_may_open)
{
    struct return_case_t { i32 game_type; u32 button; };
    for (const return_case_t& c : {return_case_t{1, 20}, {2, 10}, {3, 50}, {11, 50}, {4, 60}, {8, 40}, {7, 0}, {10, 0},
                                   {9, 0}, {5, 0}, {-1, 0}, {0, 0}}) {
        EXPECT_EQ(mmainhdl_t::return_button(c.game_type), c.button) << c.game_type;
    }
    struct link_case_t { const char* target; bool allowed; };
    for (const link_case_t& c : {link_case_t{"https://x", true}, {"http://example.org/a?b=c", true},
                                 {"HTTPS://X", true}, {"/bin/sh", false}, {"file:///etc/passwd", false},
                                 {"https://", false},
                                 {"javascript:alert(1)", false}, {"https://x y", false}, {"https://x\n", false},
                                 {" https://x", false}, {"", false}}) {
        EXPECT_EQ(mmainhdl_t::link_allowed(c.target), c.allowed) << c.target;
    }
    EXPECT_FALSE(mmainhdl_t::link_allowed(nullptr));
}

// Back from a hunt the mode's screen comes up once, by a muted press, and stays; the types
// without a screen leave the menu up. Every show takes the type away and marks the main menu.
TEST_F(mmainhdl_t_world, each_mode_played_reopens_its_screen_once_and_keeps_it)
{
    struct return_case_t { i32 game_type; const char* screen; };
    const return_case_t cases[] = {{1, "free_hunt"}, {2, "challenges"}, {3, "user_missions"}, {11, "user_missions"},
                                   {4, "tournaments"}, {8, "minigames"}, {10, "main"}, {7, "main"}};
    def_obj_t* context = game_get_context();
    ASSERT_NE(context, nullptr);
    for (const return_case_t& c : cases) {
        SCOPED_TRACE(c.game_type);
        ASSERT_TRUE(context->set_int("game_type_old", c.game_type));
        show_menu();
        EXPECT_EQ(menu->previous_game_type, c.game_type);
        EXPECT_EQ(context->get_int("game_type_old", 0), -1);
        EXPECT_EQ(context->get_int("game_type", 0), 9);
        run_frames(1);
        EXPECT_EQ(shown_menu(), c.screen);
        const ui_window_t* screen = ui_window_of(w->bridge->find_window("menu", c.screen));
        ASSERT_NE(screen, nullptr);
        const u32 stamp = screen->show_stamp;
        run_frames(3);
        EXPECT_EQ(shown_menu(), c.screen);
        EXPECT_EQ(screen->show_stamp, stamp);
        if (std::string(c.screen) != "main") { EXPECT_EQ(listed(c.screen), 1); }
    }
    EXPECT_TRUE(recorder->commands.empty());
    // The press was the menu's own: no click sound, and the UI's tag was made current at each show.
    EXPECT_FALSE(menu->mute);
    ASSERT_FALSE(recorder->sound_tags.empty());
    for (i32 tag : recorder->sound_tags) EXPECT_EQ(tag, 0);
}

// Credits sit above the scene on layer 2 and keep it running; every other screen stops it, and
// showing the menu again restarts it with the loading.
TEST_F(mmainhdl_t_world, screens_stop_the_scene_and_credits_keep_it_running)
{
    ASSERT_EQ(w->bridge->get(slot_ui_starter), starter->item);
    EXPECT_FALSE(game_world_frozen());
    EXPECT_TRUE(screen_activate(menu_window(), mmain_options_button));
    EXPECT_EQ(shown_menu(), "options");
    EXPECT_TRUE(game_world_frozen());
    show_menu();
    EXPECT_FALSE(game_world_frozen());
    EXPECT_EQ(starter->loading, 0);
    run_frames(ui_starter_loading_frames + 1);
    EXPECT_EQ(starter->loading, ui_starter_idle);

    EXPECT_TRUE(screen_activate(menu_window(), mmain_credits_button));
    EXPECT_EQ(shown_menu(), "credits");
    EXPECT_EQ(ui_window_of(w->bridge->find_window("menu", "credits"))->layer, 2);
    EXPECT_FALSE(game_world_frozen());
    show_menu();
    EXPECT_EQ(menu->keep_running, 0);
    EXPECT_EQ(starter->loading, ui_starter_idle);   // nothing stopped, nothing to restart
    EXPECT_FALSE(game_world_frozen());
    EXPECT_TRUE(screen_activate(menu_window(), mmain_help_button));
    EXPECT_TRUE(game_world_frozen());
}

TEST_F(mmainhdl_t_world, the_menu_shows_the_hunter_the_version_and_plays_its_music)
{
    EXPECT_EQ(screen_value(menu_window(), mmain_version_view), "@@g_mm_version@@1.0");
    EXPECT_EQ(screen_value(menu_window(), mmain_name_view), game_get_profile()->get_hunter()->get_value("name"));
    EXPECT_EQ(screen_value(menu_window(), mmain_medals_view), " ");   // no medals yet
    host_sound_info_t music{};
    ASSERT_TRUE(host_sound_info(menu->music, &music));
    EXPECT_EQ(music.flags, snd_music | snd_looped);
    EXPECT_TRUE(music.playing);
    // The backdrop is there only without the 3D scene.
    EXPECT_FALSE(screen_shown(menu_window(), mmain_nomap_view));
    exec("set g_ui_map 0");
    show_menu();
    EXPECT_TRUE(screen_shown(menu_window(), mmain_nomap_view));
    exec("set g_ui_map 1");
    show_menu();
    EXPECT_FALSE(screen_shown(menu_window(), mmain_nomap_view));
}

TEST_F(mmainhdl_t_world, the_trophy_room_starts_only_with_trophies_and_else_says_why)
{
    def_obj_t* trophies = game_get_profile()->get_object("trophies");
    ASSERT_NE(trophies, nullptr);
    ASSERT_EQ(trophies->count(), 0);
    EXPECT_TRUE(screen_activate(menu_window(), mmain_trophy_button));
    EXPECT_TRUE(screen_box_open("messagebox"));
    EXPECT_TRUE(recorder->commands.empty());
    EXPECT_FALSE(menu->mute);
    ASSERT_TRUE(screen_answer_box("messagebox", 3));
    EXPECT_EQ(game_messagebox_result(), box_single);

    ASSERT_NE(trophies->find("trophy", -1, true), nullptr);
    EXPECT_TRUE(screen_activate(menu_window(), mmain_trophy_button));
    EXPECT_FALSE(screen_box_open("messagebox"));
    EXPECT_EQ(recorder->commands, std::vector<std::string>{"start /scripts/helpers/trophy_room.def"});
}

TEST_F(mmainhdl_t_world, the_animal_database_and_quit_queue_their_commands)
{
    EXPECT_TRUE(screen_activate(menu_window(), mmain_animaldb_button));
    EXPECT_EQ(game_get_context()->get_int("game_type", 0), 10);
    EXPECT_TRUE(screen_activate(menu_window(), mmain_quit_button));
    EXPECT_EQ(recorder->commands, (std::vector<std::string>{"start /scripts/animal_db/whitetail.def", "quit"}));
}

// The range takes the free hunt's weapon with the scope after '|', or its own rifle, and always
// its scope; the set-up of the last hunt and the gear chosen before are gone.
TEST_F(mmainhdl_t_world, the_test_range_takes_the_free_hunts_weapon_or_its_own)
{
    struct gear_t { const char* name; const char* scope; };
    struct range_case_t { const char* weapon; std::vector<gear_t> gear; };
    const range_case_t cases[] = {
        {"30-06_bolt|sp_scope", {{"30-06_bolt", "sp_scope"}, {"sp_scope", nullptr}}},
        {"30-06_bolt", {{"30-06_bolt", "iron"}, {"sp_scope", nullptr}}},
        {"", {{"303_british_bolt", nullptr}, {"sp_scope", nullptr}}},
        {"no_such_rifle|sp_scope", {{"sp_scope", nullptr}}},
    };
    pprofile_t* profile = game_get_profile();
    def_obj_t* context = game_get_context();
    for (const range_case_t& c : cases) {
        SCOPED_TRACE(c.weapon);
        recorder->commands.clear();
        ASSERT_TRUE(profile->get_object("free_hunt")->set_value("weapon", c.weapon, 0));
        ASSERT_NE(game_get_dpool()->find("general", -1, true), nullptr);
        ASSERT_NE(profile->gear.find("rf_binocs", -1, true), nullptr);
        ASSERT_TRUE(context->set_bool("preset", false));
        EXPECT_TRUE(screen_activate(menu_window(), mmain_test_range_button));
        EXPECT_EQ(game_get_dpool()->count(), 0);
        ASSERT_EQ(profile->gear.count(), static_cast<i32>(c.gear.size()));
        for (size_t i = 0; i < c.gear.size(); ++i) {
            const def_obj_t* clone = profile->gear.get(static_cast<i32>(i));
            EXPECT_STREQ(clone->get_name(), c.gear[i].name);
            const char* scope = clone->get_value("scope");
            EXPECT_STREQ(scope ? scope : "(none)", c.gear[i].scope ? c.gear[i].scope : "(none)");
            EXPECT_STRNE(clone->get_dvalue("name", ""), "");   // the record's keys came along
        }
        EXPECT_EQ(context->get_int("game_type", 0), 7);
        EXPECT_TRUE(context->get_bool("preset", false));
        EXPECT_EQ(recorder->commands, std::vector<std::string>{"map tr"});
    }
    // The stored profile is untouched: the range's gear is the next hunt's only.
    EXPECT_EQ(profile->data.find("30-06_bolt", -1), nullptr);
}

TEST_F(mmainhdl_t_world, without_the_equipment_file_the_range_still_starts_bare)
{
    ASSERT_EQ(std::remove((data_dir + "/defs/equipment.def").c_str()), 0);
    EXPECT_TRUE(screen_activate(menu_window(), mmain_test_range_button));
    EXPECT_EQ(game_get_profile()->gear.count(), 0);
    EXPECT_EQ(game_get_context()->get_int("game_type", 0), 7);
    EXPECT_EQ(recorder->commands, std::vector<std::string>{"map tr"});
}

// A web link goes to the desktop after the game's window gives it back; any other text of a link
// view is refused with a message and reaches nothing.
TEST_F(mmainhdl_t_world, a_web_link_is_handed_on_and_anything_else_refused)
{
    host_gfx_clear_calls();
    EXPECT_FALSE(screen_activate(menu_window(), 500));
    const i32 deactivate = host_gfx_find_call("oswindow_deactivate(", 0);
    const i32 open = host_gfx_find_call("oswindow_open_link(", 0);
    ASSERT_GE(deactivate, 0);
    ASSERT_GT(open, deactivate);
    EXPECT_NE(std::string(host_gfx_call(open)).find(", https://x)"), std::string::npos) << host_gfx_call(open);

    host_gfx_clear_calls();
    EXPECT_FALSE(screen_activate(menu_window(), 501));
    EXPECT_EQ(host_gfx_find_call("oswindow_open_link(", 0), -1);
    EXPECT_EQ(host_gfx_find_call("oswindow_deactivate(", 0), -1);
    EXPECT_EQ(log_count(msg_error, "[mmainhdl_t] link refused, not a web link: /bin/sh"), 1);
    EXPECT_TRUE(recorder->commands.empty());
}

}  // namespace
