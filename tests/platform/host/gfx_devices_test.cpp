// The headless graphics device model and windows: the default model, the rules of mode setting
// and pixel-format choice, handle checks, frame buffers bound to windows, capability settings,
// and the recording back end's log of render state and line draws.
#include "platform/host/gfx_devices.h"

#include <cstring>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tests/support/gfx_target.h"

namespace {

// Each test starts and ends with a reset of the host model, so drivers, windows, settings and
// armed failures from one test don't reach the next. The device pointer is looked up afresh after
// the reset, because it has to belong to the model the test then works on.
class gfx_devices_t : public testing::Test {
protected:
    void SetUp() override
    {
        host_reset_all();
        headless = host_gfx_find_device("gl", "headless");
        ASSERT_NE(headless, nullptr);
    }
    void TearDown() override { host_reset_all(); }

    // The device initialised, as the video start-up leaves it before the mode.
    void start_device()
    {
        // The order matters: a device refuses to initialise until the devices have been started.
        // No mode is set here, so tests that need one call tw_gfx_mode_init themselves.
        ASSERT_TRUE(tw_gfx_init_devices());
        ASSERT_TRUE(tw_gfx_device_init(headless));
    }

    gfx_device_t* headless = nullptr;
};

TEST_F(gfx_devices_t, default_model_is_one_gl_driver_with_one_headless_device)
{
    ASSERT_EQ(tw_gfx_driver_count(), 1);
    gfx_driver_t* gl = tw_gfx_driver_get(0);
    EXPECT_STREQ(tw_gfx_driver_name(gl), "gl");
    ASSERT_EQ(tw_gfx_device_count(gl), 1);
    EXPECT_EQ(tw_gfx_device_get(gl, 0), headless);
    // An index equal to the count gives null, so a caller can notice it has run past the end.
    EXPECT_EQ(tw_gfx_device_get(gl, 1), nullptr);

    const gfx_mode_t expected[] = {{640, 480, 16, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}, {1280, 720, 32, 60}};
    ASSERT_EQ(tw_gfx_mode_count(headless), 4);
    for (i32 i = 0; i < 4; ++i) {
        gfx_mode_t m{};
        ASSERT_TRUE(tw_gfx_mode_get(headless, i, &m));
        EXPECT_EQ(m.width, expected[i].width);
        EXPECT_EQ(m.height, expected[i].height);
        EXPECT_EQ(m.bits, expected[i].bits);
        EXPECT_EQ(m.refresh, expected[i].refresh);
    }
    // Filled with ones so that the zero width read below proves the failed call cleared its
    // output.
    gfx_mode_t none{1, 1, 1, 1};
    // Four modes take indices 0 to 3, so 4 is the first one past the end.
    EXPECT_FALSE(tw_gfx_mode_get(headless, 4, &none));
    EXPECT_EQ(none.width, 0);

    EXPECT_TRUE(tw_gfx_is_path_available(headless, 1));
    EXPECT_TRUE(tw_gfx_is_path_available(headless, 3));
    EXPECT_FALSE(tw_gfx_is_path_available(headless, 2));
    EXPECT_EQ(tw_gfx_get_path(), 0);   // no device initialised
    start_device();
    // Paths 1 and 3 are both available, and the initialised device reports 3.
    EXPECT_EQ(tw_gfx_get_path(), 3);
    EXPECT_TRUE(tw_gfx_is_active());
    EXPECT_TRUE(tw_oswindow_is_application_active());
}

// Mode setting on the headless device (modes 0-3, all at 60 Hz; windows allowed unless the row
// says otherwise).
struct mode_init_case_t {
    const char* name;
    bool windowed_allowed;
    // Index -1 stands for the desktop mode and 0 upwards for the listed modes. A refresh of 0 asks
    // for the default rate.
    i32 index, refresh;
    bool fullscreen;
    bool ok;
    // Compared when ok is true; refused rows hold 0 here as a filler.
    i32 set_refresh;   // what the device runs at afterwards
};

// The rate counts in fullscreen alone. Mode 2 runs at 60, so fullscreen at 75 is refused, while
// mode 1 in a window accepts the same 75 and reports 60 afterwards. A device that refuses windows
// still takes the desktop mode in fullscreen.
const mode_init_case_t mode_init_cases[] = {
    {"fullscreen_at_the_modes_rate", true, 2, 60, true, true, 60},
    {"fullscreen_at_the_default_rate", true, 2, 0, true, true, 60},
    {"fullscreen_at_a_rate_the_mode_lacks", true, 2, 75, true, false, 0},
    {"fullscreen_index_past_the_modes", true, 4, 0, true, false, 0},
    {"fullscreen_desktop_mode", true, -1, 0, true, true, 60},
    {"index_below_the_desktop_mode", true, -2, 0, false, false, 0},
    {"window_ignores_the_rate", true, -1, 85, false, true, 60},
    {"window_of_a_listed_mode", true, 1, 75, false, true, 60},
    {"window_on_a_fullscreen_only_device", false, -1, 0, false, false, 0},
    {"fullscreen_on_a_fullscreen_only_device", false, -1, 0, true, true, 60},
};

// Joins the fixture with the table row, so the reset in SetUp runs for each row and no row sees a
// mode set by the one before.
class gfx_devices_mode_init_t : public gfx_devices_t, public testing::WithParamInterface<mode_init_case_t> {};

TEST_P(gfx_devices_mode_init_t, sets_a_mode_by_the_device_rules)
{
    const mode_init_case_t& c = GetParam();
    ASSERT_TRUE(host_gfx_set_windowed(headless, c.windowed_allowed));
    // Mode 0 at the default rate in fullscreen is a valid request once the device is initialised,
    // so the refusal here can come from nothing but the missing initialisation.
    EXPECT_FALSE(tw_gfx_mode_init(headless, 0, 0, true)) << "a device that is not initialised takes no mode";
    start_device();
    EXPECT_EQ(tw_gfx_mode_init(headless, c.index, c.refresh, c.fullscreen), c.ok);
    // Start values that no row expects: 99 for the numbers and the opposite of the requested flag.
    // If an accepted mode left an output unwritten, the comparisons below would fail.
    i32 index = 99, refresh = 99;
    bool fullscreen = !c.fullscreen;
    // Reading the current mode succeeds exactly when setting it did, so a refused request must
    // leave the device with no mode.
    ASSERT_EQ(host_gfx_current_mode(headless, &index, &refresh, &fullscreen), c.ok);
    if (c.ok) {
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(refresh, c.set_refresh);
        EXPECT_EQ(fullscreen, c.fullscreen);
    }
}

// The row's name becomes part of the test's name, so names in the table have to stay distinct.
INSTANTIATE_TEST_SUITE_P(cases, gfx_devices_mode_init_t, testing::ValuesIn(mode_init_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(gfx_devices_t, device_init_needs_the_devices_started_and_can_be_made_to_fail)
{
    EXPECT_FALSE(tw_gfx_device_init(headless));
    ASSERT_TRUE(tw_gfx_init_devices());
    // Arms one failure: the next initialisation fails although the devices are started, and the
    // one after it goes through.
    host_gfx_fail_next(host_gfx_fail_t::device_init, 1);
    EXPECT_FALSE(tw_gfx_device_init(headless));
    EXPECT_TRUE(tw_gfx_device_init(headless));
    // A mode is set first so that the shutdown has both an initialised device and a current mode
    // to drop.
    ASSERT_TRUE(tw_gfx_mode_init(headless, 0, 0, true));
    tw_gfx_shutdown_devices();
    EXPECT_FALSE(host_gfx_device_initialised(headless));
    // The three outputs may be null when just the yes or no answer is wanted.
    EXPECT_FALSE(host_gfx_current_mode(headless, nullptr, nullptr, nullptr));
}

TEST_F(gfx_devices_t, pixelformat_choice_takes_exact_colour_enough_depth_and_every_flag)
{
    // The ids are left at 0 here; the chosen format comes back with its place in this list,
    // counted from 1. The second entry has the right colour and depth for a 32/16 request but not
    // the full set of game flags.
    const gfx_pixelformat_t formats[] = {{16, 16, gfx_pf_game_flags, 0},
                                         {32, 16, gfx_pf_draw_to_window | gfx_pf_rgba, 0},
                                         {32, 24, gfx_pf_game_flags, 0}};
    ASSERT_TRUE(host_gfx_set_formats(headless, formats, 3));
    // The third format could serve this request, so the refusal below is down to the device and
    // not to the list.
    const gfx_pixelformat_t request{32, 16, gfx_pf_game_flags, 0};
    gfx_pixelformat_t chosen{};
    EXPECT_FALSE(tw_gfx_pixelformat_choose(headless, &request, &chosen)) << "device not initialised";
    start_device();

    struct row_t {
        const char* name;
        gfx_pixelformat_t request;
        bool ok;
        i32 id;   // 1-based place in the list above
    };
    // In the first row the 16-bit format fails on colour and the second on flags, which leaves the
    // third, whose depth of 24 covers the 16 asked for. When just the rgba flag is asked, the
    // second format fits already and wins by coming first, with no preference for the deeper one.
    const row_t rows[] = {
        {"deeper_depth_serves_a_shallower_request", {32, 16, gfx_pf_game_flags, 0}, true, 3},
        {"missing_flags_rule_a_format_out", {32, 16, gfx_pf_double_buffer, 0}, true, 3},
        {"fewer_flags_asked_take_the_first_fit", {32, 16, gfx_pf_rgba, 0}, true, 2},
        {"colour_bits_must_match_exactly", {24, 16, 0, 0}, false, 0},
        {"depth_above_every_format", {16, 24, gfx_pf_game_flags, 0}, false, 0},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        // Sevens make a leftover visible: a refused request must bring the id back to 0.
        chosen = gfx_pixelformat_t{7, 7, 7, 7};
        EXPECT_EQ(tw_gfx_pixelformat_choose(headless, &r.request, &chosen), r.ok);
        EXPECT_EQ(chosen.id, r.id);
    }
}

TEST_F(gfx_devices_t, stale_and_foreign_handles_are_refused)
{
    gfx_driver_t* spare = tw_gfx_driver_register("spare");
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(tw_gfx_driver_register("SPARE"), nullptr) << "names are unique without regard to case";
    gfx_device_t* dev = host_gfx_add_device(spare, "spare0", "");
    ASSERT_TRUE(host_gfx_add_mode(dev, 640, 480, 16, 60));
    start_device();
    ASSERT_TRUE(tw_gfx_device_init(dev));
    // A driver can't go while a device of its own is initialised. Shutting that device down first
    // lets the same call succeed.
    EXPECT_FALSE(tw_gfx_driver_unregister(spare)) << "one of its devices is initialised";
    tw_gfx_device_shutdown(dev);
    EXPECT_TRUE(tw_gfx_driver_unregister(spare));
    EXPECT_EQ(tw_gfx_driver_count(), 1);

    // After the unregistering, dev is a handle the model once knew, while foreign is one it never
    // made. Neither is null, so a null check alone would not refuse them; the calls must answer
    // with zero, false or null.
    gfx_device_t foreign{};
    for (gfx_device_t* d : {dev, &foreign}) {
        EXPECT_EQ(tw_gfx_mode_count(d), 0);
        EXPECT_FALSE(tw_gfx_device_init(d));
        EXPECT_EQ(tw_gfx_device_get_hw_state(d), nullptr);
        EXPECT_FALSE(tw_gfx_is_path_available(d, 1));
    }
    // The driver handle has gone stale as well, and its queries give an empty answer in the same
    // way.
    EXPECT_EQ(tw_gfx_device_count(spare), 0);
    EXPECT_EQ(tw_gfx_driver_name(spare), nullptr);
}

TEST_F(gfx_devices_t, frame_buffer_reports_the_size_of_its_window_while_the_window_lives)
{
    ASSERT_TRUE(tw_oswindow_init("Tarnwold 3", "game", 100));
    start_device();
    const gfx_pixelformat_t format{32, 24, gfx_pf_game_flags, 1};
    oswindow_t* window = tw_oswindow_create(oswindow_kind_main, nullptr, &format, 800, 600, false);
    ASSERT_NE(window, nullptr);
    // The device is initialised and the window exists, so the missing mode is the one thing that
    // stops the frame buffer. The same call succeeds after the mode is set.
    EXPECT_EQ(tw_gfx_fbuffer_create(headless, window, &format), nullptr) << "no mode set yet";
    ASSERT_TRUE(tw_gfx_mode_init(headless, -1, 0, false));
    gfx_fbuffer_t* fb = tw_gfx_fbuffer_create(headless, window, &format);
    ASSERT_NE(fb, nullptr);
    i32 w = 0, h = 0;
    EXPECT_TRUE(tw_gfx_get_window_size(fb, &w, &h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);

    EXPECT_TRUE(tw_oswindow_destroy(nullptr)) << "null means the main window";
    EXPECT_EQ(host_oswindow_count(-1), 0);
    // The frame buffer outlives its window: its size can no longer be read and the width is set to
    // 0, but it still has to be destroyed on its own to bring the live count to zero.
    EXPECT_FALSE(tw_gfx_get_window_size(fb, &w, &h));
    EXPECT_EQ(w, 0);
    tw_gfx_fbuffer_destroy(fb);
    EXPECT_EQ(host_gfx_live_fbuffers(), 0);
    // A destroyed frame buffer is refused too, so a handle kept too long gets false.
    EXPECT_FALSE(tw_gfx_get_window_size(fb, &w, &h));
}

TEST_F(gfx_devices_t, windows_need_init_and_die_with_their_parent)
{
    // Refused because tw_oswindow_init has not run yet; the size is a good one, as the later call
    // with the same arguments shows.
    EXPECT_EQ(tw_oswindow_create(oswindow_kind_main, nullptr, nullptr, 640, 480, false), nullptr);
    ASSERT_TRUE(tw_oswindow_init("Tarnwold 3", "game", 100));
    EXPECT_EQ(tw_oswindow_create(oswindow_kind_main, nullptr, nullptr, 0, 480, false), nullptr);
    oswindow_t* main = tw_oswindow_create(oswindow_kind_main, nullptr, nullptr, 640, 480, false);
    // This window has main as its parent, while the parking window has none. That difference
    // decides which of them survives when main is destroyed.
    oswindow_t* child = tw_oswindow_create(7, main, nullptr, 10, 10, false);
    oswindow_t* parking = tw_oswindow_create(oswindow_kind_parking, nullptr, nullptr, 1, 1, false);
    ASSERT_TRUE(main && child && parking);
    // The two refused creations above used up no number, so the first window that really exists is
    // #1.
    EXPECT_STREQ(host_oswindow_label(main), "#1");
    EXPECT_EQ(tw_oswindow_get_window(oswindow_kind_main), main);

    EXPECT_FALSE(host_oswindow_visible(main));
    EXPECT_TRUE(tw_oswindow_show(nullptr));
    EXPECT_TRUE(host_oswindow_visible(main));

    EXPECT_TRUE(tw_oswindow_destroy(main));
    // Three windows less main and its child leaves one, the parking window.
    EXPECT_EQ(host_oswindow_count(-1), 1);
    EXPECT_EQ(host_oswindow_count(oswindow_kind_parking), 1);
    EXPECT_FALSE(tw_oswindow_destroy(child)) << "already gone with its parent";
    EXPECT_FALSE(tw_oswindow_hide(nullptr)) << "no main window left";

    // One failure is armed, so the first creation fails and the identical second one succeeds.
    host_oswindow_fail_next(1);
    EXPECT_EQ(tw_oswindow_create(oswindow_kind_main, nullptr, nullptr, 640, 480, false), nullptr);
    EXPECT_NE(tw_oswindow_create(oswindow_kind_main, nullptr, nullptr, 640, 480, false), nullptr);
    // Two windows are open at this point, the parking window and the new main one, and the
    // shutdown must close both.
    tw_oswindow_shutdown();
    EXPECT_EQ(host_oswindow_count(-1), 0);
}

// Without a window on a display a web link and the deactivation are only logged; a link that is
// no web link is refused with a message whatever the display, so that nothing else reaches the
// desktop.
TEST_F(gfx_devices_t, links_are_logged_headless_and_only_web_links_pass)
{
    ASSERT_TRUE(tw_oswindow_init("Tarnwold 3", "game", 100));
    oswindow_t* main = tw_oswindow_create(oswindow_kind_main, nullptr, nullptr, 640, 480, false);
    ASSERT_NE(main, nullptr);
    // Drops the calls logged by the set-up, so that the deactivation is call 0 below.
    host_gfx_clear_calls();
    tw_oswindow_deactivate(main);
    EXPECT_TRUE(tw_oswindow_open_link(main, "https://x"));
    // The scheme is matched without regard to case but logged as it was given, and a null window
    // is logged as 0.
    EXPECT_TRUE(tw_oswindow_open_link(nullptr, "HTTP://example.org/a?b=1"));
    ASSERT_EQ(host_gfx_call_count(), 3);
    EXPECT_STREQ(host_gfx_call(0), "oswindow_deactivate(#1)");
    EXPECT_STREQ(host_gfx_call(1), "oswindow_open_link(#1, https://x)");
    EXPECT_STREQ(host_gfx_call(2), "oswindow_open_link(0, HTTP://example.org/a?b=1)");
    EXPECT_EQ(log_count_containing(msg_error, ""), 0);
    for (const char* refused : {"/bin/sh", "file:///etc/passwd", "https://", "https://x; rm -rf ~", "ftp://x"}) {
        SCOPED_TRACE(refused);
        // Cleared on each turn, so the count of 1 belongs to this link alone.
        host_messages_reset();
        EXPECT_FALSE(tw_oswindow_open_link(main, refused));
        EXPECT_EQ(log_count(msg_error, std::string("[oswindow] link refused, not a web link: ") + refused), 1);
    }
    EXPECT_FALSE(tw_oswindow_open_link(main, nullptr));
    tw_oswindow_shutdown();
}

TEST_F(gfx_devices_t, capability_settings_take_only_their_own_values)
{
    gfx_device_setting_t* first = tw_gfx_device_get_hw_state(headless);
    std::vector<std::string> names;
    // The settings form a linked list that ends in null. The walk keeps their order, so the
    // comparison below checks the order as well as the names.
    for (gfx_device_setting_t* s = first; s; s = s->next) names.push_back(s->name);
    const std::vector<std::string> expected = {"device_switch",  "tex_depth",      "tex_detail", "tex_filter_min",
                                               "tex_filter_mag", "tex_filter_mip", "anisotropy", "driver_version"};
    EXPECT_EQ(names, expected);

    // Added after the list was compared, since two more settings would break the expected eight.
    // The arguments give the default text "4" and the range 1 to 16.
    gfx_device_setting_t* aniso = host_gfx_add_setting(headless, "aniso_test", "4", false, false, 1, 16);
    // A range of 0 to -1 is empty, and such a setting gets no function for reading its minimum.
    gfx_device_setting_t* version = host_gfx_add_setting(headless, "version_test", "headless 1", true, true, 0, -1);
    ASSERT_TRUE(aniso && version);
    ASSERT_NE(aniso->get_min_text, nullptr);
    EXPECT_EQ(version->get_min_text, nullptr);
    struct row_t {
        const char* name;
        gfx_device_setting_t* setting;
        const char* text;
        bool ok;
        const char* after;
    };
    // The rows run in order on the same setting and build on each other. The first stores 16, the
    // three refusals must leave it there, and "+2" is then accepted and read back as plain "2".
    const row_t rows[] = {
        {"in_range", aniso, "16", true, "16"},
        {"above_the_range", aniso, "17", false, "16"},
        {"below_the_range", aniso, "0", false, "16"},
        {"not_a_number", aniso, "8x", false, "16"},
        {"signed_in_range", aniso, "+2", true, "2"},
        {"read_only_refuses_everything", version, "2", false, "headless 1"},
    };
    char text[64];
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.setting->set_text(r.setting, r.text), r.ok);
        r.setting->get_text(r.setting, text, sizeof text, 0);
        EXPECT_STREQ(text, r.after);
    }
    // A size of 5 leaves room for four characters and the terminator, so "headless 1" is cut to
    // "head" and the return value is the 4 characters written.
    EXPECT_EQ(version->get_text(version, text, 5, 0), 4);
    EXPECT_STREQ(text, "head");
    // The default is kept apart from the current value: it is still 4 although the setting now
    // holds 2.
    aniso->get_default_text(aniso, text, sizeof text);
    EXPECT_STREQ(text, "4");
}

TEST_F(gfx_devices_t, calls_are_logged_with_names_and_labels)
{
    ASSERT_TRUE(tw_oswindow_init("Tarnwold 3", "game", 100));
    start_device();
    oswindow_t* w = tw_oswindow_create(oswindow_kind_main, nullptr, nullptr, 320, 200, true);
    ASSERT_NE(w, nullptr);
    // Null and the window itself mean the same window here but are logged differently, as 0 and
    // #1: the log shows the argument as passed.
    tw_oswindow_hide(nullptr);
    tw_oswindow_destroy(w);
    const std::vector<std::string> calls = calls_starting();
    // In the creation line, 2 is the main kind, the first 0 the missing parent, 0/0 the missing
    // format, and the closing 1 the true flag.
    const std::vector<std::string> expected = {"oswindow_init(Tarnwold 3, game, 100)", "gfx_init_devices()",
                                               "gfx_device_init(headless)", "oswindow_create(2, 0, 0/0, 320, 200, 1)",
                                               "oswindow_hide(0)", "oswindow_destroy(#1)"};
    EXPECT_EQ(calls, expected);
    host_reset_all();
    EXPECT_EQ(host_gfx_call_count(), 0);
}

// A prefix longer than the calls before the one it names is compared only as far as each call
// goes: the search passes the short calls and finds its own.
// The program's log keeps the frame being drawn: over many frames it stays one frame long, and
// the calls between frames (a splash, a swap) stay until the next frame begins.
TEST_F(gfx_devices_t, a_log_of_frames_only_stays_one_frame_long)
{
    start_device();
    // One frame adds three calls to the log: begin, end and swap.
    const auto frame = [&] {
        tw_gfx_begin_frame(headless);
        tw_gfx_end_frame(headless);
        tw_gfx_swapbuffers(nullptr);
    };
    frame();
    // Includes the two start-up calls as well as the frame's three, so it is 5, and a hundred more
    // frames bring the log to 305.
    const i32 one_frame = host_gfx_call_count();
    for (int i = 0; i < 100; ++i) frame();
    EXPECT_EQ(host_gfx_call_count(), one_frame + 100 * 3);   // tests keep every call by default

    host_gfx_log_frames_only(true);
    // Each begin drops what was logged before it, start-up calls included. After a thousand frames
    // the last begin, end and swap remain.
    for (int i = 0; i < 1000; ++i) frame();
    EXPECT_EQ(host_gfx_call_count(), 3);
    EXPECT_STREQ(host_gfx_call(0), "gfx_begin_frame(headless)");
    tw_gfx_begin_frame(headless);   // a nested begin keeps the frame's calls
    // The first begin emptied the log and left itself as its one entry. This one comes before an
    // end, so it adds to the log and the count is 2; if it emptied the log too, the count would be
    // 1.
    tw_gfx_begin_frame(headless);
    EXPECT_EQ(host_gfx_call_count(), 2);
    // Two ends close the two begins, so the nesting is back to zero.
    tw_gfx_end_frame(headless);
    tw_gfx_end_frame(headless);
    host_reset_all();
    EXPECT_FALSE(host_gfx_logs_frames_only());
}

TEST_F(gfx_devices_t, a_call_is_found_past_calls_shorter_than_the_prefix)
{
    host_gfx_record("gfx_cache_push()");
    host_gfx_record("gfx_draw(fb1, 6, 6)");
    EXPECT_EQ(host_gfx_find_call("gfx_draw(fb1, 6, 6)", 0), 1);
    // The first call matches the start of this prefix but stops short of its end. That must not
    // count as a find, and the search gives -1.
    EXPECT_EQ(host_gfx_find_call("gfx_cache_push() and more", 0), -1);
}

// The recorded render state: programs and textures by the path they were mapped by, streams by
// their counts, fog by its colour.
TEST_F(gfx_devices_t, render_state_calls_are_logged_with_their_values)
{
    c_item_t program{};
    char name[] = "/shaders/arb/lit.fgl";
    program.name = name;
    // The first word is the index count, which the log line shows as 12.
    const uintptr_t stream[8] = {12};
    u32 fog[9] = {};
    const f32 red = 0.5f;
    // The fog record holds its colour as float bits in u32 words, red at word 5. Copying the bytes
    // keeps the bits; a plain assignment would convert 0.5 to the integer 0. Green and blue stay
    // zero, hence 0.500 0.000 0.000 in the log.
    std::memcpy(fog + 5, &red, sizeof red);
    tw_gfx_texture_shader(nullptr, &program);
    tw_gfx_vertex_shader(nullptr, nullptr);
    tw_gfx_index_stream(nullptr, stream);
    tw_gfx_fog(nullptr, fog);
    tw_gfx_fog(nullptr, nullptr);
    const std::vector<std::string> calls = calls_starting();
    const std::vector<std::string> expected = {"gfx_texture_shader(0, /shaders/arb/lit.fgl)", "gfx_vertex_shader(0, 0)",
                                               "gfx_index_stream(0, 12)", "gfx_fog(0, 0.500 0.000 0.000)",
                                               "gfx_fog(0, 0)"};
    EXPECT_EQ(calls, expected);
}

// Line draws: the primitive comes from the index stream bound since the last draw, the points and
// colour from the vertex stream's position and colour fibres (any stride); a line draw without
// readable streams, or an unknown primitive, is refused.
struct line_draw_case_t {
    const char* name;
    uintptr_t primitive;
    bool positions;        // the vertex stream carries the position fibre
    // Passed to the draw as both the vertex count and the index count.
    i32 vertices;          // drawn
    // Each row sets either this or the error and leaves the other null.
    const char* logged;    // the draw's log line, or null when refused
    const char* error;     // the refusal, or null
};
// The test binds two vertices, so asking for 4 goes past the stream and is refused. The unknown
// primitive gets a message without the word "line", because the back end can't tell it for a line
// draw.
const line_draw_case_t line_draw_cases[] = {
    {"segment", gfx_prim_lines, true, 2, "gfx_draw(0, 2, 2, lines 0x11223344: 1.00 2.00 3.00, 4.00 5.00 6.00)",
     nullptr},
    {"strip", gfx_prim_line_strip, true, 2, "gfx_draw(0, 2, 2, line_strip 0x11223344: 1.00 2.00 3.00, 4.00 5.00 6.00)",
     nullptr},
    {"more_vertices_than_bound", gfx_prim_lines, true, 4, nullptr, "[gfx] line draw refused (4 vertices, 4 indices)"},
    {"no_positions", gfx_prim_lines, false, 2, nullptr, "[gfx] line draw refused (2 vertices, 2 indices)"},
    {"unknown_primitive", 7, true, 2, nullptr, "[gfx] draw refused (2 vertices, 2 indices)"},
};
class gfx_line_draw_t : public gfx_devices_t, public testing::WithParamInterface<line_draw_case_t> {};

TEST_P(gfx_line_draw_t, logs_its_points_or_is_refused)
{
    const line_draw_case_t& c = GetParam();
    // Positions 16 bytes apart (a spare float after each), one colour for every vertex.
    const f32 points[8] = {1, 2, 3, -1, 4, 5, 6, -1};
    const u32 colour = 0x11223344u;
    // Word 0 is the vertex count and word 1 a bit mask of the fibres present. The rest starts at
    // zero and is filled in for each fibre below.
    uintptr_t vertices[gfx_vertex_stream_words] = {2, 1u << gfx_fibre_colour};
    // A fibre's words start after the header, at its number times the words per fibre.
    uintptr_t* position = vertices + gfx_stream_header_words + gfx_fibre_position * gfx_fibre_words;
    uintptr_t* colours = vertices + gfx_stream_header_words + gfx_fibre_colour * gfx_fibre_words;
    // The position pointer and stride are written in each case, but the bit just for rows that
    // have positions. The no_positions row thus shows that the mask decides, whatever the fibre's
    // words hold.
    if (c.positions) vertices[1] |= 1u << gfx_fibre_position;
    position[gfx_fibre_data_word] = reinterpret_cast<uintptr_t>(points);
    // A stride of 16 bytes puts the second vertex at points[4], so the log reads 4 5 6 and the -1
    // after each position is skipped.
    position[gfx_fibre_stride_word] = 4 * sizeof(f32);
    // The colour stride stays 0, so both vertices read this one value.
    colours[gfx_fibre_data_word] = reinterpret_cast<uintptr_t>(&colour);
    const uintptr_t indices[gfx_index_stream_words] = {2, c.primitive};
    tw_gfx_vertex_stream(nullptr, vertices);
    tw_gfx_index_stream(nullptr, indices);
    // Messages and calls are cleared after the binds, so what is counted below comes from the draw
    // alone. The bound streams outlast this clearing.
    host_messages_reset();
    host_gfx_clear_calls();
    tw_gfx_draw(nullptr, c.vertices, c.vertices);
    if (c.logged) {
        ASSERT_EQ(host_gfx_call_count(), 1);
        EXPECT_STREQ(host_gfx_call(0), c.logged);
    } else {
        EXPECT_EQ(host_gfx_call_count(), 0);
    }
    if (c.error) {
        EXPECT_EQ(log_count(msg_error, c.error), 1);
    } else {
        EXPECT_EQ(log_count_containing(msg_error, ""), 0);
    }
    // Line draws add nothing to the triangle count, whether they were logged or refused.
    EXPECT_EQ(host_gfx_stat(gfx_stat_triangles), 0u);
    // A refused draw uses up its binds as well. If the two-vertex line stream were still bound,
    // drawing 3 would be refused like the row that asks for 4.
    tw_gfx_draw(nullptr, 3, 3);   // the binds are used up: a plain triangle draw
    EXPECT_STREQ(host_gfx_call(host_gfx_call_count() - 1), "gfx_draw(0, 3, 3)");
}
INSTANTIATE_TEST_SUITE_P(cases, gfx_line_draw_t, testing::ValuesIn(line_draw_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A triangle draw whose bound stream carries positions keeps a copy of its vertices (read by the
// stride: here a spare float after each position), their first coordinates and the u16 indices;
// a draw without positions keeps none, and clearing the log forgets them.
TEST_F(gfx_devices_t, a_triangle_draw_with_positions_keeps_its_geometry)
{
    const f32 points[12] = {1, 2, 3, -1, 4, 5, 6, -1, 7, 8, 9, -1};
    const f32 uvs[6] = {0, 0, 1, 0, 0.5f, 1};
    const u16 triangle[3] = {2, 0, 1};
    uintptr_t vertices[gfx_vertex_stream_words] = {3, (1u << gfx_fibre_position) | (1u << gfx_fibre_texcoord0)};
    uintptr_t* position = vertices + gfx_stream_header_words + gfx_fibre_position * gfx_fibre_words;
    uintptr_t* texcoord = vertices + gfx_stream_header_words + gfx_fibre_texcoord0 * gfx_fibre_words;
    position[gfx_fibre_data_word] = reinterpret_cast<uintptr_t>(points);
    position[gfx_fibre_stride_word] = 4 * sizeof(f32);
    position[gfx_fibre_format_word] = gfx_format_float3;
    texcoord[gfx_fibre_data_word] = reinterpret_cast<uintptr_t>(uvs);
    texcoord[gfx_fibre_stride_word] = 2 * sizeof(f32);
    texcoord[gfx_fibre_format_word] = gfx_format_float2;
    // The third word points at the u16 indices, which the line draws left at zero.
    uintptr_t indices[gfx_index_stream_words] = {3, gfx_prim_triangles, reinterpret_cast<uintptr_t>(triangle)};
    // Cleared before the binds this time, so they take places 0 and 1 in the log and the draw
    // takes place 2.
    host_gfx_clear_calls();
    tw_gfx_vertex_stream(nullptr, vertices);
    tw_gfx_index_stream(nullptr, indices);
    // The draw below still keeps three vertices, so the count must have been taken at the bind and
    // not read from this record again.
    vertices[0] = 0;   // the binder's record may change after the bind
    tw_gfx_draw(nullptr, 3, 3);
    tw_gfx_draw(nullptr, 3, 3);   // the binds are used up
    ASSERT_EQ(host_gfx_mesh_count(), 1);
    const host_gfx_mesh_t* mesh = host_gfx_mesh(0);
    EXPECT_EQ(mesh->call, 2);   // after the two binds
    EXPECT_STREQ(host_gfx_call(mesh->call), "gfx_draw(0, 3, 3)");
    // Nine floats from twelve: the stride steps over the -1 after each position.
    EXPECT_EQ(mesh->positions, (std::vector<f32>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(mesh->texcoords, (std::vector<f32>{0, 0, 1, 0, 0.5f, 1}));
    // The mask has no colour bit, so the copy has no colours.
    EXPECT_TRUE(mesh->colours.empty());
    EXPECT_EQ(mesh->indices, (std::vector<u16>{2, 0, 1}));
    EXPECT_EQ(host_gfx_mesh(1), nullptr);
    // The meshes refer to calls by their place in the log, so they have to go when the log is
    // cleared.
    host_gfx_clear_calls();
    EXPECT_EQ(host_gfx_mesh_count(), 0);
}

}  // namespace

namespace {

TEST_F(gfx_devices_t, the_desktop_mode_is_the_models_and_unknown_when_cleared)
{
    // Starts at -1 so that the values read below must have been written by the call.
    i32 w = -1, h = -1, bits = -1;
    ASSERT_TRUE(tw_gfx_desktop_res(&w, &h, &bits));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(bits, 32);
    host_gfx_set_desktop(1024, 768, 16);
    ASSERT_TRUE(tw_gfx_desktop_res(&w, &h, &bits));
    EXPECT_EQ(bits, 16);
    // A desktop of zeros means unknown: the query then fails and sets the width to 0.
    host_gfx_set_desktop(0, 0, 0);
    EXPECT_FALSE(tw_gfx_desktop_res(&w, &h, &bits));
    EXPECT_EQ(w, 0);
    // Null outputs are accepted, and the answer is still false while the desktop is unknown.
    EXPECT_TRUE(tw_gfx_desktop_res(nullptr, nullptr, nullptr) == false);
}

TEST_F(gfx_devices_t, a_flush_needs_an_initialised_device_and_is_counted)
{
    EXPECT_FALSE(tw_gfx_hw_flush(headless));
    EXPECT_FALSE(tw_gfx_hw_flush(nullptr));
    start_device();
    EXPECT_TRUE(tw_gfx_hw_flush(headless));
    EXPECT_TRUE(tw_gfx_hw_flush(headless));
    // Two and not four: the refused flushes before the start were not counted.
    EXPECT_EQ(host_gfx_flushes(headless), 2);
    // The start-up calls are in the log too, so the test asks that the flush is found and leaves
    // its place open.
    EXPECT_GE(host_gfx_find_call("gfx_hw_flush(headless)", 0), 0);
}

}  // namespace
