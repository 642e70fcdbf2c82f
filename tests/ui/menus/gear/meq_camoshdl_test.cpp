// The camouflage screen: stepping the patterns and hats of the current hunter with wrapping at
// both ends, a model without hats, the refresh and its faults, the way back by return code and
// Escape, and the profile saved whenever the screen (or a screen sharing its hiding) is hidden.
#include "ui/menus/gear/meq_camoshdl.h"

#include <cstdlib>
#include <set>
#include <string>

#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/data/shipped_data.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/esc_block.h"
#include "tolv/material.h"

namespace {

// Each screen test sets the model, hat and pattern of the current profile's hunter, opens the
// window from the small layout and player file below, presses buttons by view number, then reads
// back the hunter's keys and the texts shown. The profile and the static return code outlive a
// window, so the fixture brings them up and clears them around each test. The shipped-data test
// opens no window: it parses the real layout, definitions and materials and checks that they agree
// with one another.
const entity_reg_t camos_regs[] = {tk_entity_reg<meq_camoshdl_t>("ui.handler.menu.eq_camos"),
                                   tk_entity_reg<basehdl_t>("ui.handler.test.camos_caller"),
                                   tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
                                   tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
                                   tk_entity_reg<ui_text_t>("ui.comp.text")};

// The screen's views but the preview, which needs a model of its own.
const char* const camos_layout =
    "entity \"ui.handler.menu.eq_camos\" { }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 100 0\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"20\" \"area\" : \"100 200 100 0\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"30\" \"area\" : \"200 300 100 0\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"41\" \"area\" : \"300 400 100 0\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"51\" \"area\" : \"400 500 100 0\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"40\" \"area\" : \"0 500 200 100\" } }\n"
    "entity \"ui.comp.text\" { evalues { \"id\" : \"225\" \"area\" : \"500 600 200 100\" } }\n";

// A window with a plain handler and no views. The tests open it under the name of the screen to go
// back to, since the way back finds its window by name.
const char* const caller_layout = "entity \"ui.handler.test.camos_caller\" { }\n";

// Model 0 has three hats, model 1 none; three patterns.
const char* const camos_player_def =
    "hunters {\n"
    "  models {\n"
    "    model00 { model = \"/models/hunter.pba\" hat_parts = \"1, 2,3\" }\n"
    "    model01 { model = \"/models/hunter.pba\" }\n"
    "  }\n"
    "  camo_types {\n"
    "    camo00 { look = 0 desc = \"green\" icon = \"<img src=/g.mat>\" }\n"
    "    camo01 { look = 1 desc = \"orange\" icon = \"<img src=/o.mat>\" }\n"
    "    camo02 { look = 0 desc = \"snow\" icon = \"<img src=/s.mat>\" }\n"
    "  }\n"
    "}\n";

class meq_camos_screen_t : public ui_fixture_t {
protected:
    // The host is bound before the module's data is loaded, and the classes are registered before
    // a test makes a window, because a layout names its entities by these class names.
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        write_file("/saves/keep", "");
        ASSERT_GE(game_module_data_init(), 1u);
        for (const entity_reg_t& r : camos_regs) ASSERT_TRUE(entity_register(&r));
        meq_camoshdl_t::return_code = 0;
    }
    void TearDown() override
    {
        // Windows go before their classes are unregistered and before the module's data is
        // unloaded, as the handlers belong to those classes and work on the profile.
        ui_wremove_all();
        for (const entity_reg_t& r : camos_regs) entity_unregister(&r);
        // The code is static, so a value left by one test would otherwise steer the back button in
        // the next.
        meq_camoshdl_t::return_code = 0;
        (void)game_module_data_release();
        game_module_data_unload();
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

    // The hunter of the current profile with the model, hat and pattern given.
    static def_obj_t* set_hunter(i32 model, i32 hat, i32 camo)
    {
        // This is the profile's own record, so the screen sees the change at its next step or
        // refresh. Nothing is redrawn here: the views keep their old texts until then.
        def_obj_t* hunter = game_get_profile()->get_hunter();
        EXPECT_TRUE(hunter->set_int("model", model));
        EXPECT_TRUE(hunter->set_int("hat", hat));
        EXPECT_TRUE(hunter->set_int("camo", camo));
        return hunter;
    }
    // The default of -99 lies outside the values the tests expect, so a missing key cannot pass
    // for pattern or hat 0.
    static i32 hunter_int(const char* key) { return game_get_profile()->get_hunter()->get_int(key, -99); }

    // The screen, made and shown with the player file given.
    ui_window_t* open_camos(const char* player_def = camos_player_def)
    {
        // The file has to be in place before the window opens, because the screen takes its
        // patterns and hat counts from it.
        write_file("/defs/player.def", player_def);
        ui_window_t* w = open_window(camos_layout, "menu", "eq_camos");
        EXPECT_NE(w, nullptr);
        return w;
    }
    static meq_camoshdl_t* handler_of(ui_window_t* w) { return dynamic_cast<meq_camoshdl_t*>(w->get_handler()); }
};

TEST_F(meq_camos_screen_t, camouflage_steps_and_wraps_both_ways)
{
    struct step_case_t { i32 from; u32 button; i32 to; const char* desc; };
    // Neighbouring cases end on different descriptions, so a press that stepped the hunter but
    // left the text alone would fail. Index 7 lies past the three patterns: next gives 0, the
    // first, and previous gives 2, the last, not 8 or 6.
    const step_case_t cases[] = {
        {0, meq_camos_next_view, 1, "orange"}, {2, meq_camos_next_view, 0, "green"},
        {0, meq_camos_prev_view, 2, "snow"},   {2, meq_camos_prev_view, 1, "orange"},
        {7, meq_camos_next_view, 0, "green"},  {7, meq_camos_prev_view, 2, "snow"},
    };
    set_hunter(0, 0, 0);
    ui_window_t* w = open_camos();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(screen_value(w, meq_camos_desc_view), "green");
    EXPECT_EQ(handler_of(w)->camo_count, 3);
    for (const step_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.button);
        // Setting the pattern anew makes each case start from its own index and not from where the
        // one before ended.
        set_hunter(0, 0, c.from);
        EXPECT_TRUE(screen_activate(w, c.button));
        EXPECT_EQ(hunter_int("camo"), c.to);
        EXPECT_EQ(screen_value(w, meq_camos_desc_view), c.desc);
    }
    // The last case steps back from 7 to 2, so the picture must be that of camo02.
    EXPECT_EQ(screen_value(w, meq_camos_icon_view, "text"), "<img src=/s.mat>");
}

