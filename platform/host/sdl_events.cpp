// The SDL2 window's events as the host's input (sdl_events.h).
#include "platform/host/sdl_events.h"

#include <SDL2/SDL.h>

#include "platform/host/host.h"
#include "platform/host/input.h"
#include "tolv/ui_frame.h"

namespace {

constexpr i32 mouse_left_code = 256;     // movement directions: left, right, up (the mouse drawn
                                         //   towards the player), down
constexpr i32 mouse_right_code = 257;
constexpr i32 mouse_up_code = 258;
constexpr i32 mouse_down_code = 259;
constexpr i32 wheel_up_code = 270;
constexpr i32 wheel_down_code = 271;
constexpr i32 mouse1_code = 262;         // the left button
constexpr i32 mouse2_code = 263;         // the right button
constexpr i32 mouse3_code = 264;         // the middle button
constexpr i32 joy1_code = 280;           // joystick button n is joy1_code + n
constexpr i32 caps_lock_code = 58;
constexpr i32 joy_buttons = 32;          // buttons with a trigger code

// The joysticks SDL opened, by the host's joystick number less one (JOYSTICK1 first).
SDL_Joystick* joysticks[inp_joystick_count] = {};
bool joysticks_started = false;

// Opens SDL's joystick device index as the next free joystick number.
void open_joystick(i32 device_index)
{
    for (SDL_Joystick*& slot : joysticks) {
        if (slot) continue;
        slot = SDL_JoystickOpen(device_index);
        if (!slot) tw_warning("[gl] SDL cannot open joystick %d (%s)", device_index, SDL_GetError());
        return;
    }
}

// The host's joystick number (1 up) of an SDL joystick instance, 0 for one not opened.
i32 joystick_number(SDL_JoystickID id)
{
    for (i32 n = 0; n < inp_joystick_count; ++n)
        if (joysticks[n] && SDL_JoystickInstanceID(joysticks[n]) == id) return n + 1;
    return 0;
}

// The joysticks are looked for once, with the first events taken; those plugged in later
// arrive as device events.
void start_joysticks()
{
    if (joysticks_started) return;
    joysticks_started = true;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        tw_warning("[gl] SDL cannot start its joysticks (%s)", SDL_GetError());
        return;
    }
    const i32 count = SDL_NumJoysticks();
    for (i32 i = 0; i < count; ++i) open_joystick(i);
}

struct key_map_t {
    SDL_Scancode scancode;
    i32 code;
};

// SDL's scan codes (USB usages) to the PC scan codes the triggers are numbered by; extended keys
// are 128 + their second byte.
constexpr key_map_t key_map[] = {
    {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_2, 3}, {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5}, {SDL_SCANCODE_5, 6}, {SDL_SCANCODE_6, 7}, {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9}, {SDL_SCANCODE_9, 10}, {SDL_SCANCODE_0, 11}, {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13}, {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20}, {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24}, {SDL_SCANCODE_P, 25}, {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27}, {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35}, {SDL_SCANCODE_J, 36}, {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38}, {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_X, 45}, {SDL_SCANCODE_C, 46}, {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48}, {SDL_SCANCODE_N, 49}, {SDL_SCANCODE_M, 50}, {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53}, {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56}, {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58}, {SDL_SCANCODE_F1, 59}, {SDL_SCANCODE_F2, 60}, {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62}, {SDL_SCANCODE_F5, 63}, {SDL_SCANCODE_F6, 64}, {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66}, {SDL_SCANCODE_F9, 67}, {SDL_SCANCODE_F10, 68}, {SDL_SCANCODE_PAUSE, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_MINUS, 74}, {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76}, {SDL_SCANCODE_KP_6, 77}, {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79}, {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83}, {SDL_SCANCODE_F11, 87}, {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_PRINTSCREEN, 183}, {SDL_SCANCODE_RALT, 184}, {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_UP, 200}, {SDL_SCANCODE_PAGEUP, 201}, {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205}, {SDL_SCANCODE_END, 207}, {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_INSERT, 210}, {SDL_SCANCODE_DELETE, 211},
    {SDL_SCANCODE_LGUI, 219}, {SDL_SCANCODE_RGUI, 220}, {SDL_SCANCODE_APPLICATION, 221},
};

