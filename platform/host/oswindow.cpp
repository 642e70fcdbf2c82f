// The host's operating-system windows, headless: windows are records with a kind, a size, a
// fullscreen mark and a visibility; the application's activity is what tests set. Every call is
// logged with the graphics calls (gfx_devices.h).
//
// A null window in oswindow_destroy, oswindow_show, oswindow_hide, oswindow_deactivate and
// oswindow_open_link means the game's main window (the newest live window of kind
// oswindow_kind_main). Windows need oswindow_init first; oswindow_shutdown destroys every window
// left. Only the GL device's window on a display (gl_context.h) is a real one: deactivation and
// links reach the desktop through SDL there.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <strings.h>

#include "platform/host/gfx_devices.h"
#include "platform/host/host.h"

struct oswindow_t {
    i32 id;                  // creation order since the last reset, from 1
    i32 kind;                // oswindow_kind_* or another number the caller chose
    oswindow_t* parent;      // borrowed; null for a top-level window
    i32 width;               // client pixels
    i32 height;
    bool fullscreen;
    bool visible = false;    // hidden until oswindow_show
    bool has_format = false; // created with a pixel format (a window a frame buffer can use)
    gfx_pixelformat_t format{};
    char label[16];          // "#<id>"
};

namespace {

struct windows_t {
    std::vector<std::unique_ptr<oswindow_t>> live;  // in creation order
    bool initialised = false;   // oswindow_init ran, no shutdown since
    bool app_active = true;     // what oswindow_is_application_active answers
    i32 hold = 0;               // oswindow_hold_reactions depth
    i32 next_id = 1;
    i32 fail = 0;               // oswindow_create calls still to fail
    std::string title;          // from oswindow_init
};

windows_t windows;

oswindow_t* find_window(const oswindow_t* window)
{
    for (auto& w : windows.live) {
        if (w.get() == window) return w.get();
    }
    return nullptr;
}

oswindow_t* newest_of_kind(i32 kind)
{
    for (auto it = windows.live.rbegin(); it != windows.live.rend(); ++it) {
        if ((*it)->kind == kind) return it->get();
    }
    return nullptr;
}

// The window a call means: the given one when live, the main window for null.
oswindow_t* target(oswindow_t* window)
{
    return window ? find_window(window) : newest_of_kind(oswindow_kind_main);
}

}  // namespace

void host_oswindow_reset()
{
    windows.live.clear();
    windows.initialised = false;
    windows.app_active = true;
    windows.hold = 0;
    windows.next_id = 1;
    windows.fail = 0;
    windows.title.clear();
}

void host_oswindow_set_application_active(bool active)
{
    windows.app_active = active;
}

i32 host_oswindow_count(i32 kind)
{
    i32 n = 0;
    for (auto& w : windows.live) n += kind < 0 || w->kind == kind;
    return n;
}

bool host_oswindow_visible(const oswindow_t* window)
{
    const oswindow_t* w = find_window(window);
    return w && w->visible;
}

i32 host_oswindow_hold_depth()
{
    return windows.hold;
}

void host_oswindow_fail_next(i32 count)
{
    windows.fail = count > 0 ? count : 0;
}

bool host_oswindow_size(const oswindow_t* window, i32* width, i32* height)
{
    const oswindow_t* w = find_window(window);
    if (width) *width = w ? w->width : 0;
    if (height) *height = w ? w->height : 0;
    return w != nullptr;
}

const char* host_oswindow_title()
{
    return windows.title.c_str();
}

const char* host_oswindow_label(const oswindow_t* window)
{
    if (!window) return "0";
    const oswindow_t* w = find_window(window);
    return w ? w->label : "?";
}

bool tw_oswindow_init(const char* title, const char* class_name, i32 icon)
{
    host_gfx_record("oswindow_init(%s, %s, %d)", title ? title : "0", class_name ? class_name : "0", icon);
    if (!title || !class_name) return false;
    windows.initialised = true;
    windows.title = title;
    return true;
}

void tw_oswindow_shutdown()
{
    host_gfx_record("oswindow_shutdown()");
    windows.live.clear();
    windows.initialised = false;
    windows.hold = 0;
}

void tw_oswindow_activate_main_window()
{
    host_gfx_record("oswindow_activate_main_window()");
}

bool tw_oswindow_is_application_active()
{
    return windows.app_active;
}

// Held reactions nest: each true needs its false; a false without a true changes nothing.
void tw_oswindow_hold_reactions(bool hold)
{
    host_gfx_record("oswindow_hold_reactions(%d)", hold ? 1 : 0);
    if (hold) ++windows.hold;
    else if (windows.hold > 0) --windows.hold;
}

oswindow_t* tw_oswindow_get_window(i32 kind)
{
    host_gfx_record("oswindow_get_window(%d)", kind);
    return newest_of_kind(kind);
}