TEST_F(meq_camos_screen_t, hats_wrap_and_a_model_without_hat_parts_keeps_its_hat)
{
    set_hunter(0, 2, 0);
    ui_window_t* w = open_camos();
    ASSERT_NE(w, nullptr);
    // The list "1, 2,3" is spaced unevenly on purpose of the count: the blank must not change the
    // three hats found. The presses then run 2 to 0, back to 2, and on to 1.
    EXPECT_EQ(handler_of(w)->hat_count, 3);
    EXPECT_TRUE(screen_activate(w, meq_camos_next_hat_view));
    EXPECT_EQ(hunter_int("hat"), 0);
    EXPECT_TRUE(screen_activate(w, meq_camos_prev_hat_view));
    EXPECT_EQ(hunter_int("hat"), 2);
    EXPECT_TRUE(screen_activate(w, meq_camos_prev_hat_view));
    EXPECT_EQ(hunter_int("hat"), 1);

    // The hunter changes to the model without hats; the next showing counts again.
    set_hunter(1, 1, 0);
    // The hat count is kept in the handler, so changing the model alone leaves it at 3. Hiding and
    // showing the same window brings it to the new model's 0.
    ASSERT_TRUE(ui_whide(w->item));
    ASSERT_TRUE(ui_wshow(w->item, 0));
    EXPECT_EQ(handler_of(w)->hat_count, 0);
    // Hat 1 is used because a step that wrapped on an empty list could land on 0; staying at 1
    // shows that the press leaves the key alone.
    for (u32 button : {meq_camos_next_hat_view, meq_camos_prev_hat_view}) {
        EXPECT_TRUE(screen_activate(w, button));
        EXPECT_EQ(hunter_int("hat"), 1);
    }
    EXPECT_EQ(hunter_int("camo"), 0);
}

