// The game in an SDL2 window on a display: Xvfb, started by the test, is the display. The client
// opens its video on the GL device in a window, the window's frame is read back, keys put into
// SDL's event queue type into the game client's console and run what they typed, and a mouse
// click reaches the host's input as the UI's first button at the point of the reference screen
// it was pressed on, the mouse's movement adds up over a frame's events (down the window is
// MOUSEUP), the window holds the pointer while the engine shows none; closing the window quits.
#include <SDL2/SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "platform/host/input.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/platform/host/gl_frame.h"
#include "tolv/ui_frame.h"

// SDL's input-method support connects to D-Bus when the window system starts; libdbus keeps a
// block of that connection for the life of the process, which the leak checker is told of.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

constexpr const char* xvfb_program = "/usr/bin/Xvfb";

const char* const console_layout =
    "entity \"ui.handler.system.console\" { }\n"
    "entity \"ui.comp.historyline\" { evalues { \"id\" : \"1\" \"area\" : \"0 1024 420 400\" } }\n"
    "entity \"ui.comp.logview\" { evalues { \"id\" : \"2\" \"area\" : \"0 1024 768 420\" } }\n";

class gl_window_test : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        if (access(xvfb_program, X_OK) != 0) GTEST_SKIP() << "no Xvfb here (" << xvfb_program << ")";
        // A display number no other server holds.
        for (int n = 90 + getpid() % 50; n < 200 && display.empty(); ++n) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (access(lock.c_str(), F_OK) != 0) display = ":" + std::to_string(n);
        }
        ASSERT_FALSE(display.empty());
        xvfb = fork();
        ASSERT_GE(xvfb, 0);
        if (xvfb == 0) {
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            execl(xvfb_program, "Xvfb", display.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
        for (int i = 0; i < 200 && access(socket.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(access(socket.c_str(), F_OK), 0) << "Xvfb did not start on " << display;
        setenv("DISPLAY", display.c_str(), 1);
    }

    void TearDown() override
    {
        game_client_test_t::TearDown();   // the window goes with the host's reset
        unsetenv("DISPLAY");
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }

    // A key down and up; mod is the keyboard's modifier state SDL reports with it (Caps Lock).
    static void push_key(SDL_Scancode key, Uint16 mod = KMOD_NONE)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = key;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    pid_t xvfb = -1;
    std::string display;
};

TEST_F(gl_window_test, the_game_draws_in_a_window_and_takes_keys_and_clicks_from_it)
{
    write_file("/ui/system/console.esc", console_layout);
    exec("set g_minicon 0");
    exec("set r_device mesa");
    exec("set r_mode 640x480x32x0");
    exec("set r_fullscreen 0");
    ASSERT_NE(host_gfx_add_gl_device(), nullptr);
    host_gl_set_output(gl_output_t::window);
    boot();
    run_frames(2);
    ASSERT_TRUE(host_gl_open());
    // The front end draws its black clear; the window's frame reads back as such.
    const u8* pixels = nullptr;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(host_gl_read_frame(&pixels, &width, &height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(pixels[(240 * 640 + 320) * 3 + 1], 0);

    // Keys: "echo Hi_X" and Enter typed into the console, one key a frame: the capital H and the
    // underscore with the left Shift held, the X under the keyboard's Caps Lock.
    exec("set g_console 1");
    run_frames(1);
    const auto shift = [](bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    struct typed_t { SDL_Scancode key; bool shifted; Uint16 mod; };
    const typed_t typed[] = {
        {SDL_SCANCODE_E, false, KMOD_NONE}, {SDL_SCANCODE_C, false, KMOD_NONE}, {SDL_SCANCODE_H, false, KMOD_NONE},
        {SDL_SCANCODE_O, false, KMOD_NONE}, {SDL_SCANCODE_SPACE, false, KMOD_NONE}, {SDL_SCANCODE_H, true, KMOD_NONE},
        {SDL_SCANCODE_I, false, KMOD_NONE}, {SDL_SCANCODE_MINUS, true, KMOD_NONE}, {SDL_SCANCODE_X, false, KMOD_CAPS},
        {SDL_SCANCODE_RETURN, false, KMOD_NONE},
    };
    for (const typed_t& t : typed) {
        if (t.shifted) shift(true);
        push_key(t.key, t.mod);
        if (t.shifted) shift(false);
        run_frames(1);   // the frame's swap takes the events, the next frame's UI the keys
    }
    run_frames(1);
    EXPECT_EQ(log_count(msg_message, "Hi_X"), 1) << "the console ran what the window's keys typed";

    // A click a quarter across and a quarter up from the bottom: the host's input has it as the
    // UI's first button there once the frame's swap took it.
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    click.button.x = 160;
    click.button.y = 360;
    ASSERT_EQ(SDL_PushEvent(&click), 1);
    tw_gfx_swapbuffers(game_client_ptr->fbuffer);
    f32 ref_w = 0;
    f32 ref_h = 0;
    ui_get_reference_mode(&ref_w, &ref_h);
    bool button_down = false;
    ui_event_t e;
    while (host_input_next_ui_event(&e)) {
        if (e.type != ui_ev_mouse_down) continue;
        button_down = e.buttons == ui_mouse_first;
        EXPECT_NEAR(e.x, ref_w / 4, 4.0f);
        EXPECT_NEAR(e.y, ref_h / 4, 4.0f);
    }
    EXPECT_TRUE(button_down) << "the left button as the UI's first button";

    // Mouse movement: the events of a frame add up, the mouse drawn towards the player (down the
    // window) is MOUSEUP, and the frame after the one that took it finds it gone. The window holds
    // the pointer exactly while the engine shows none.
    const i32 shown = ui_pindex();
    for (const auto& [dx, dy] : {std::pair<i32, i32>{5, 3}, {7, 4}}) {
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.xrel = dx;
        move.motion.yrel = dy;
        move.motion.x = 320;
        move.motion.y = 240;
        ASSERT_EQ(SDL_PushEvent(&move), 1);
    }
    tw_gfx_swapbuffers(game_client_ptr->fbuffer);
    const inp_trigger_t* right = tw__inp_get_trigger_name("MOUSERIGHT");
    const inp_trigger_t* up = tw__inp_get_trigger_name("MOUSEUP");
    ASSERT_TRUE(tw__inp_bind_impulse(right, tw__inp_get_impulse_name("mright")));
    ASSERT_TRUE(tw__inp_bind_impulse(up, tw__inp_get_impulse_name("mlookdown")));
    tw_inp_handle_impulses(true);
    EXPECT_EQ(tw_inp_impulse_value(111), 12.0f) << "mright: both events' movement";
    EXPECT_EQ(tw_inp_impulse_value(113), 7.0f) << "mlookdown: the mouse drawn down the window";
    host_input_next_frame();
    EXPECT_EQ(tw_inp_impulse_value(111), 12.0f) << "the frame takes it";
    host_input_next_frame();
    EXPECT_EQ(tw_inp_impulse_value(111), 0.0f) << "and the next one finds it gone";
    EXPECT_EQ(SDL_GetRelativeMouseMode() == SDL_TRUE, shown < 0);
    ASSERT_TRUE(ui_pshow(-1));
    tw_gfx_swapbuffers(game_client_ptr->fbuffer);
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_TRUE) << "held while no pointer is shown";
    if (shown >= 0) {
        ASSERT_TRUE(ui_pshow(shown));
        tw_gfx_swapbuffers(game_client_ptr->fbuffer);
        EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE) << "let go when one is shown";
    }

    // Closing the window quits the game: every process ends.
    SDL_Event close{};
    close.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    run_frames(3);
    EXPECT_EQ(log_count(msg_message, "[gl] the window was closed"), 1);
    EXPECT_EQ(host_process_count(), 0);
}

}  // namespace
