// The OpenGL context of the host's GL device and the frame buffer object it draws into: on
// Mesa's surfaceless EGL platform (llvmpipe, no display needed) or in an SDL2 window when a
// display exists. Every frame is drawn into the frame buffer object; a window shows it at
// present(), so reading a frame back is the same with and without a window.
#pragma once

#include "tolv/types.h"

struct SDL_Window;

// Where the GL device draws.
enum class gl_output_t : u8 {
    automatic,   // a window when a display exists (DISPLAY or WAYLAND_DISPLAY), else offscreen
    offscreen,   // EGL surfaceless, never a window
    window,      // an SDL2 window; refused without a display
};

// The ARB program entry points, which the GL libraries do not export: fetched at open().
struct gl_arb_entry_t {
    void (*gen_programs)(i32 n, u32* ids) = nullptr;
    void (*delete_programs)(i32 n, const u32* ids) = nullptr;
    void (*bind_program)(u32 target, u32 id) = nullptr;
    void (*program_string)(u32 target, u32 format, i32 length, const void* text) = nullptr;
    void (*program_env)(u32 target, u32 index, const f32* four) = nullptr;
};

class gl_context_t {
public:
    void* egl_display = nullptr;      // EGLDisplay of the surfaceless platform; null in a window
    void* egl_context = nullptr;      // EGLContext; null in a window
    SDL_Window* window = nullptr;     // owned; null offscreen
    void* sdl_context = nullptr;      // SDL_GLContext; owned
    u32 framebuffer = 0;              // the frame buffer object every frame is drawn into
    u32 colour_buffer = 0;            // its RGBA8 render buffer
    u32 depth_buffer = 0;             // its 24-bit depth render buffer
    i32 width = 0;                    // pixels of the frame buffer object
    i32 height = 0;
    gl_arb_entry_t arb;               // fragment program entry points
    char renderer[96] = {};           // GL_RENDERER text, for the log

    gl_context_t() = default;
    gl_context_t(const gl_context_t&) = delete;
    gl_context_t& operator=(const gl_context_t&) = delete;
    ~gl_context_t() { close(); }

    bool is_open() const { return framebuffer != 0; }
    bool in_window() const { return window != nullptr; }

    // Opens a compatibility-profile context and a frame buffer object of width x height; in a
    // window of that size (full screen when asked) with the title. False, reported, when no
    // context or frame buffer can be made; nothing is left open then.
    [[nodiscard]] bool open(gl_output_t output, const char* title, i32 width, i32 height, bool fullscreen);
    void close();
    // Binds the frame buffer object for drawing (the context is current from open to close).
    void bind_target() const;
    // Reads the frame buffer object: 3 bytes a pixel, rows packed, top row first; out holds
    // width x height x 3 bytes.
    void read_rgb(u8* out) const;
    // Shows the frame in the window (a blit and a swap); nothing offscreen.
    void present() const;
};

// Whether a display is there for a window: DISPLAY or WAYLAND_DISPLAY is set.
bool gl_display_present();