TEST_F(meq_camos_screen_t, a_missing_model_record_leaves_no_hats_to_step)
{
    // The player file has only models 0 and 1, so model 5 has no record at all, unlike model 1,
    // whose record merely lacks the hat list.
    set_hunter(5, 0, 0);
    ui_window_t* w = open_camos();
    ASSERT_NE(w, nullptr);
    EXPECT_GE(log_count_containing(msg_error, "cannot find hat defs"), 1);
    EXPECT_EQ(handler_of(w)->hat_count, 0);
    EXPECT_TRUE(screen_activate(w, meq_camos_next_hat_view));
    EXPECT_EQ(hunter_int("hat"), 0);
}

TEST_F(meq_camos_screen_t, refresh_faults_keep_the_views_as_they_were)
{
    // Starting on pattern 1 tells a kept text from a fallback to the first pattern, which would
    // read "green".
    set_hunter(0, 0, 1);
    ui_window_t* w = open_camos();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(screen_value(w, meq_camos_desc_view), "orange");

    set_hunter(0, 0, 9);
    // Called directly because writing the key does not redraw the screen. One refresh must report
    // the unknown pattern once and leave "orange" standing.
    handler_of(w)->refresh();
    EXPECT_EQ(log_count_containing(msg_error, "cannot find camo 9"), 1);
    EXPECT_EQ(screen_value(w, meq_camos_desc_view), "orange");

    // Stepping on from a pattern the list lacks wraps to the first one.
    EXPECT_TRUE(screen_activate(w, meq_camos_next_view));
    EXPECT_EQ(hunter_int("camo"), 0);
    EXPECT_EQ(screen_value(w, meq_camos_desc_view), "green");
}

TEST_F(meq_camos_screen_t, a_file_without_patterns_is_reported_and_steps_stay_at_zero)
{
    set_hunter(0, 0, 0);
    ui_window_t* bare = open_camos("hunters { models { model00 { hat_parts = \"1\" } } }\n");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "cannot find camo types"), 1);
    // The count is 1 here, not 0, so a step from pattern 0 wraps straight back to 0 and the hunter
    // never gets an index without a pattern.
    EXPECT_EQ(handler_of(bare)->camo_count, 1);
    EXPECT_TRUE(screen_activate(bare, meq_camos_next_view));
    EXPECT_EQ(hunter_int("camo"), 0);
}

TEST_F(meq_camos_screen_t, back_returns_to_the_caller_and_the_profile_is_saved_on_hide)
{
    ASSERT_TRUE(game_get_profile()->set_file_name("ann", true));
    set_hunter(0, 0, 0);
    // The name must match the return code used further down: code 1 leads to "free_hunt".
    ui_window_t* caller = open_window(caller_layout, "menu", "free_hunt");
    ASSERT_NE(caller, nullptr);
    // The caller is hidden first, so finding it visible at the end proves that the back button
    // showed it.
    ASSERT_TRUE(ui_whide(caller->item));
    ui_window_t* w = open_camos();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(screen_activate(w, meq_camos_next_view));
    EXPECT_TRUE(screen_activate(w, meq_camos_next_hat_view));
    // Steps change the profile in memory only; the file appears when the screen hides.
    EXPECT_FALSE(file_exists("/saves/ann.def"));

    // A code without a screen of its own (the HUD's) keeps the screen open and unsaved.
    meq_camoshdl_t::return_code = 7;
    // The press still counts as handled, although the code leads to no window and the screen
    // stays.
    EXPECT_TRUE(screen_activate(w, meq_camos_back_view));
    EXPECT_TRUE(w->visible);
    EXPECT_FALSE(file_exists("/saves/ann.def"));

    meq_camoshdl_t::return_code = 1;
    EXPECT_TRUE(screen_activate(w, meq_camos_back_view));
    EXPECT_FALSE(w->visible);
    EXPECT_TRUE(caller->visible);
    ASSERT_TRUE(file_exists("/saves/ann.def"));

    // A second profile reads the file from disk, so the check cannot be met by the values still in
    // memory. One press each took pattern and hat from 0 to 1, and the default of -1 would betray
    // a key that was not written.
    pprofile_t stored;
    ASSERT_TRUE(stored.set_file_name("ann", true));
    ASSERT_TRUE(stored.load());
    EXPECT_EQ(stored.get_hunter()->get_int("camo", -1), 1);
    EXPECT_EQ(stored.get_hunter()->get_int("hat", -1), 1);
}

