// The graphics options tab on the shipped layout, over a graphics model of the test's own: which
// video modes it lists for a window and for full screen and which it pre-selects, how the gamma
// and the device's filters read into the views, what OK writes and what it leaves alone, and a
// device that lacks settings.
#include "ui/ingame/mgraphicshdl.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module/module.h"
#include "platform/host/gfx_devices.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/console.h"

namespace {

const entity_reg_t mgraphics_regs[] = {
    tk_entity_reg<mgraphicshdl_t>("ui.handler.options.gfx"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
    tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
    tk_entity_reg<ui_common_slider_t>("ui.comp.common.slider"),
    tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
    tk_entity_reg<ui_common_dropdown_t>("ui.comp.common.dropdown"),
};

// The variables the tab reads and writes, with the game client's defaults.
struct mgraphics_var_t {
    const char* name;
    const char* value;
};
const mgraphics_var_t mgraphics_var_defaults[] = {
    {"r_driver", "gl"},       {"r_device", ""},          {"r_mode", "1024x768x32x0"}, {"r_fullscreen", "1"},
    {"r_path", "3"},          {"r_gamma", "1.2"},        {"g_quality", "3"},          {"g_bullet_time", "1"},
    {"g_gore", "1"},          {"g_ui_map", "1"},         {"g_shadows", "3"},          {"g_grass_density", "2"},
    {"g_tree_lodswitch", "0.99"}, {"g_zclip", "0.5"},
};
constexpr size_t mgraphics_var_count = sizeof mgraphics_var_defaults / sizeof mgraphics_var_defaults[0];
cvar_t mgraphics_vars[mgraphics_var_count];

std::string mgraphics_shipped_layout()
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data/ui/mgraphics.esc");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* mgraphics_var(const char* name)
{
    const char* value = cvar_t::get_value(host->cvar_get(name));
    return value ? value : "";
}

// One driver "gl" with the device "card" of the given modes, paths 1 and 3, and the seven
// settings the tab shows (the recording device's set).
gfx_device_t* mgraphics_card(const std::vector<gfx_mode_t>& modes)
{
    host_gfx_clear_model();
    gfx_driver_t* driver = tw_gfx_driver_register("gl");
    gfx_device_t* card = host_gfx_add_device(driver, "card", "Test card");
    for (const gfx_mode_t& m : modes) (void)host_gfx_add_mode(card, m.width, m.height, m.bits, m.refresh);
    const i32 paths[] = {1, 3};
    (void)host_gfx_set_paths(card, paths, 2);
    (void)host_gfx_add_setting(card, "device_switch", "0", false, false, 0, -1);
    (void)host_gfx_add_setting(card, "tex_depth", "0", false, false, 0, 2);
    (void)host_gfx_add_setting(card, "tex_detail", "1", false, false, 0, 2);
    (void)host_gfx_add_setting(card, "tex_filter_min", "1", false, false, 0, 1);
    (void)host_gfx_add_setting(card, "tex_filter_mag", "1", false, false, 0, 1);
    (void)host_gfx_add_setting(card, "tex_filter_mip", "0", false, false, 0, 1);
    (void)host_gfx_add_setting(card, "anisotropy", "1", false, false, 1, 16);
    return card;
}

std::string mgraphics_setting_text(gfx_device_t* device, const char* name)
{
    for (gfx_device_setting_t* s = tw_gfx_device_get_hw_state(device); s; s = s->next) {
        if (std::strcmp(s->name, name) != 0) continue;
        char text[64] = "";
        (void)s->get_text(s, text, sizeof text, 0);
        return text;
    }
    return "<none>";
}

void mgraphics_set_setting(gfx_device_t* device, const char* name, const char* value)
{
    for (gfx_device_setting_t* s = tw_gfx_device_get_hw_state(device); s; s = s->next)
        if (std::strcmp(s->name, name) == 0) { ASSERT_TRUE(s->set_text(s, value)) << name; }
}

class mgraphicshdl_t_tab : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        for (const entity_reg_t& r : mgraphics_regs) ASSERT_TRUE(entity_register(&r));
        for (size_t i = 0; i < mgraphics_var_count; ++i) {
            mgraphics_vars[i] = cvar_t{};
            std::strcpy(mgraphics_vars[i].name, mgraphics_var_defaults[i].name);
            std::strcpy(mgraphics_vars[i].default_value, mgraphics_var_defaults[i].value);
            mgraphics_vars[i].type = cvar_text;
            ASSERT_TRUE(host->_cvar_register_variable(&mgraphics_vars[i], 0));
        }
        host_gfx_set_desktop(1024, 768, 32);
    }
    void TearDown() override
    {
        ui_wremove_all();
        for (const entity_reg_t& r : mgraphics_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

    // Opens the tab on the shipped layout and loads the current values, as the options menu
    // does at its opening.
    mgraphicshdl_t* open_tab()
    {
        const std::string layout = mgraphics_shipped_layout();
        if (layout.find("ui.handler.options.gfx") == std::string::npos) return nullptr;
        tab_window = open_window(layout, "menu_tab", "graphics");
        auto* tab = tab_window ? dynamic_cast<mgraphicshdl_t*>(tab_window->get_handler()) : nullptr;
        if (tab) tab->load_options(options_load_current);
        return tab;
    }
    // The host's mode of the tab's selected row.
    gfx_mode_t selected_mode(const mgraphicshdl_t* tab, gfx_device_t* device) const
    {
        gfx_mode_t m{};
        (void)tw_gfx_mode_get(device, tab->mode_index_of(tab->selected_mode), &m);
        return m;
    }
    i32 slider_value(u32 id) const
    {
        auto* slider = dynamic_cast<ui_slider_t*>(tab_window->find_view(id));
        return slider ? slider->get_value() : -1;
    }

    ui_window_t* tab_window = nullptr;
};

// ---- The mode list ----------------------------------------------------------------------------

// Modes of the test card, by index: too small, 16-bit, two rates of 800x600x32, two of
// 1024x768x32 and one larger.
const gfx_mode_t mgraphics_modes[] = {
    {400, 300, 32, 60},   {640, 480, 16, 60},  {800, 600, 16, 60},  {800, 600, 32, 75},
    {800, 600, 32, 60},   {1024, 768, 32, 85}, {1024, 768, 32, 60}, {1280, 1024, 32, 60},
};

struct mgraphics_list_case_t {
    const char* name;
    i32 desktop_width, desktop_height;   // 32 bits
    const char* fullscreen;              // r_fullscreen
    const char* mode;                    // r_mode
    std::vector<std::string> sizes;      // "WxH" of each row, in order
    gfx_mode_t selected;                 // the mode of the pre-selected row
    i32 fullscreen_after;                // the tab's full screen choice after the load
};

const mgraphics_list_case_t mgraphics_list_cases[] = {
    // 1024x768x32 desktop: a window lists only 800x600 (32 bits, below the desktop both ways),
    // once, at its lowest rate.
    {"window_lists_smaller_sizes_of_the_desktop_bits", 1024, 768, "0", "800x600x32x60", {"800x600"}, {800, 600, 32, 60}, 0},
    // Full screen lists every mode of 512 x 384 x 16 or more; the target's size and bits with the
    // top rate is chosen when the target leaves the rate open (-1).
    {"full_screen_target_without_rate_takes_the_top_rate", 1024, 768, "1", "1024x768x32x-1",
     {"640x480", "800x600", "800x600", "800x600", "1024x768", "1024x768", "1280x1024"}, {1024, 768, 32, 85}, 1},
    {"full_screen_target_rate_caps_the_choice", 1024, 768, "1", "1024x768x32x60",
     {"640x480", "800x600", "800x600", "800x600", "1024x768", "1024x768", "1280x1024"}, {1024, 768, 32, 60}, 1},
    // No mode fits a window on a small desktop: the list is built for full screen instead.
    {"no_window_mode_forces_full_screen", 640, 480, "0", "800x600x32x60",
     {"640x480", "800x600", "800x600", "800x600", "1024x768", "1024x768", "1280x1024"}, {800, 600, 32, 60}, 1},
};

class mgraphicshdl_t_mode_list : public mgraphicshdl_t_tab, public testing::WithParamInterface<mgraphics_list_case_t> {};

TEST_P(mgraphicshdl_t_mode_list, lists_and_preselects)
{
    const mgraphics_list_case_t& c = GetParam();
    gfx_device_t* card = mgraphics_card({std::begin(mgraphics_modes), std::end(mgraphics_modes)});
    host_gfx_set_desktop(c.desktop_width, c.desktop_height, 32);
    exec(std::string("set r_fullscreen ") + c.fullscreen + "; set r_mode " + c.mode);
    mgraphicshdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);

    const std::vector<std::string> rows = screen_rows(tab_window, mgraphics_mode_view);
    ASSERT_EQ(rows.size(), c.sizes.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // A row begins with its size (after the centring tag in a window).
        const std::string size = c.sizes[i] + (c.fullscreen_after ? "|" : "</align>");
        EXPECT_NE(rows[i].find(size), std::string::npos) << rows[i];
    }
    const gfx_mode_t chosen = selected_mode(tab, card);
    EXPECT_EQ(chosen.width, c.selected.width);
    EXPECT_EQ(chosen.height, c.selected.height);
    EXPECT_EQ(chosen.bits, c.selected.bits);
    EXPECT_EQ(chosen.refresh, c.selected.refresh);
    EXPECT_EQ(screen_selected_row(tab_window, mgraphics_mode_view), tab->selected_mode);
    EXPECT_EQ(tab->fullscreen, c.fullscreen_after);
    EXPECT_EQ(screen_value(tab_window, mgraphics_fullscreen_view), c.fullscreen_after ? "@@mm_yes@@" : "@@mm_no@@");
}

INSTANTIATE_TEST_SUITE_P(cases, mgraphicshdl_t_mode_list, testing::ValuesIn(mgraphics_list_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The GL device's six sizes in a window on a wide desktop, 800 x 600 chosen: the list opens at
// its top, 640 x 480 to 1280 x 720 in its four rows, with 800 x 600 among them, and its scroll bar's
// knob at the top of the track; scrolled to its end it shows the last four with the knob at the
// bottom.
TEST_F(mgraphicshdl_t_tab, the_mode_list_opens_at_its_top_with_the_chosen_size_in_view_and_its_knob_there)
{
    (void)mgraphics_card({{640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}, {1280, 720, 32, 60},
                          {1280, 1024, 32, 60}, {1920, 1080, 32, 60}});
    host_gfx_set_desktop(2560, 1440, 32);
    exec("set r_fullscreen 0; set r_mode 800x600x32x60");
    mgraphicshdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    frames(2);
    auto* list = dynamic_cast<ui_list_t*>(tab_window->find_view(mgraphics_mode_view));
    auto* knob = dynamic_cast<ui_slider_t*>(tab_window->find_view(4));   // the list's scroll bar
    ASSERT_TRUE(list && knob);
    ASSERT_EQ(list->item_count(), 6u);
    ASSERT_EQ(list->rows, 4u);
    EXPECT_EQ(list->selection, 1);
    // The rows shown: the list's buttons in view, by the row each stands for.
    const auto shown_rows = [&] {
        std::vector<i32> rows;
        for (u32 n = 0; n < list->button_count; ++n)
            if (list->button_at(n)->is_visible()) rows.push_back(static_cast<i32>(list->button_at(n)->id - ui_list_button_base));
        return rows;
    };
    EXPECT_EQ(shown_rows(), (std::vector<i32>{0, 1, 2, 3}));
    EXPECT_TRUE(knob->active);
    EXPECT_EQ(knob->min_value, 0);
    EXPECT_EQ(knob->max_value, 2);
    EXPECT_EQ(knob->get_value(), 0);
    (void)knob->set_value(2, true);
    frames(1);
    EXPECT_EQ(shown_rows(), (std::vector<i32>{2, 3, 4, 5}));
    EXPECT_FLOAT_EQ(knob->position, 1.0f);
}

TEST_F(mgraphicshdl_t_tab, a_device_without_modes_is_reported_and_lists_nothing)
{
    (void)mgraphics_card({});
    mgraphicshdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "No modes found for device card"), 1);
    EXPECT_TRUE(screen_rows(tab_window, mgraphics_mode_view).empty());
    EXPECT_EQ(tab->mode_index_of(0), -1);
}

TEST_F(mgraphicshdl_t_tab, the_full_screen_toggle_relists_for_a_window_and_keeps_the_size)
{
    gfx_device_t* card = mgraphics_card({std::begin(mgraphics_modes), std::end(mgraphics_modes)});
    host_gfx_set_desktop(1280, 1024, 32);
    exec("set r_fullscreen 1; set r_mode 800x600x32x75");
    mgraphicshdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(selected_mode(tab, card).refresh, 75);
    tab->resolution_pending = 0;

    EXPECT_FALSE(screen_activate(tab_window, mgraphics_fullscreen_view));
    EXPECT_EQ(tab->fullscreen, 0);
    EXPECT_EQ(tab->resolution_pending, 1);
    // A window of a 1280x1024x32 desktop: 800x600 and 1024x768 once each; 800x600 stays chosen.
    EXPECT_EQ(screen_rows(tab_window, mgraphics_mode_view).size(), 2u);
    const gfx_mode_t chosen = selected_mode(tab, card);
    EXPECT_EQ(chosen.width, 800);
    EXPECT_EQ(chosen.height, 600);
    EXPECT_EQ(chosen.bits, 32);
}

// ---- Gamma ------------------------------------------------------------------------------------

TEST_F(mgraphicshdl_t_tab, gamma_reads_into_the_slider_the_other_way_round)
{
    (void)mgraphics_card({{800, 600, 32, 60}});
    // r_gamma -> slider: 290 - 100 x gamma, within 40..250.
    const struct {
        const char* gamma;
        i32 slider;
    } rows[] = {{"1.0", 190}, {"2.5", 40}, {"3.1", 40}, {"0.4", 250}, {"0.1", 250}, {"1.234", 167}};
    mgraphicshdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.gamma);
        exec(std::string("set r_gamma ") + r.gamma);
        tab->load_options(options_load_current);
        EXPECT_EQ(tab->gamma, r.slider);
        EXPECT_EQ(slider_value(mgraphics_gamma_view), r.slider);
    }
}

