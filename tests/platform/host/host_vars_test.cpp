// The host's own console variables: registered with their devices, checked by their callbacks,
// stored in the configuration, and acting on the mixer's settings and on the mouse.
#include <string>

#include "platform/host/input.h"
#include "testkit/testkit.h"

namespace {

// Runs console `set` commands and checks that they reach the settings read through
// host_settings(), the state these tests share with the code under test. Sound and mouse variables
// are tied to opening their devices, so each test opens the devices it needs, before or after
// setting a value. A refused value must leave the last accepted one in force.
class host_vars_t : public host_fixture_t {};

TEST_F(host_vars_t, sound_variables_come_with_the_devices_and_check_their_values)
{
    // Looked up before the devices open, so that finding the name afterwards proves the opening
    // registered it.
    EXPECT_EQ(tw_cvar_get("s_music_volume"), nullptr);
    ASSERT_TRUE(tw_snd_init_devices());
    for (const char* name : {"s_device", "s_music_volume", "s_sfx_volume", "s_mix_rate", "s_reverse_stereo",
                             "s_music_enabled", "s_sfx_enabled"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(tw_cvar_get(name), nullptr);
    }
    struct row_t { const char* command; f32 music; i32 rate; bool music_on; };
    const row_t rows[] = {
        {"set s_music_volume 0.25", 0.25f, 44100, true},
        {"set s_music_volume 2", 0.25f, 44100, true},     // refused: out of [0, 1]
        {"set s_mix_rate 22050", 0.25f, 22050, true},
        {"set s_mix_rate 12345", 0.25f, 22050, true},     // refused: no such rate
        {"set s_mix_rate 48000", 0.25f, 22050, true},     // refused: the sound tab offers the three
        {"set s_music_enabled 0", 0.25f, 22050, false},
        {"set s_music_enabled yes", 0.25f, 22050, false}, // refused
    };
    // The rows share one host and build on each other: each expects all three settings, so the
    // refused 12345 must still show the 22050 of the row before.
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.command);
        exec(r.command);
        EXPECT_FLOAT_EQ(host_settings()->music_volume, r.music);
        EXPECT_EQ(host_settings()->mix_rate, r.rate);
        EXPECT_EQ(host_settings()->music_enabled, r.music_on);
    }
    ASSERT_TRUE(tw_process_store_cfg("/config.cfg"));
    const std::string cfg = read_file("/config.cfg");
    EXPECT_NE(cfg.find("s_music_volume \"0.25\""), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("s_mix_rate \"22050\""), std::string::npos) << cfg;
}

TEST_F(host_vars_t, a_configured_value_set_before_the_devices_open_is_taken)
{
    // No devices are open yet in this test, so the value has to wait for the variable and reach
    // mouse_scale when the devices open.
    exec("set m_sensitivity 2.5");
    ASSERT_TRUE(tw_inp_init_devices());
    EXPECT_FLOAT_EQ(host_settings()->mouse_scale, 2.5f);
}

TEST_F(host_vars_t, mouse_movement_follows_sensitivity_and_invert)
{
    ASSERT_TRUE(tw_inp_init_devices());
    const inp_impulse_def_t impulses[] = {{112, "mlookup"}, {113, "mlookdown"}, {0, nullptr}};
    ASSERT_TRUE(tw_inp_init_input(impulses));
    ASSERT_TRUE(tw__inp_bind_impulse(tw__inp_get_trigger_name("MOUSEUP"), tw__inp_get_impulse_name("mlookup")));
    ASSERT_TRUE(tw__inp_bind_impulse(tw__inp_get_trigger_name("MOUSEDOWN"), tw__inp_get_impulse_name("mlookdown")));
    exec("set m_sensitivity 2");
    // Code 258 is MOUSEUP, bound to impulse 112: a distance of 3 times sensitivity 2 reads as 6.
    ASSERT_TRUE(host_input_press(258, 3.0f));
    EXPECT_FLOAT_EQ(tw_inp_impulse_value(112), 6.0f);
    // Zero clears the movement, so the readings after the inversion come from the next press
    // alone.
    ASSERT_TRUE(host_input_press(258, 0.0f));
    exec("set m_invert 1");
    ASSERT_TRUE(host_input_press(258, 3.0f));   // up now moves the view down
    EXPECT_FLOAT_EQ(tw_inp_impulse_value(112), 0.0f);
    EXPECT_FLOAT_EQ(tw_inp_impulse_value(113), 6.0f);
    exec("set m_sensitivity 0");                // refused: below 0.01
    EXPECT_FLOAT_EQ(host_settings()->mouse_scale, 2.0f);
}

}  // namespace