TEST_F(meq_camos_screen_t, escape_on_the_window_presses_back)
{
    set_hunter(0, 0, 0);
    ui_window_t* caller = open_window(caller_layout, "menu", "user_missions");
    ASSERT_NE(caller, nullptr);
    ASSERT_TRUE(ui_whide(caller->item));
    ui_window_t* w = open_camos();
    ASSERT_NE(w, nullptr);
    meq_camoshdl_t::return_code = 3;
    ui_act_param_t param{};
    param.key.key = ui_key_c;
    // Other keys are returned as not handled and leave the window open; only then is Escape tried,
    // so its effect cannot come from the earlier key.
    EXPECT_FALSE(w->get_handler()->handle(w->root, ui_act_key_up, &param));
    EXPECT_TRUE(w->visible);
    param.key.key = ui_key_escape;
    EXPECT_TRUE(w->get_handler()->handle(w->root, ui_act_key_up, &param));
    EXPECT_FALSE(w->visible);
    EXPECT_TRUE(caller->visible);
}

// The free hunt and mini games screens hide as this one does: their own window goes and the
// profile is saved.
TEST_F(meq_camos_screen_t, the_shared_hiding_saves_the_profile_for_any_screen)
{
    ASSERT_TRUE(game_get_profile()->set_file_name("bea", true));
    set_hunter(0, 0, 2);
    ui_window_t* other = open_window(caller_layout, "menu", "minigames");
    ASSERT_NE(other, nullptr);
    // The function is static and takes the handler, here a plain one and not the camouflage
    // screen's, which is how other screens can share it.
    meq_camoshdl_t::hide_and_save_profile(other->get_handler());
    ASSERT_TRUE(file_exists("/saves/bea.def"));
    pprofile_t stored;
    ASSERT_TRUE(stored.set_file_name("bea", true));
    ASSERT_TRUE(stored.load());
    EXPECT_EQ(stored.get_hunter()->get_int("camo", -1), 2);

    // Without a file name there is nowhere to save: nothing is written, nothing reported.
    game_get_profile()->reset();
    // Earlier messages are cleared so that the count below covers the call without a file name
    // alone.
    host_messages_reset();
    meq_camoshdl_t::hide_and_save_profile(other->get_handler());
    EXPECT_EQ(log_count_containing(msg_error, "pprofile_t"), 0);
}

// The shipped files: the layout gives the handler every view it knows, each once, with the
// preview a hunter view; every pattern has a description with its translation and a picture
// whose material reads; every hunter model names its hats.
class meq_camos_shipped_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        const char* const folders[] = {"defs", "ui", "scripts", "materials/ui"};
        copy_shipped_folders(data_dir, folders);
    }
    // A failed ASSERT leaves only this helper, not the test that called it. The pool then lacks
    // its records, and the caller's own null checks stop the test.
    void read_def(const std::string& path, def_pool_t* pool)
    {
        const std::string text = read_file(path);
        ASSERT_FALSE(text.empty()) << path;
        ASSERT_TRUE(pool->read_from(text.data(), static_cast<i32>(text.size()), path.c_str())) << path;
    }
};