// OK writes a slider of hundredths as its value times 0.01; 0.29, 0.57 and 0.58 read back just
// below their hundredths, so every value is read to the nearest one.
TEST_F(mgraphicshdl_t_tab, every_hundredth_of_zclip_and_tree_switch_reads_back_as_written)
{
    (void)mgraphics_card({{800, 600, 32, 60}});
    mgraphicshdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    for (i32 step = 0; step <= 100; ++step) {
        char text[32];
        std::snprintf(text, sizeof text, "%f", step * 0.01);
        exec(std::string("set g_zclip ") + text);
        exec(std::string("set g_tree_lodswitch ") + text);
        tab->load_options(options_load_current);
        EXPECT_EQ(tab->zclip, step) << text;
        EXPECT_EQ(tab->tree_switch, step) << text;
    }
}

TEST_F(mgraphicshdl_t_tab, live_gamma_reaches_the_device_and_back_restores_it)
{
    gfx_device_t* card = mgraphics_card({{800, 600, 32, 60}});
    exec("set r_fullscreen 1; set r_gamma 1.0");
    mgraphicshdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(screen_active(tab_window, mgraphics_gamma_view));

    ui_act_param_t moved{};
    moved.value = 40;
    EXPECT_FALSE(screen_act(tab_window, mgraphics_gamma_view, ui_act_activate, &moved));
    EXPECT_STREQ(mgraphics_var("r_gamma"), "2.500000");
    EXPECT_FLOAT_EQ(host_gfx_gamma(card), 2.5f);

    tab->revert_options();
    EXPECT_STREQ(mgraphics_var("r_gamma"), "1.000000");
    EXPECT_FLOAT_EQ(host_gfx_gamma(card), 1.0f);
}

