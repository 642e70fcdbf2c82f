// The play-time dialogs on windows of their own over a bridge whose world process is the test's:
// the score window's keys, buttons, summary and filling, the mini score's way out, the pause
// key, and the freeze, sound tag and pointer that each dialog holds exactly while it shows.
#include "ui/ingame/gscorehdl.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/client_services.h"
#include "module/game_module_data.h"
#include "module/module.h"
#include "module/pprofile.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/entity_proc.h"
#include "tolv/ui_frame.h"
#include "ui/ingame/ghudhdl.h"
#include "ui/ingame/gminiscorehdl.h"
#include "ui/ingame/gpausehdl.h"
#include "ui/ingame/score_sheet.h"

namespace {

// The client's freeze as a nesting count; the rest of the client is not asked for.
class dialog_client_t : public client_services_t {
public:
    i32 freezes = 0;   // freeze calls minus thaw calls

    bool world_frozen() const override { return freezes > 0; }
    void* render_context() const override { return nullptr; }
    i32 current_render_path() const override { return 0; }
    void freeze_world(bool freeze) override { freezes += freeze ? 1 : -1; }
    void draw_ui_frame() override {}
    bool setup_messagebox(c_item_t*, const char*, const char*, i32, u8) override { return false; }
    bool setup_inputbox(c_item_t*, const char*, const char*, u8, u32) override { return false; }
    bool hide_crosshair(c_item_t*) override { return false; }
    void set_video_mode(const char*, const char*, const char*, bool) override {}
    void restore_video_mode() override {}
    bool store_hw_caps() override { return false; }
};

// The level's score sheet: counts what the dialogs ask and marks the views it would fill.
class dialog_level_t : public entity_t, public score_sheet_t {
public:
    i32 finals = 0;
    i32 minigames = 0;
    i32 summaries = 0;

    void fill_final_score(ui_window_t*) override { ++finals; }
    void fill_minigame_score(ui_window_t*) override { ++minigames; }
    void show_mission_summary(c_item_t*) override { ++summaries; }
};

const entity_reg_t dialog_regs[] = {tk_entity_reg<gscorehdl_t>("ui.handler.ingame.score"),
                                    tk_entity_reg<gminiscorehdl_t>("ui.handler.ingame.mini_score"),
                                    tk_entity_reg<gpausehdl_t>("ui.handler.ingame.pause"),
                                    tk_entity_reg<ghudhdl_t>("ui.handler.ingame.hud"),
                                    tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
                                    tk_entity_reg<ui_button_t>("ui.test.button"),
                                    tk_entity_reg<ui_view_t>("ui.test.view")};

constexpr u16 key_escape = 1;
constexpr u16 key_f5 = 0x3F;

class gscorehdl_t_dialogs : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_table(&table);
        write_file("/saves/keep", "");
        ASSERT_GE(game_module_data_init(), 1u);
        for (const entity_reg_t& r : dialog_regs) ASSERT_TRUE(entity_register(&r));
        ASSERT_TRUE(game_register_client(&client));
        world = new entity_proc_t(0);
        world->lock();
        bridge = game_bridge_t::create(world);
        ASSERT_NE(bridge, nullptr);
        bridge->mode = 2;
        level_item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&level));
        ASSERT_NE(level_item, nullptr);
        ASSERT_TRUE(bridge->register_slot(slot_level_ctrl, level_item));
        write_file("/ui/dialog_pointer.esc", "entity \"ui.test.view\" { }\n");
        ASSERT_NE(ui_pinsert(0, "/ui/dialog_pointer.esc"), nullptr);
        hud_window = open_window("entity \"ui.handler.ingame.hud\" { }\n", "game", "hud", 4);
        ASSERT_NE(hud_window, nullptr);
        ASSERT_TRUE(bridge->register_slot(slot_hud, hud_window->handler));
        recorder = new screen_recorder_t(&table);
    }
    void TearDown() override
    {
        delete recorder;
        ui_wremove_all();
        (void)ui_premove(0);
        game_bridge_t::destroy(bridge);
        world->unlock();   // the last lock: the process goes
        host->ci_dec_refs(level_item);
        game_unregister_client(&client);
        for (const entity_reg_t& r : dialog_regs) entity_unregister(&r);
        while (game_module_data_release() > 0) {}
        game_module_data_unload();
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

    // A dialog window of group "game_dlg", inserted hidden as the HUD inserts it; its window.
    ui_window_t* dialog(const char* handler, const char* name, const std::string& views)
    {
        const std::string path = std::string("/ui/") + name + ".esc";
        write_file(path, std::string("entity \"") + handler + "\" { }\n" + views);
        return ui_window_of(ui_winsert("game_dlg", name, 1, path.c_str(), false));
    }
    ui_window_t* score_window()
    {
        std::string views = "entity \"ui.comp.common.list\" { evalues { \"id\" : \"10\" } }\n";
        for (u32 id : {30u, 40u}) views += "entity \"ui.test.button\" { evalues { \"id\" : \"" + std::to_string(id) + "\" } }\n";
        for (u32 id : {100u, 110u, 200u, 210u, 300u, 310u})
            views += "entity \"ui.test.view\" { evalues { \"id\" : \"" + std::to_string(id) + "\" } }\n";
        return dialog("ui.handler.ingame.score", "score", views);
    }
    static bool key_up(ui_window_t* w, u16 code)
    {
        ui_act_param_t param{};
        param.key.key = code;
        return w->get_handler()->handle(w->root, ui_act_key_up, &param);
    }
    i32 world_tag() const { return host->snd_get_tag(reinterpret_cast<intptr_t>(world)); }
    void set_game_type(i32 type) const { ASSERT_TRUE(game_get_context()->set_int("game_type", type)); }

    host_api_t table;
    dialog_client_t client;
    entity_proc_t* world = nullptr;   // the world process the bridge names; the test holds a lock
    game_bridge_t* bridge = nullptr;
    dialog_level_t level;
    c_item_t* level_item = nullptr;
    ui_window_t* hud_window = nullptr;
    screen_recorder_t* recorder = nullptr;
};

