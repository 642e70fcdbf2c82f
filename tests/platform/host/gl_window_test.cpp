// The GL device in an SDL2 window on a display: Xvfb, started by the test, is the display. The
// window's frame is drawn and read back, and a key and a mouse click put into SDL's event queue
// reach the host's input as the UI's events: the key with its scan code and character, the
// left button as the UI's first button at the point of the reference screen it was pressed on.
#include <SDL2/SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/host/input.h"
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

class gl_window_test : public gl_frame_test_t {
protected:
    void SetUp() override
    {
        gl_frame_test_t::SetUp();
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
            execl(xvfb_program, "Xvfb", display.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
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
        gl_frame_test_t::TearDown();   // the window goes with the host's reset
        unsetenv("DISPLAY");
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }

    pid_t xvfb = -1;
    std::string display;
};

TEST_F(gl_window_test, a_window_draws_its_frame_and_passes_a_key_and_a_click_to_the_ui)
{
    open_frame(320, 240, gl_output_t::window);
    ASSERT_FALSE(HasFatalFailure());
    c_item_t* unlit = program("/shaders/arb/unlit.fgl");
    const float clear[3] = {0.0f, 0.5f, 0.25f};
    frame(clear, [&] {
        tw_gfx_begin_statechange(fb);
        tw_gfx_texture_shader(fb, unlit);
        tw_gfx_end_statechange(fb);
        draw_quads({{{{0, 0, 10}, {0, 20, 10}, {20, 20, 10}, {20, 0, 10}}, {0, 0, -1}}});
    });
    tw_gfx_swapbuffers(fb);
    read_back();
    EXPECT_NEAR(at(40, 200).g, 128, 3) << "the clear colour, bottom left";
    EXPECT_EQ(at(280, 40).sum(), 3 * 255) << "the quad, top right";

    ASSERT_TRUE(tw_inp_init_devices());
    ui_event_t e;
    while (host_input_next_ui_event(&e)) {
    }
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    key.type = SDL_KEYUP;
    key.key.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    click.button.x = 80;    // a quarter across
    click.button.y = 180;   // a quarter up from the bottom
    ASSERT_EQ(SDL_PushEvent(&click), 1);
    tw_gfx_swapbuffers(fb);   // the frame's swap takes the window's events

    bool key_down = false;
    bool key_up = false;
    bool button_down = false;
    f32 ref_w = 0;
    f32 ref_h = 0;
    ui_get_reference_mode(&ref_w, &ref_h);
    while (host_input_next_ui_event(&e)) {
        if (e.type == ui_ev_key_down && e.key == 30) key_down = e.character == 'a';
        if (e.type == ui_ev_key_up && e.key == 30) key_up = true;
        if (e.type == ui_ev_mouse_down) {
            button_down = e.buttons == ui_mouse_first;
            EXPECT_NEAR(e.x, ref_w / 4, 4.0f);
            EXPECT_NEAR(e.y, ref_h / 4, 4.0f);
        }
    }
    EXPECT_TRUE(key_down) << "A down, typing 'a'";
    EXPECT_TRUE(key_up);
    EXPECT_TRUE(button_down) << "the left button as the UI's first button";
}

}  // namespace