TEST_F(mgraphicshdl_t_tab, in_a_window_gamma_is_disabled_and_ok_leaves_it)
{
    (void)mgraphics_card({{800, 600, 32, 60}});
    exec("set r_fullscreen 0; set r_gamma 0.8");
    mgraphicshdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(screen_active(tab_window, mgraphics_gamma_view));
    tab->gamma = 40;
    tab->apply_options();
    EXPECT_STREQ(mgraphics_var("r_gamma"), "0.8");
}

// ---- Device settings --------------------------------------------------------------------------

TEST_F(mgraphicshdl_t_tab, the_three_filter_settings_read_as_one_choice)
{
    gfx_device_t* card = mgraphics_card({{800, 600, 32, 60}});
    const struct {
        const char* min;
        const char* mag;
        const char* mip;
        const char* label;
    } rows[] = {
        {"0", "0", "0", "@@g_og_unfiltered@@"}, {"0", "1", "1", "@@g_og_bilinear@@"},
        {"1", "1", "1", "@@g_og_trilinear@@"},  {"1", "0", "1", "@@g_og_unfiltered@@"},
        {"1", "1", "0", "@@g_og_unfiltered@@"},
    };
    mgraphicshdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.min) + r.mag + r.mip);
        mgraphics_set_setting(card, "tex_filter_min", r.min);
        mgraphics_set_setting(card, "tex_filter_mag", r.mag);
        mgraphics_set_setting(card, "tex_filter_mip", r.mip);
        tab->load_options(options_load_current);
        EXPECT_EQ(screen_value(tab_window, mgraphics_filter_view), r.label);
    }
}

