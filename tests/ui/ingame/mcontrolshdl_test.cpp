// The controls tab over its shipped layout, the shipped capture pop-up and message box, and the
// host's real bindings: what a capture does to the rows (the conflict question, the accept
// rules), the defaults of one category, the mouse sensitivity both ways, and what reaches the
// host on OK and on Cancel.
#include "tests/support/gcc_bounds_warnings.h"
#include "ui/ingame/mcontrolshdl.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "module/client_services.h"
#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/console.h"
#include "tolv/inp_types.h"
#include "tolv/lcl.h"
#include "ui/ingame/minformerhdl.h"
#include "ui/ingame/msgboxhdl.h"
#include "ui/toolkit/ui_list.h"
#include "ui/toolkit/ui_slider.h"

namespace {

constexpr u16 mcontrols_key_w = 17;
constexpr u16 mcontrols_key_h = 35;   // bound to nothing by default
constexpr u16 mcontrols_key_a = 30;
constexpr u16 mcontrols_key_f5 = 63;  // reserved for the score

// Translations of the tab's formats; the conflict text may be swapped by a test.
std::string mcontrols_conflict_format = "%s is taken by %s";
const char* mcontrols_text(const char* key)
{
    if (std::string(key) == "g_oc_ctlconflict") return mcontrols_conflict_format.c_str();
    if (std::string(key) == "g_oc_primaryplussecondary") return "%s / %s";
    return nullptr;
}

// The message boxes the tab opened: caption and text as the box got them.
class mcontrols_client_t : public client_services_t {
public:
    std::vector<std::pair<std::string, std::string>> boxes;