// Each dialog, shown twice and hidden twice: one freeze and the UI's sound tag while it shows,
// the world's tag after; the score windows show the pointer, the pause dialog leaves it.
TEST_F(gscorehdl_t_dialogs, each_dialog_freezes_play_exactly_while_it_shows)
{
    struct dialog_case_t {
        const char* handler;
        const char* name;
        bool pointer;
    };
    for (const dialog_case_t& c : {dialog_case_t{"ui.handler.ingame.score", "score", true},
                                   dialog_case_t{"ui.handler.ingame.mini_score", "mini_score", true},
                                   dialog_case_t{"ui.handler.ingame.pause", "pause", false}}) {
        SCOPED_TRACE(c.name);
        ui_window_t* w = dialog(c.handler, c.name, "");
        ASSERT_NE(w, nullptr);
        recorder->sound_tags.clear();
        (void)ui_pshow(-1);
        (void)ui_wshow(w->get_handler()->window_item, ui_show_modal);
        (void)ui_wshow(w->get_handler()->window_item, ui_show_modal);
        EXPECT_EQ(client.freezes, 1);
        EXPECT_EQ(recorder->sound_tags, std::vector<i32>{play_ui_sound_tag});
        EXPECT_EQ(ui_pindex(), c.pointer ? 0 : -1);
        (void)ui_whide(w->get_handler()->window_item);
        (void)ui_whide(w->get_handler()->window_item);
        EXPECT_EQ(client.freezes, 0);
        EXPECT_EQ(recorder->sound_tags, (std::vector<i32>{play_ui_sound_tag, world_tag()}));
        EXPECT_EQ(ui_pindex(), -1);
    }
    EXPECT_NE(world_tag(), play_ui_sound_tag);
}