TEST_F(meq_camos_shipped_t, the_layout_and_the_patterns_hold_what_the_screen_shows)
{
    const std::string text = read_file("/ui/meq_camos.esc");
    esc_block_t* block = esc_block_t::parse(text.data(), text.size(), "/ui/meq_camos.esc");
    ASSERT_NE(block, nullptr);
    ASSERT_FALSE(block->entities.empty());
    EXPECT_STREQ(block->entities[0].class_name.c_str(), "ui.handler.menu.eq_camos");
    // A multiset keeps duplicates, so a view number used twice in the layout gives a count of 2
    // and fails; a plain set would hide it.
    std::multiset<int> ids;
    std::string preview_class;
    // Entity 0 is the handler, checked above, so the views begin at 1.
    for (size_t i = 1; i < block->entities.size(); ++i) {
        for (const esc_value_t& v : block->entities[i].values) {
            if (std::string(v.key.c_str()) != "id") continue;
            ids.insert(std::atoi(v.value.c_str()));
            if (std::atoi(v.value.c_str()) == 10) preview_class = block->entities[i].class_name.c_str();
        }
    }
    delete block;
    // Views 10 and 999 are missing from the small test layout, so only this check covers their
    // presence.
    for (int id : {1, 10, 20, 30, 40, 41, 51, 225, 999}) EXPECT_EQ(ids.count(id), 1u) << "view " << id;
    EXPECT_EQ(preview_class, "ui.comp.hunter");

    def_pool_t player, local;
    read_def("/defs/player.def", &player);
    read_def("/scripts/local.def", &local);
    const def_obj_t* translate = local.find("translate");
    ASSERT_NE(translate, nullptr);
    const def_obj_t* types = player.find("hunters.camo_types");
    ASSERT_NE(types, nullptr);
    ASSERT_GE(types->count(), 2);
    for (i32 c = 0; c < types->count(); ++c) {
        SCOPED_TRACE(c);
        // Records are looked up by index up to the count, so their numbers must run from 0 without
        // a gap.
        const def_obj_t* camo = player.find("hunters.camo_types.camo", c);
        ASSERT_NE(camo, nullptr);
        const std::string desc = camo->get_dvalue("desc", "");
        ASSERT_GT(desc.size(), 4u);
        // The key stands between two marks of two characters each: "@@abc@@" has 7, and 3
        // characters from position 2 give "abc". More than 4 characters are required above so that
        // the key is not empty.
        EXPECT_NE(translate->get_value(desc.substr(2, desc.size() - 4).c_str()), nullptr) << desc;
        const std::string icon = camo->get_dvalue("icon", "");
        const size_t at = icon.find("src=");
        ASSERT_NE(at, std::string::npos) << icon;
        // The path runs from after "src=" to the next blank. In "<img src=/a.mat w=1>" the match
        // is at 5 and the blank at 15, which leaves 6 characters, "/a.mat". Without a blank the
        // closing bracket would be taken into the path.
        const std::string path = icon.substr(at + 4, icon.find(' ', at) - at - 4);
        // A fresh pool for each pattern keeps one material's records from standing in for
        // another's.
        def_pool_t pool;
        read_def(path, &pool);
        material_t m{};
        EXPECT_TRUE(material_read(&pool, path.c_str(), &m)) << path;
    }
    const def_obj_t* models = player.find("hunters.models");
    ASSERT_NE(models, nullptr);
    for (i32 m = 0; m < models->count(); ++m) {
        const def_obj_t* model = player.find("hunters.models.model", m);
        ASSERT_NE(model, nullptr) << m;
        // The screen copes with a model without hats, but each shipped model has to name some.
        EXPECT_STRNE(model->get_dvalue("hat_parts", ""), "") << m;
        const std::string name = model->get_dvalue("name", "");
        // The model's name carries the same two-character marks as the descriptions and is cut the
        // same way.
        EXPECT_NE(translate->get_value(name.substr(2, name.size() - 4).c_str()), nullptr) << name;
    }
}

}  // namespace