TEST_F(mgraphicshdl_t_tab, ok_writes_the_device_settings_flushes_and_marks_custom_detail)
{
    gfx_device_t* card = mgraphics_card({{800, 600, 32, 60}});
    ASSERT_TRUE(tw_gfx_init_devices());
    ASSERT_TRUE(tw_gfx_device_init(card));
    mgraphicshdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(screen_value(tab_window, mgraphics_detail_view), "@@mm_normal@@");   // device value 1

    EXPECT_FALSE(screen_activate(tab_window, mgraphics_detail_view));   // normal -> high
    EXPECT_FALSE(screen_activate(tab_window, mgraphics_filter_view));   // unfiltered -> bilinear
    ui_act_param_t back{};
    back.mouse.buttons = ui_mouse_second;                               // default <- 16-bit <- 32-bit
    EXPECT_FALSE(screen_act(tab_window, mgraphics_depth_view, ui_act_mouse_up, &back));
    EXPECT_EQ(screen_value(tab_window, mgraphics_depth_view), "@@g_og_32bit@@");
    tab->apply_options();

    EXPECT_EQ(mgraphics_setting_text(card, "tex_detail"), "0");   // high is the device's 0
    EXPECT_EQ(mgraphics_setting_text(card, "tex_depth"), "2");
    EXPECT_EQ(mgraphics_setting_text(card, "tex_filter_min"), "0");
    EXPECT_EQ(mgraphics_setting_text(card, "tex_filter_mag"), "1");
    EXPECT_EQ(mgraphics_setting_text(card, "tex_filter_mip"), "1");
    EXPECT_EQ(host_gfx_flushes(card), 1);
    EXPECT_EQ(tab->flush_needed, 0);
    EXPECT_STREQ(mgraphics_var("g_quality"), "-1");

    tab->apply_options();   // nothing changed since: no second flush
    EXPECT_EQ(host_gfx_flushes(card), 1);
}