oswindow_t* tw_oswindow_create(i32 kind, oswindow_t* parent, const gfx_pixelformat_t* format, i32 width, i32 height,
                               bool fullscreen)
{
    host_gfx_record("oswindow_create(%d, %s, %d/%d, %d, %d, %d)", kind, host_oswindow_label(parent),
                    format ? format->color_bits : 0, format ? format->depth_bits : 0, width, height, fullscreen ? 1 : 0);
    if (!windows.initialised || kind < 0 || width <= 0 || height <= 0) return nullptr;
    if (parent && !find_window(parent)) return nullptr;
    if (windows.fail > 0) {
        --windows.fail;
        return nullptr;
    }
    auto w = std::make_unique<oswindow_t>();
    w->id = windows.next_id++;
    w->kind = kind;
    w->parent = parent;
    w->width = width;
    w->height = height;
    w->fullscreen = fullscreen;
    w->has_format = format != nullptr;
    if (format) w->format = *format;
    std::snprintf(w->label, sizeof w->label, "#%d", w->id);
    windows.live.push_back(std::move(w));
    return windows.live.back().get();
}

// Destroys the window and, first, every window whose parent it is.
bool tw_oswindow_destroy(oswindow_t* window)
{
    host_gfx_record("oswindow_destroy(%s)", host_oswindow_label(window));
    oswindow_t* w = target(window);
    if (!w) return false;
    for (bool again = true; again;) {
        again = false;
        for (auto& child : windows.live) {
            if (child->parent == w) {
                tw_oswindow_destroy(child.get());
                again = true;
                break;
            }
        }
    }
    for (auto it = windows.live.begin(); it != windows.live.end(); ++it) {
        if (it->get() == w) {
            windows.live.erase(it);
            break;
        }
    }
    return true;
}

bool tw_oswindow_show(oswindow_t* window)
{
    host_gfx_record("oswindow_show(%s)", host_oswindow_label(window));
    oswindow_t* w = target(window);
    if (!w) return false;
    w->visible = true;
    return true;
}

bool tw_oswindow_hide(oswindow_t* window)
{
    host_gfx_record("oswindow_hide(%s)", host_oswindow_label(window));
    oswindow_t* w = target(window);
    if (!w) return false;
    w->visible = false;
    return true;
}

namespace {

// A web link the desktop may open: "http://" or "https://" (any case) and something after it,
// with no blank or control character anywhere (the text ends at the first one for a browser).
bool web_link(const char* target)
{
    if (!target) return false;
    const size_t scheme = strncasecmp(target, "https://", 8) == 0 ? 8 : strncasecmp(target, "http://", 7) == 0 ? 7 : 0;
    if (scheme == 0 || target[scheme] == '\0') return false;
    for (const char* c = target; *c; ++c) {
        if (static_cast<unsigned char>(*c) <= ' ' || *c == 0x7f) return false;
    }
    return true;
}

}  // namespace

// With the GL device's window on a display, a fullscreen window gives the desktop back by
// minimising itself; a windowed one stays as it is, since the browser comes up above it.
void tw_oswindow_deactivate(oswindow_t* window)
{
    host_gfx_record("oswindow_deactivate(%s)", host_oswindow_label(window));
    if (!host_gl_in_window()) return;
    SDL_Window* shown = SDL_GL_GetCurrentWindow();
    if (shown && (SDL_GetWindowFlags(shown) & SDL_WINDOW_FULLSCREEN) != 0) SDL_MinimizeWindow(shown);
}

bool tw_oswindow_open_link(oswindow_t* window, const char* target)
{
    host_gfx_record("oswindow_open_link(%s, %s)", host_oswindow_label(window), target ? target : "0");
    if (!web_link(target)) {
        tw_error("[oswindow] link refused, not a web link: %s", target ? target : "(null)");
        return false;
    }
    if (!host_gl_in_window()) return true;
    if (SDL_OpenURL(target) != 0) {
        tw_error("[oswindow] cannot open %s (%s)", target, SDL_GetError());
        return false;
    }
    return true;
}

// The desktop opens a "file://" link with the program that shows its kind of file; the path is
// percent-encoded byte by byte, so that no character of it can end or change the link.
bool tw_oswindow_open_text(oswindow_t* window, const char* name)
{
    host_gfx_record("oswindow_open_text(%s, %s)", host_oswindow_label(window), name ? name : "0");
    if (!host_temp_file_known(name)) {
        tw_error("[oswindow] text refused, not a temporary file of the host: %s", name ? name : "(null)");
        return false;
    }
    if (!host_gl_in_window()) return true;
    std::string link = "file://";
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c) {
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
            std::strchr("/-_.~", *c) != nullptr) {
            link += static_cast<char>(*c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", *c);
            link += escaped;
        }
    }
    if (SDL_OpenURL(link.c_str()) != 0) {
        tw_error("[oswindow] cannot open %s (%s)", name, SDL_GetError());
        return false;
    }
    return true;
}