    bool world_frozen() const override { return false; }
    void* render_context() const override { return nullptr; }
    i32 current_render_path() const override { return 0; }
    void freeze_world(bool) override {}
    void draw_ui_frame() override {}
    bool setup_messagebox(c_item_t* window, const char* caption, const char* text, i32 buttons, u8 freeze) override
    {
        boxes.emplace_back(caption ? caption : "", text ? text : "");
        return msgboxhdl_setup_window(window, caption, text, buttons, freeze);
    }
    bool setup_inputbox(c_item_t*, const char*, const char*, u8, u32) override { return false; }
    bool hide_crosshair(c_item_t*) override { return false; }
    void set_video_mode(const char*, const char*, const char*, bool) override {}
    void restore_video_mode() override {}
    bool store_hw_caps() override { return false; }
};

const entity_reg_t mcontrols_regs[] = {
    tk_entity_reg<mcontrolshdl_t>("ui.handler.options.controls"),
    tk_entity_reg<minformerhdl_t>("ui.handler.options.informer"),
    tk_entity_reg<msgboxhdl_t>("ui.handler.generic.messagebox"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
    tk_entity_reg<ui_common_frame_t>("ui.comp.common.frame"),
    tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
    tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
    tk_entity_reg<ui_common_slider_t>("ui.comp.common.slider"),
    tk_entity_reg<ui_group_e>("ui.comp.group"),
};

std::string mcontrols_shipped(const char* name)
{
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data/ui/" + name);
    TW_GCC_BOUNDS_WARNINGS_ON
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

i32 mcontrols_row(const char* label)
{
    const ctrl_set_t* set = mcontrols_set();
    for (u32 i = 0; i < set->row_count; ++i)
        if (std::string(set->rows[i].label) == label) return static_cast<i32>(i);
    ADD_FAILURE() << "no row " << label;
    return 0;
}

using mcontrols_pair_t = std::pair<i32, i32>;

class mcontrolshdl_t_tab : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_table(&table);
        for (const entity_reg_t& r : mcontrols_regs) ASSERT_TRUE(entity_register(&r));
        ASSERT_TRUE(game_register_client(&client));
        lcl_api_request();
        previous_text = lcl_callback(&mcontrols_text);
        mcontrols_conflict_format = "%s is taken by %s";
        // The game's impulses, bound to the rows' default triggers as the built-in controls do.
        const ctrl_set_t* set = mcontrols_set();
        for (u32 i = 0; i < set->row_count; ++i)
            if (set->rows[i].action >= 0) names.push_back("impulse" + std::to_string(set->rows[i].action));
        u32 n = 0;
        for (u32 i = 0; i < set->row_count; ++i)
            if (set->rows[i].action >= 0) impulses.push_back({set->rows[i].action, names[n++].c_str()});
        impulses.push_back({0, nullptr});
        ASSERT_TRUE(host->inp_init_devices());
        ASSERT_TRUE(host->inp_init_input(impulses.data()));
        for (u32 i = 0; i < set->row_count; ++i) {
            const ctrl_binding_t& r = set->rows[i];
            if (r.action < 0) continue;
            for (i32 t : {r.default_trigger1, r.default_trigger2})
                if (t >= 0) { ASSERT_TRUE(host->_inp_bind_impulse(host->_inp_get_trigger_code(t), host->_inp_get_impulse_code(r.action, 0))); }
        }
        write_file("/ui/mcontrols.esc", mcontrols_shipped("mcontrols.esc"));
        write_file("/ui/minformer.esc", mcontrols_shipped("minformer.esc"));
        write_file("/ui/msgbox.esc", mcontrols_shipped("msgbox.esc"));
        bridge = std::make_unique<screen_bridge_t>(1);
        ASSERT_NE(bridge->bridge, nullptr);
        window = ui_window_of(ui_winsert("menu_tab", "controls", 0, "/ui/mcontrols.esc", true));
        ASSERT_NE(window, nullptr);
        tab = dynamic_cast<mcontrolshdl_t*>(window->get_handler());
        ASSERT_NE(tab, nullptr);
        tab->load_options(options_load_current);
    }
    void TearDown() override
    {
        ui_wremove_all();
        bridge.reset();
        (void)lcl_callback(previous_text);
        lcl_api_release();
        game_unregister_client(&client);
        for (const entity_reg_t& r : mcontrols_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

    ui_list_t* list(u32 id) const { return dynamic_cast<ui_list_t*>(window->find_view(id)); }
    static const ctrl_binding_t& row(i32 index) { return mcontrols_set()->rows[index]; }
    static mcontrols_pair_t triggers(i32 index) { return {row(index).trigger1, row(index).trigger2}; }
    // The codes bound to an impulse in the host, in bind order.
    static std::vector<i32> bound(i32 impulse_number)
    {
        std::vector<i32> codes;
        const inp_impulse_t* impulse = host->_inp_get_impulse_code(impulse_number, 0);
        for (const inp_trigger_t* t = host->_inp_search_trigger_impulse(impulse, nullptr); t;
             t = host->_inp_search_trigger_impulse(impulse, t))
            codes.push_back(t->code);
        return codes;
    }
    static bool informer_open()
    {
        const ui_window_t* w = ui_window_of(ui_wget(minformer_group, minformer_name));
        return w && w->visible;
    }
    // Shows the row's category and selects its entry in the trigger list, as the player's click.
    void select_row(i32 index)
    {
        ASSERT_TRUE(list(mcontrols_categories_view)->select_item(row(index).category, true));
        ui_list_t* entries = list(mcontrols_triggers_view);
        for (u32 n = 0; n < entries->item_count(); ++n) {
            ui_list_item_t item;
            item.mask = ui_item_data;
            ASSERT_TRUE(entries->get_item(n, &item));
            if (static_cast<i32>(item.data) == index) {
                ASSERT_TRUE(entries->select_item(static_cast<i32>(n), true));
                return;
            }
        }
        FAIL() << "row " << index << " is not listed";
    }
    // Rebinds a row to a key through the capture pop-up; a frame lets the tab take it.
    void capture(i32 index, u16 key_code)
    {
        select_row(index);
        ASSERT_TRUE(informer_open());
        tap(key_code);
        frames(1);
    }
    // The text the trigger list shows for the n-th row of the category shown.
    std::string shown(u32 n) const
    {
        ui_list_item_t item;
        item.mask = ui_item_pml;
        return list(mcontrols_triggers_view)->get_item(n, &item) ? item.pml : "";
    }

    host_api_t table;
    mcontrols_client_t client;
    lcl_text_fn previous_text = nullptr;
    std::vector<std::string> names;
    std::vector<inp_impulse_def_t> impulses;
    std::unique_ptr<screen_bridge_t> bridge;
    ui_window_t* window = nullptr;
    mcontrolshdl_t* tab = nullptr;
};

// W is forward's and, here, the item key's second trigger too: the question comes once and
// names forward, the first in table order; Yes takes W from both rows, across categories, and
// the fire row, which had two triggers, keeps only W.
TEST_F(mcontrolshdl_t_tab, a_taken_trigger_asks_once_and_yes_strips_it_from_every_row)
{
    const i32 forward = mcontrols_row("@@g_oc_forward@@");
    const i32 item_use = mcontrols_row("@@g_oc_itemuse@@");
    const i32 fire = mcontrols_row("@@g_oc_weapfire@@");
    mcontrols_set()->rows[item_use].trigger2 = mcontrols_key_w;
    capture(fire, mcontrols_key_w);
    ASSERT_EQ(client.boxes.size(), 1u);
    EXPECT_EQ(client.boxes[0].first, "@@g_oc_ctlconflictcap@@");
    EXPECT_EQ(client.boxes[0].second, "W is taken by @@g_oc_forward@@");
    EXPECT_FALSE(informer_open());
    frames(3);   // the question waits for its answer
    EXPECT_EQ(triggers(fire), mcontrols_pair_t(33, 262));
    ASSERT_TRUE(screen_answer_box("messagebox", msgbox_first_view));
    frames(1);
    EXPECT_EQ(client.boxes.size(), 1u);
    EXPECT_EQ(triggers(fire), mcontrols_pair_t(mcontrols_key_w, -1));
    EXPECT_EQ(triggers(forward), mcontrols_pair_t(-1, 200));
    EXPECT_EQ(triggers(item_use), mcontrols_pair_t(45, -1));
    EXPECT_EQ(tab->captured, -1);
    EXPECT_EQ(tab->rebinding, -1);
    EXPECT_EQ(list(mcontrols_triggers_view)->selection, -1);
}

TEST_F(mcontrolshdl_t_tab, no_leaves_every_row_as_it_was)
{
    const i32 fire = mcontrols_row("@@g_oc_weapfire@@");
    const i32 forward = mcontrols_row("@@g_oc_forward@@");
    capture(fire, mcontrols_key_w);
    ASSERT_TRUE(screen_answer_box("messagebox", msgbox_second_view));
    frames(1);
    EXPECT_EQ(triggers(fire), mcontrols_pair_t(33, 262));
    EXPECT_EQ(triggers(forward), mcontrols_pair_t(mcontrols_key_w, 200));
    EXPECT_EQ(tab->rebinding, -1);
}

// Captures of free triggers: no question, and the row's own rules decide.
TEST_F(mcontrolshdl_t_tab, a_free_trigger_follows_the_rows_rules)
{
    struct case_t {
        const char* name;
        const char* label;
        u16 key;
        mcontrols_pair_t after;
    };
    const case_t cases[] = {
        {"two_triggers_keep_only_the_new_one", "@@g_oc_forward@@", mcontrols_key_h, {mcontrols_key_h, -1}},
        {"its_own_trigger_changes_nothing", "@@g_oc_strafeleft@@", mcontrols_key_a, {mcontrols_key_a, -1}},
        {"another_trigger_is_the_second", "@@g_oc_straferight@@", mcontrols_key_h, {32, mcontrols_key_h}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        tab->load_options(options_load_current);
        capture(mcontrols_row(c.label), c.key);
        EXPECT_EQ(triggers(mcontrols_row(c.label)), c.after);
        EXPECT_TRUE(client.boxes.empty());
    }
}

// A reserved key keeps the pop-up waiting; the next key is taken.
TEST_F(mcontrolshdl_t_tab, a_reserved_key_is_not_bound)
{
    const i32 run = mcontrols_row("@@g_oc_runtoggle@@");
    select_row(run);
    tap(mcontrols_key_f5);
    frames(2);
    EXPECT_TRUE(informer_open());
    EXPECT_EQ(triggers(run), mcontrols_pair_t(58, -1));
    tap(mcontrols_key_h);
    frames(1);
    EXPECT_FALSE(informer_open());
    EXPECT_EQ(ui_wget(minformer_group, minformer_name), nullptr);   // removed after each capture
    EXPECT_EQ(triggers(run), mcontrols_pair_t(58, mcontrols_key_h));
}

TEST_F(mcontrolshdl_t_tab, defaults_restore_only_the_category_shown)
{
    const i32 forward = mcontrols_row("@@g_oc_forward@@");
    const i32 reload = mcontrols_row("@@g_oc_weapload@@");
    capture(forward, mcontrols_key_h);
    capture(reload, mcontrols_key_h);   // takes H from forward after Yes
    ASSERT_TRUE(screen_answer_box("messagebox", msgbox_first_view));
    frames(1);
    ASSERT_EQ(triggers(reload), mcontrols_pair_t(19, mcontrols_key_h));
    ASSERT_EQ(tab->category, 1);
    tab->load_options(options_load_defaults);
    EXPECT_EQ(triggers(reload), mcontrols_pair_t(19, -1));
    EXPECT_EQ(triggers(forward), mcontrols_pair_t(-1, -1));   // movement is not on screen
}

// What the rows show: nothing, one name, two through the translated pair, fixed rows their
// reserved key and inactive.
TEST_F(mcontrolshdl_t_tab, the_trigger_list_names_what_each_row_holds)
{
    mcontrols_set()->rows[mcontrols_row("@@g_oc_backward@@")].trigger1 = -1;
    mcontrols_set()->rows[mcontrols_row("@@g_oc_backward@@")].trigger2 = -1;
    tab->select_category(0);
    EXPECT_EQ(shown(0), "W / Up arrow");   // the trigger as a player reads it
    EXPECT_EQ(shown(1), "@@g_oc_notrigger@@");
    EXPECT_EQ(shown(2), "A");
    tab->select_category(3);
    ui_list_item_t item;
    item.mask = ui_item_active;
    ASSERT_TRUE(list(mcontrols_triggers_view)->get_item(0, &item));
    EXPECT_FALSE(item.active);
    EXPECT_EQ(shown(0), "Escape");
    EXPECT_EQ(list(mcontrols_labels_view)->item_count(), 6u);
    EXPECT_FALSE(window->find_view(mcontrols_joystick_view)->shown);
}

// The translations are formats: one that asks for more, or other, values than the tab gives is
// shown as it stands, never read past its values.
TEST_F(mcontrolshdl_t_tab, a_conflict_translation_that_misfits_is_shown_as_it_stands)
{
    mcontrols_conflict_format = "%s %s %d %s";
    capture(mcontrols_row("@@g_oc_weapfire@@"), mcontrols_key_w);
    ASSERT_EQ(client.boxes.size(), 1u);
    EXPECT_EQ(client.boxes[0].second, "%s %s %d %s");
}

TEST_F(mcontrolshdl_t_tab, sensitivity_reads_into_the_slider_range_and_writes_back)
{
    struct case_t { const char* value; i32 slider; };
    const case_t cases[] = {{"0.1", 5}, {"2", 50}, {"1.0", 30}, {"0.165017", 5}};
    cvar_t* var = host->cvar_get("m_sensitivity");
    ASSERT_NE(var, nullptr);
    for (const case_t& c : cases) {
        ASSERT_TRUE(cvar_t::set(var, c.value));
        tab->load_options(options_load_current);
        EXPECT_EQ(tab->sensitivity, c.slider) << c.value;
        EXPECT_EQ(dynamic_cast<ui_slider_t*>(window->find_view(mcontrols_sensitivity_view))->get_value(), c.slider) << c.value;
    }
    ui_act_param_t param{};
    param.value = 5;
    (void)screen_act(window, mcontrols_sensitivity_view, ui_act_activate, &param);
    tab->apply_options();
    EXPECT_STREQ(cvar_t::get_value(var), "0.165017");
    ASSERT_TRUE(cvar_t::set(var, "0.5"));
    tab->load_options(options_load_defaults);
    EXPECT_EQ(tab->sensitivity, 30);   // the default 1.0
}

// OK writes a step times 0.0330033, which times 30.3 lies just below the step: read back to the
// nearest step, every position of the slider survives OK without a change (truncated, 20 of
// them would lose one at each OK).
TEST_F(mcontrolshdl_t_tab, every_sensitivity_step_survives_ok_without_a_change)
{
    cvar_t* var = host->cvar_get("m_sensitivity");
    ASSERT_NE(var, nullptr);
    for (i32 step = mcontrols_sensitivity_min; step <= mcontrols_sensitivity_max; ++step) {
        ui_act_param_t param{};
        param.value = step;
        (void)screen_act(window, mcontrols_sensitivity_view, ui_act_activate, &param);
        tab->apply_options();
        tab->load_options(options_load_current);
        EXPECT_EQ(tab->sensitivity, step) << cvar_t::get_value(var);
    }
}

TEST_F(mcontrolshdl_t_tab, ok_binds_the_rows_and_cancel_leaves_the_host_as_it_was)
{
    const i32 forward = mcontrols_row("@@g_oc_forward@@");
    const i32 reload = mcontrols_row("@@g_oc_weapload@@");
    capture(forward, mcontrols_key_h);
    tab->revert_options();
    EXPECT_EQ(bound(100), (std::vector<i32>{mcontrols_key_w, 200}));
    tab->load_options(options_load_current);
    EXPECT_EQ(triggers(forward), mcontrols_pair_t(mcontrols_key_w, 200));
    capture(forward, mcontrols_key_h);
    capture(reload, mcontrols_key_w);   // W is free again: forward holds only H
    tab->apply_options();
    EXPECT_EQ(bound(100), std::vector<i32>{mcontrols_key_h});
    EXPECT_EQ(bound(131), (std::vector<i32>{19, mcontrols_key_w}));
    EXPECT_EQ(bound(130), (std::vector<i32>{33, 262}));
}

}  // namespace