// Which changes mark the detail as the player's own (g_quality "-1") and what each writes.
TEST_F(mgraphicshdl_t_tab, only_detail_changes_drop_the_quality_preset)
{
    (void)mgraphics_card({{800, 600, 32, 60}});
    const struct {
        u32 view;
        bool custom;
        const char* variable;
        const char* written;
    } rows[] = {
        {mgraphics_bullet_time_view, false, "g_bullet_time", "2"}, {mgraphics_gore_view, false, "g_gore", "0"},
        {mgraphics_shadows_view, true, "g_shadows", "0"},          {mgraphics_grass_view, true, "g_grass_density", "3"},
        {mgraphics_menu_map_view, true, "g_ui_map", "0"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.variable);
        exec("set g_quality 3");
        ASSERT_NE(open_tab(), nullptr);
        auto* tab = dynamic_cast<mgraphicshdl_t*>(tab_window->get_handler());
        EXPECT_FALSE(screen_activate(tab_window, r.view));
        tab->apply_options();
        EXPECT_STREQ(mgraphics_var("g_quality"), r.custom ? "-1" : "3");
        EXPECT_STREQ(mgraphics_var(r.variable), r.written);
        ui_wremove_all();
        for (const mgraphics_var_t& v : mgraphics_var_defaults) exec(std::string("set ") + v.name + " \"" + v.value + "\"");
    }
}

