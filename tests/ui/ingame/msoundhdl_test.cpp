// The sound options tab on the shipped layout, over the host's sound devices as each test sets
// them: the device table and its stepping, the music volume heard at once and put back by Back,
// and which changes make OK restart the sound system.
#include "tests/support/gcc_bounds_warnings.h"
#include "ui/ingame/msoundhdl.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/console.h"

namespace {

const entity_reg_t msound_regs[] = {
    tk_entity_reg<msoundhdl_t>("ui.handler.options.sfx"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
    tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
    tk_entity_reg<ui_common_slider_t>("ui.comp.common.slider"),
};

// The game's own sound variable, as the game client declares it.
cvar_t msound_scenic_var;

std::string msound_shipped_layout()
{
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data/ui/msound.esc");
    TW_GCC_BOUNDS_WARNINGS_ON
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* msound_var(const char* name)
{
    const char* value = cvar_t::get_value(host->cvar_get(name));
    return value ? value : "";
}

// Five devices: one more than the tab's table holds.
const host_sound_device_t msound_five[] = {
    {"Speakers", "spk"}, {"Headphones", "hp"}, {"HDMI", "hdmi"}, {"USB", "usb"}, {"Bluetooth", "bt"},
};

class msoundhdl_t_tab : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        for (const entity_reg_t& r : msound_regs) ASSERT_TRUE(entity_register(&r));
        msound_scenic_var = cvar_t{};
        std::strcpy(msound_scenic_var.name, "g_scenic_music");
        std::strcpy(msound_scenic_var.default_value, "1");
        msound_scenic_var.type = cvar_integer;
        ASSERT_TRUE(host->_cvar_register_variable(&msound_scenic_var, 0));
        write_file("/sounds/ui/move_release.ogg", ogg_of_silence(4410));
        host_sound_set_devices(msound_five, 5);
        ASSERT_TRUE(host->snd_init_devices());
    }
    void TearDown() override
    {
        ui_wremove_all();
        for (const entity_reg_t& r : msound_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

    // Opens the tab on the shipped layout and loads the current values, as the options menu
    // does at its opening.
    msoundhdl_t* open_tab()
    {
        const std::string layout = msound_shipped_layout();
        if (layout.find("ui.handler.options.sfx") == std::string::npos) return nullptr;
        tab_window = open_window(layout, "menu_tab", "sound");
        auto* tab = tab_window ? dynamic_cast<msoundhdl_t*>(tab_window->get_handler()) : nullptr;
        if (tab) tab->load_options(options_load_current);
        return tab;
    }
    bool right_click(u32 view)
    {
        ui_act_param_t param{};
        param.mouse.buttons = ui_mouse_second;
        return screen_act(tab_window, view, ui_act_mouse_up, &param);
    }

    ui_window_t* tab_window = nullptr;
};

TEST_F(msoundhdl_t_tab, five_host_devices_list_the_first_four_after_no_sound)
{
    exec("set s_device HDMI");
    msoundhdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->device_count, 5);
    const char* const names[] = {"@@g_os_nosound@@", "Speakers", "Headphones", "HDMI", "USB"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(tab->device_names[i], names[i]) << i;
    EXPECT_STREQ(tab->device_ids[0], "");
    EXPECT_EQ(tab->selected_device, 3);   // identifiers compare without regard to case
    EXPECT_EQ(screen_value(tab_window, msound_device_view), "HDMI");
}

// The first entry, the empty device name, is the host's default output ("Default device"), which
// plays: the volumes, the rate and the switches stay open with it as with any other device.
TEST_F(msoundhdl_t_tab, devices_wrap_both_ways_and_the_default_device_keeps_the_rest_open)
{
    exec("set s_device spk");
    msoundhdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->selected_device, 1);
    (void)right_click(msound_device_view);
    EXPECT_EQ(screen_value(tab_window, msound_device_view), "@@g_os_nosound@@");
    for (u32 id : {msound_music_view, msound_sfx_view, msound_rate_view, msound_reverse_view, msound_music_off_view,
                   msound_sfx_off_view, msound_scenic_off_view})
        EXPECT_TRUE(screen_active(tab_window, id)) << id;
    EXPECT_TRUE(screen_active(tab_window, msound_device_view));

    (void)right_click(msound_device_view);   // backward from "no sound": the last device
    EXPECT_EQ(screen_value(tab_window, msound_device_view), "USB");
    (void)screen_activate(tab_window, msound_device_view);   // forward past the last: "no sound"
    EXPECT_EQ(tab->selected_device, 0);
    (void)screen_activate(tab_window, msound_device_view);
    EXPECT_EQ(screen_value(tab_window, msound_device_view), "Speakers");
    EXPECT_TRUE(screen_active(tab_window, msound_music_view));

    // OK with the first entry chosen opens the host's default output: the empty device name.
    (void)right_click(msound_device_view);
    tab->apply_options();
    EXPECT_STREQ(msound_var("s_device"), "");
    EXPECT_EQ(host_sound_restarts(), 1);
    EXPECT_STREQ(host_sound_open_device(), "");
}

TEST_F(msoundhdl_t_tab, the_music_volume_is_heard_at_once_and_back_puts_it_back)
{
    exec("set s_device spk; set s_music_volume 0.7");
    msoundhdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    const intptr_t music = host->_snd_new("/sounds/ui/move_release.ogg", snd_music, snd_no_owner);
    ASSERT_NE(music, 0);
    EXPECT_NEAR(host_sound_gain(music), 0.7f, 1e-6f);

    ui_act_param_t moved{};
    moved.value = 25;
    (void)screen_act(tab_window, msound_music_view, ui_act_activate, &moved);
    EXPECT_NEAR(host_sound_gain(music), 0.25f, 1e-6f);
    EXPECT_EQ(host_sound_applies(), 1);
    // Music off is heard at once too.
    (void)screen_activate(tab_window, msound_music_off_view);
    EXPECT_EQ(host_sound_gain(music), 0.0f);
    EXPECT_FALSE(screen_active(tab_window, msound_music_view));

    tab->revert_options();   // Back
    EXPECT_NEAR(host_sound_gain(music), 0.7f, 1e-6f);
    EXPECT_STREQ(msound_var("s_music_enabled"), "1");
    EXPECT_EQ(host_sound_restarts(), 0);
    host->snd_delete(music);
}

// Each change alone, then OK: the device, the rate, music off and effects off need a restart
// of the sound system; the volumes, reverse stereo and scenic music are applied to it.
struct msound_ok_case_t {
    const char* name;
    u32 view;              // pressed once (a slider gets the value below)
    i32 slider_value;
    bool restart;
    const char* variable;  // written by OK
    const char* written;
};
const msound_ok_case_t msound_ok_cases[] = {
    {"device", msound_device_view, 0, true, "s_device", "hp"},
    {"rate", msound_rate_view, 0, true, "s_mix_rate", "11025"},
    {"music_off", msound_music_off_view, 0, true, "s_music_enabled", "0"},
    {"effects_off", msound_sfx_off_view, 0, true, "s_sfx_enabled", "0"},
    {"music_volume", msound_music_view, 40, false, "s_music_volume", "0.400000"},
    {"effects_volume", msound_sfx_view, 60, false, "s_sfx_volume", "0.600000"},
    {"reverse_stereo", msound_reverse_view, 0, false, "s_reverse_stereo", "1"},
    {"scenic_music_off", msound_scenic_off_view, 0, false, "g_scenic_music", "0"},
};

class msoundhdl_t_ok : public msoundhdl_t_tab, public testing::WithParamInterface<msound_ok_case_t> {};

TEST_P(msoundhdl_t_ok, restarts_only_for_device_rate_and_silencing)
{
    const msound_ok_case_t& c = GetParam();
    exec("set s_device spk; set s_mix_rate 44100");
    msoundhdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    if (c.view == msound_music_view || c.view == msound_sfx_view) {
        ui_act_param_t moved{};
        moved.value = c.slider_value;
        (void)screen_act(tab_window, c.view, ui_act_activate, &moved);
    } else {
        (void)screen_activate(tab_window, c.view);
    }
    const i32 restarts = host_sound_restarts();
    const i32 applies = host_sound_applies();
    tab->apply_options();
    EXPECT_EQ(host_sound_restarts() - restarts, c.restart ? 1 : 0);
    EXPECT_EQ(host_sound_applies() - applies, c.restart ? 0 : 1);
    EXPECT_STREQ(msound_var(c.variable), c.written);
    EXPECT_EQ(tab->restart_needed, 0);
}

INSTANTIATE_TEST_SUITE_P(cases, msoundhdl_t_ok, testing::ValuesIn(msound_ok_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The host takes none but the tab's three rates: a configuration's 48000 is refused and the tab
// shows the rate in force.
TEST_F(msoundhdl_t_tab, an_unknown_device_selects_the_first_entry_a_refused_rate_keeps_its_own_and_defaults_restart)
{
    exec("set s_mix_rate 22050; set s_mix_rate 48000");
    host_sound_set_devices(msound_five + 1, 2);   // "null" is no longer a device of the host
    msoundhdl_t* tab = open_tab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->selected_device, 0);
    EXPECT_EQ(tab->selected_rate, 1);
    EXPECT_EQ(screen_value(tab_window, msound_rate_view), "@@g_os_22khz@@");
    EXPECT_EQ(tab->device_count, 3);

    tab->load_options(options_load_defaults);
    EXPECT_EQ(tab->restart_needed, 1);
    EXPECT_EQ(tab->selected_rate, 2);   // the default 44100
    EXPECT_EQ(tab->music_volume, 70);
}

}  // namespace