// A window pixel as a point of the UI's reference screen (y up).
void move_pointer(i32 x, i32 y, i32 width, i32 height)
{
    if (width <= 0 || height <= 0) return;
    f32 ref_w = 1024.0f;
    f32 ref_h = 768.0f;
    ui_get_reference_mode(&ref_w, &ref_h);
    const f32 rx = (static_cast<f32>(x) + 0.5f) * ref_w / static_cast<f32>(width);
    const f32 ry = ref_h - (static_cast<f32>(y) + 0.5f) * ref_h / static_cast<f32>(height);
    (void)host_input_move_pointer(rx, ry);
}

}  // namespace

i32 sdl_key_trigger(i32 scancode)
{
    for (const key_map_t& k : key_map)
        if (k.scancode == scancode) return k.code;
    return 0;
}

i32 sdl_button_trigger(i32 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return mouse1_code;
    case SDL_BUTTON_RIGHT: return mouse2_code;
    case SDL_BUTTON_MIDDLE: return mouse3_code;
    default: return 0;
    }
}

void sdl_events_pump(i32 width, i32 height)
{
    // The window holds the pointer exactly while the engine shows none (the hunter's look, the
    // starters, the drags): the mouse then turns the view without ever meeting the window's edge.
    const bool hide = ui_pindex() < 0;
    if (hide != (SDL_GetRelativeMouseMode() == SDL_TRUE) && SDL_SetRelativeMouseMode(hide ? SDL_TRUE : SDL_FALSE) != 0)
        tw_verbose("[gl] SDL cannot %s the pointer (%s)", hide ? "capture" : "release", SDL_GetError());
    start_joysticks();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            tw_message("[gl] the window was closed");
            tw_cmd_execute("quit");
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (event.key.repeat) break;
            const i32 code = sdl_key_trigger(event.key.keysym.scancode);
            // Caps Lock's own press switches the lock; any other key brings the keyboard's lock.
            if (code != caps_lock_code) host_input_set_caps_lock((event.key.keysym.mod & KMOD_CAPS) != 0);
            if (code) (void)host_input_press(code, event.type == SDL_KEYDOWN ? 1.0f : 0.0f);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            move_pointer(event.button.x, event.button.y, width, height);
            const i32 code = sdl_button_trigger(event.button.button);
            if (code) (void)host_input_press(code, event.type == SDL_MOUSEBUTTONDOWN ? 1.0f : 0.0f);
            break;
        }
        case SDL_MOUSEWHEEL: {
            const i32 code = event.wheel.y > 0 ? wheel_up_code : event.wheel.y < 0 ? wheel_down_code : 0;
            if (code) {
                (void)host_input_press(code, 1.0f);
                (void)host_input_press(code, 0.0f);
            }
            break;
        }
        case SDL_JOYDEVICEADDED:
            if (!joystick_number(SDL_JoystickGetDeviceInstanceID(event.jdevice.which))) open_joystick(event.jdevice.which);
            break;
        case SDL_JOYDEVICEREMOVED:
            for (SDL_Joystick*& slot : joysticks) {
                if (!slot || SDL_JoystickInstanceID(slot) != event.jdevice.which) continue;
                SDL_JoystickClose(slot);
                slot = nullptr;
            }
            break;
        case SDL_JOYAXISMOTION: {
            // SDL reports -32768 to 32767; the host's axes run from -1 to 1.
            const i32 number = joystick_number(event.jaxis.which);
            f32 value = static_cast<f32>(event.jaxis.value) / 32767.0f;
            value = value < -1.0f ? -1.0f : value;
            if (number && event.jaxis.axis < inp_joystick_axes) (void)host_input_joystick_axis(number, event.jaxis.axis, value);
            break;
        }
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (joystick_number(event.jbutton.which) && event.jbutton.button < joy_buttons)
                (void)host_input_press(joy1_code + event.jbutton.button, event.type == SDL_JOYBUTTONDOWN ? 1.0f : 0.0f);
            break;
        case SDL_MOUSEMOTION: {
            // The host's input adds up the movements of a frame. SDL's y grows down the window:
            // the mouse drawn towards the player is MOUSEUP, which the default controls bind to
            // looking down.
            const i32 dx = event.motion.xrel;
            const i32 dy = event.motion.yrel;
            if (dx < 0) (void)host_input_press(mouse_left_code, static_cast<f32>(-dx));
            if (dx > 0) (void)host_input_press(mouse_right_code, static_cast<f32>(dx));
            if (dy > 0) (void)host_input_press(mouse_up_code, static_cast<f32>(dy));
            if (dy < 0) (void)host_input_press(mouse_down_code, static_cast<f32>(-dy));
            if (!hide) move_pointer(event.motion.x, event.motion.y, width, height);
            break;
        }
        default:
            break;
        }
    }
}