TEST_F(mgraphicshdl_t_tab, a_device_lacking_settings_leaves_their_controls_inactive_and_unwritten)
{
    host_gfx_clear_model();
    gfx_device_t* plain = host_gfx_add_device(tw_gfx_driver_register("gl"), "plain", "Plain card");
    (void)host_gfx_add_mode(plain, 800, 600, 32, 60);
    (void)host_gfx_add_setting(plain, "device_switch", "1", true, false, 0, -1);   // flagged: not the tab's
    (void)host_gfx_add_setting(plain, "tex_filter_min", "1", false, false, 0, 1);
    (void)host_gfx_add_setting(plain, "tex_filter_mag", "1", false, false, 0, 1);
    ASSERT_TRUE(tw_gfx_init_devices());
    ASSERT_TRUE(tw_gfx_device_init(plain));
    mgraphicshdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    for (u32 id : {mgraphics_switch_view, mgraphics_depth_view, mgraphics_detail_view, mgraphics_filter_view,
                   mgraphics_ranged_view})
        EXPECT_FALSE(screen_active(tab_window, id)) << id;
    EXPECT_TRUE(screen_active(tab_window, mgraphics_fullscreen_view));

    tab->device_switch = 0;
    tab->tex_filter = 0;
    tab->custom_detail = tab->flush_needed = 1;
    tab->apply_options();
    EXPECT_EQ(mgraphics_setting_text(plain, "device_switch"), "1");
    EXPECT_EQ(mgraphics_setting_text(plain, "tex_filter_min"), "1");
    EXPECT_EQ(mgraphics_setting_text(plain, "tex_filter_mag"), "1");
    EXPECT_EQ(mgraphics_setting_text(plain, "tex_depth"), "<none>");
}

TEST_F(mgraphicshdl_t_tab, the_seventeenth_device_is_left_out_with_a_warning)
{
    host_gfx_clear_model();
    gfx_driver_t* driver = tw_gfx_driver_register("gl");
    for (int i = 0; i < 17; ++i) {
        const std::string name = "card" + std::to_string(i);
        gfx_device_t* d = host_gfx_add_device(driver, name.c_str(), name.c_str());
        (void)host_gfx_add_mode(d, 800, 600, 32, 60);
    }
    exec("set r_device CARD3");   // names compare without regard to case
    mgraphicshdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->device_count, mgraphics_max_devices);
    EXPECT_EQ(screen_rows(tab_window, mgraphics_device_view).size(), 16u);
    EXPECT_EQ(log_count_containing(msg_warning, "mgraphicshdl_t::load_options too much devices"), 1);
    EXPECT_EQ(tab->current_device, 3);
    EXPECT_EQ(tab->selected_device, 3);
    EXPECT_TRUE(screen_active(tab_window, mgraphics_device_view));
}

}  // namespace
