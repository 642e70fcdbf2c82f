// The play-time dialogs and sight overlays on the layouts the build ships, in the demo valley
// ("map demo_hunt"): each layout loads without a refused value, the sights carry what their
// layouts set, and the keyboard closes the dialogs it should close, giving the world's freeze
// back.
#include <string>

#include "module/module.h"
#include "platform/host/input.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"

namespace {

class play_dialogs_shipped_data_t : public game_client_test_t {
protected:
    // A key pressed and released on the keyboard, a frame each.
    void tap(i32 code)
    {
        ASSERT_TRUE(host_input_press(code, 1.0f));
        run_frames(1);
        ASSERT_TRUE(host_input_press(code, 0.0f));
        run_frames(1);
    }
};

TEST_F(play_dialogs_shipped_data_t, the_shipped_layouts_load_and_the_keys_close_their_dialogs)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    game_bridge_t* bridge = w->bridge;

    c_item_t* scope = bridge->insert_window("game", "scope", 2, "/ui/weapons/scope.esc");
    ASSERT_NE(gscopehdl_of(scope), nullptr);
    EXPECT_TRUE(gscopehdl_of(scope)->has_range);
    c_item_t* bow = bridge->insert_window("game", "bow_irons", 2, "/ui/weapons/bow_irons.esc");
    ASSERT_NE(gironshdl_of(bow), nullptr);
    EXPECT_TRUE(gironshdl_of(bow)->bow_irons);
    c_item_t* irons = bridge->insert_window("game", "irons", 2, "/ui/weapons/irons.esc");
    ASSERT_NE(gironshdl_of(irons), nullptr);
    EXPECT_FALSE(gironshdl_of(irons)->bow_irons);
    for (c_item_t* sight : {scope, bow, irons}) EXPECT_TRUE(bridge->remove_window(sight));
    run_frames(1);

    // Escape closes each score layout through its back button; the pause key closes the pause
    // dialog. The mini score has only its way out and stays.
    struct dialog_case_t {
        const char* name;
        const char* layout;
        i32 key;
        bool closes;
    };
    const i32 frozen = w->freeze_count;
    for (const dialog_case_t& c : {dialog_case_t{"score", "/ui/gscore.esc", 1, true},
                                   dialog_case_t{"free_score", "/ui/gfreescore.esc", 1, true},
                                   dialog_case_t{"tour_score", "/ui/gtourscore.esc", 1, true},
                                   dialog_case_t{"mini_score", "/ui/gminiscore.esc", 1, false},
                                   dialog_case_t{"pause", "/ui/gpause.esc", 0x45, true}}) {
        SCOPED_TRACE(c.name);
        c_item_t* dialog = bridge->insert_window("game_dlg", c.name, 1, c.layout);
        ASSERT_NE(dialog, nullptr);
        if (gscorehdl_t* score = gscorehdl_of(dialog)) score->set_back_enabled(true);
        (void)ui_wshow(dialog, ui_show_modal);
        run_frames(1);
        EXPECT_EQ(w->freeze_count, frozen + 1);
        tap(c.key);
        EXPECT_EQ(ui_window_of(dialog)->visible, !c.closes);
        EXPECT_EQ(w->freeze_count, frozen + (c.closes ? 0 : 1));
        (void)ui_whide(dialog);
        EXPECT_EQ(w->freeze_count, frozen);
    }
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