// On show the goal views are reset, the list emptied and the level fills the window; the
// mission's summary is shown unless the hunt was a free hunt.
TEST_F(gscorehdl_t_dialogs, the_score_window_is_filled_by_the_level_and_a_free_hunt_has_no_summary)
{
    ui_window_t* w = score_window();
    ASSERT_NE(w, nullptr);
    auto* list = dynamic_cast<ui_list_t*>(w->find_view(gscore_list_view));
    ASSERT_NE(list, nullptr);
    for (const auto& [type, summaries] : {std::pair{1, 0}, std::pair{3, 1}, std::pair{4, 1}}) {
        SCOPED_TRACE(type);
        set_game_type(type);
        ui_list_item_t row{};
        ASSERT_GE(list->insert_item(&row, 0), 0);
        level.summaries = 0;
        level.finals = 0;
        (void)ui_wshow(w->get_handler()->window_item, ui_show_modal);
        EXPECT_EQ(level.finals, 1);
        EXPECT_EQ(level.summaries, summaries);
        EXPECT_EQ(list->item_count(), 0u);
        for (u32 id : gscore_hidden_views) EXPECT_FALSE(screen_shown(w, id)) << id;
        for (u32 id : gscore_inactive_views) EXPECT_FALSE(screen_active(w, id)) << id;
        (void)ui_whide(w->get_handler()->window_item);
    }
}

// Escape and F5 press the back button, whose press has the HUD hide the window; while the
// level keeps the player out of the hunt they do nothing. Other keys pass by.
TEST_F(gscorehdl_t_dialogs, escape_and_f5_press_the_back_button)
{
    ui_window_t* w = score_window();
    ASSERT_NE(w, nullptr);
    auto* score = dynamic_cast<gscorehdl_t*>(w->get_handler());
    struct key_case_t {
        u16 key;
        bool back_enabled;
        bool handled;
        bool closes;
    };
    for (const key_case_t& c : {key_case_t{key_escape, true, true, true}, key_case_t{key_f5, true, true, true},
                                key_case_t{key_escape, false, true, false}, key_case_t{key_f5, false, true, false},
                                key_case_t{0x45, true, false, false}}) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << (c.back_enabled ? " back" : " no back"));
        (void)ui_wshow(score->window_item, ui_show_modal);
        score->set_back_enabled(c.back_enabled);
        EXPECT_EQ(key_up(w, c.key), c.handled);
        EXPECT_EQ(w->visible, !c.closes);
        EXPECT_EQ(client.freezes, c.closes ? 0 : 1);
        (void)ui_whide(score->window_item);
    }
    // The back button itself, as the player clicks it.
    (void)ui_wshow(score->window_item, ui_show_modal);
    EXPECT_TRUE(screen_activate(w, gscore_back_view));
    EXPECT_FALSE(w->visible);
    EXPECT_EQ(client.freezes, 0);
}

// Continue goes to the trophy room only when this hunt added a trophy, else out of the world;
// the mini score's button always leaves.
TEST_F(gscorehdl_t_dialogs, continue_goes_to_the_trophy_room_only_with_new_trophies)
{
    ui_window_t* w = score_window();
    ASSERT_NE(w, nullptr);
    def_obj_t* trophies = game_get_profile()->get_object("temp_trophies");
    ASSERT_NE(trophies, nullptr);
    trophies->clear();
    (void)ui_wshow(w->get_handler()->window_item, ui_show_modal);
    EXPECT_TRUE(screen_activate(w, gscore_continue_view));
    ASSERT_NE(trophies->find("trophy", -1, true), nullptr);
    EXPECT_TRUE(screen_activate(w, gscore_continue_view));

    ui_window_t* mini = dialog("ui.handler.ingame.mini_score", "mini_score",
                               "entity \"ui.test.button\" { evalues { \"id\" : \"30\" } }\n");
    ASSERT_NE(mini, nullptr);
    (void)ui_wshow(mini->get_handler()->window_item, ui_show_modal);
    EXPECT_EQ(level.minigames, 1);
    EXPECT_TRUE(screen_activate(mini, gminiscore_leave_view));
    EXPECT_EQ(recorder->commands,
              (std::vector<std::string>{"exit", "start /scripts/helpers/trophy_room.def", "exit"}));
}

// The pause key's release closes the pause dialog it opened; other keys leave it open.
TEST_F(gscorehdl_t_dialogs, the_pause_key_closes_the_pause_dialog)
{
    ui_window_t* w = dialog("ui.handler.ingame.pause", "pause", "");
    ASSERT_NE(w, nullptr);
    (void)ui_wshow(w->get_handler()->window_item, ui_show_modal);
    EXPECT_FALSE(key_up(w, key_escape));
    EXPECT_TRUE(w->visible);
    EXPECT_TRUE(key_up(w, gpause_key));
    EXPECT_FALSE(w->visible);
    EXPECT_EQ(client.freezes, 0);
}

}  // namespace
