// The GL device's context: EGL on Mesa's surfaceless platform, or an SDL2 window, with the frame
// buffer object that every frame is drawn into.
#include "platform/host/gl_context.h"

// Must stand before the GL headers: without it glext.h declares no prototypes for the frame buffer
// functions called below.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/host.h"

namespace {

// The type comes from the member being filled and nothing checks it against the name, so the two
// must agree. A name the lookup does not find leaves null.
template <typename fn_t> void fetch(fn_t* out, void* (*lookup)(const char*), const char* name)
{
    *out = reinterpret_cast<fn_t>(lookup(name));
}

// eglGetProcAddress returns a function pointer type; the wrapper gives it the signature that
// fetch() expects, as sdl_lookup does for SDL.
void* egl_lookup(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void* sdl_lookup(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

}  // namespace

// A variable that is set but empty counts as no display.
bool gl_display_present()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Makes a context current by one of two ways, then fetches the ARB entries and builds the frame
// buffer object the same way for both. Handles go into the members as they are made, so that
// close() can undo a half-finished open.
bool gl_context_t::open(gl_output_t output, const char* title, i32 w, i32 h, bool fullscreen)
{
    // Lets an open context be opened again; its handles would otherwise be overwritten and lost.
    close();
    if (w <= 0 || h <= 0) {
        tw_error("[gl] no frame buffer of %d x %d pixels", w, h);
        return false;
    }
    // An explicit window request counts as windowed even without a display, so that it is refused
    // below instead of quietly going offscreen.
    const bool windowed = output == gl_output_t::window || (output == gl_output_t::automatic && gl_display_present());
    void* (*lookup)(const char*) = nullptr;
    if (windowed) {
        if (!gl_display_present()) {
            tw_error("[gl] no display for a window");
            return false;
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            tw_error("[gl] SDL cannot start its video (%s)", SDL_GetError());
            return false;
        }
        // SDL reads these attributes when it creates the window and context, so they come first.
        // The renderer's fixed-function calls and ARB programs need the compatibility profile.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        const u32 flags = u32{SDL_WINDOW_OPENGL} | u32{SDL_WINDOW_SHOWN} | (fullscreen ? u32{SDL_WINDOW_FULLSCREEN} : 0u);
        window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        // SDL also makes the new context current, which the GL calls further down rely on.
        sdl_context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!sdl_context) {
            tw_error("[gl] SDL cannot open a %d x %d window with OpenGL (%s)", w, h, SDL_GetError());
            close();
            return false;
        }
        (void)SDL_GL_SetSwapInterval(0);
        lookup = &sdl_lookup;
    } else {
        // An extension function, so it is looked up at run time; where EGL lacks it, the display
        // stays null and open fails below.
        const auto platform_display =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLDisplay display =
            platform_display ? platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : nullptr;
        EGLint major = 0;
        EGLint minor = 0;
        if (!display || !eglInitialize(display, &major, &minor)) {
            tw_error("[gl] EGL has no surfaceless platform (error 0x%x)", static_cast<unsigned>(eglGetError()));
            return false;
        }
        egl_display = display;
        const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                     EGL_NONE};
        EGLContext context = EGL_NO_CONTEXT;
        // EGL's current API is OpenGL ES until told otherwise, so desktop OpenGL is bound before
        // the context is created.
        if (eglBindAPI(EGL_OPENGL_API))
            context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        // Current without any surface: there is no default frame buffer to draw into, just the
        // object built below.
        if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
            tw_error("[gl] EGL gives no OpenGL context (error 0x%x)", static_cast<unsigned>(eglGetError()));
            // The context is not in its member yet, so close() would not destroy it.
            if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
            close();
            return false;
        }
        egl_context = context;
        lookup = &egl_lookup;
    }
    // A missing entry does not fail this open; gl_renderer_t::open refuses the device when
    // program_string or program_env is null.
    fetch(&arb.gen_programs, lookup, "glGenProgramsARB");
    fetch(&arb.delete_programs, lookup, "glDeleteProgramsARB");
    fetch(&arb.bind_program, lookup, "glBindProgramARB");
    fetch(&arb.program_string, lookup, "glProgramStringARB");
    fetch(&arb.program_env, lookup, "glProgramEnvParameter4fvARB");
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::snprintf(renderer, sizeof renderer, "%s", name ? name : "?");

    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour_buffer);
    glGenRenderbuffers(1, &depth_buffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_buffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_buffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_buffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_buffer);
    // A driver may refuse the size or the formats; drawing into an incomplete object would raise
    // GL errors and draw nothing.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        tw_error("[gl] no %d x %d frame buffer object", w, h);
        close();
        return false;
    }
    width = w;
    height = h;
    glViewport(0, 0, w, h);
    return true;
}

// Works from any state, including a failed open or a second call, because each handle is tested
// before release and cleared after.
void gl_context_t::close()
{
    // Deleting GL objects needs the context still current, so they go before it.
    if (egl_context || sdl_context) {
        if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
        if (colour_buffer) glDeleteRenderbuffers(1, &colour_buffer);
        if (depth_buffer) glDeleteRenderbuffers(1, &depth_buffer);
    }
    framebuffer = colour_buffer = depth_buffer = 0;
    width = height = 0;
    arb = gl_arb_entry_t{};
    // The display stays initialised for the life of the process: terminating it unloads Mesa's
    // driver, whose process-wide caches would then be lost rather than kept.
    if (egl_display) {
        // Released first, because EGL puts off destroying a context for as long as it is current.
        eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (egl_context) eglDestroyContext(egl_display, egl_context);
    }
    egl_display = nullptr;
    egl_context = nullptr;
    // SDL's video stays initialised for the life of the process too: quitting it closes the
    // display connection and unloads the driver with the caches it keeps.
    if (sdl_context) SDL_GL_DeleteContext(sdl_context);
    if (window) SDL_DestroyWindow(window);
    sdl_context = nullptr;
    window = nullptr;
}

void gl_context_t::bind_target() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void gl_context_t::read_rgb(u8* out) const
{
    // A closed context leaves the caller's buffer untouched.
    if (!is_open()) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // GL pads rows to 4 bytes by default: a row 3 pixels wide would take 12 bytes instead of 9 and
    // overrun a packed buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, out);
    // GL's rows run bottom up; the picture's top row comes first.
    const size_t row = static_cast<size_t>(width) * 3;
    // Holds 4096 pixels; wider rows are swapped in pieces, so 5000 pixels (15000 bytes) go as
    // 12288 and then 2712.
    u8 swap[4096 * 3];
    // Half the rows are enough, since each step swaps a pair: with a height of 5, rows 0 and 4,
    // then 1 and 3, while row 2 stays.
    for (i32 y = 0; y < height / 2; ++y) {
        u8* a = out + row * static_cast<size_t>(y);
        u8* b = out + row * static_cast<size_t>(height - 1 - y);
        for (size_t done = 0; done < row; done += sizeof swap) {
            const size_t n = row - done < sizeof swap ? row - done : sizeof swap;
            std::memcpy(swap, a + done, n);
            std::memcpy(a + done, b + done, n);
            std::memcpy(b + done, swap, n);
        }
    }
}

void gl_context_t::present() const
{
    if (!window) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Frame buffer 0 is the window's own back buffer, which the swap then shows.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    i32 w = 0;
    i32 h = 0;
    // The window's drawable may differ in size from the frame buffer object, so the blit scales to
    // whatever it is now.
    SDL_GL_GetDrawableSize(window, &w, &h);
    glBlitFramebuffer(0, 0, width, height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(window);
    // Binds reading and drawing back to the object; otherwise later draws would land in the
    // window's buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}
