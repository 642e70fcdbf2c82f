// What the module's services ask of the game client while it exists: the world's freeze, the
// render context and path, one frame of the UI, and the set-up of the UI handlers the module's
// boxes and variables reach. The client lives above this folder and implements it; the module
// reaches it through game_client_services, null while no client is registered.
#pragma once

#include "tolv/types.h"

struct c_item_t;

class client_services_t {
public:
    client_services_t(const client_services_t&) = delete;
    client_services_t& operator=(const client_services_t&) = delete;

    // True when no world runs or the running one is frozen.
    virtual bool world_frozen() const = 0;
    // The frame buffer the client renders into, or null while the video is closed.
    virtual void* render_context() const = 0;
    // The rendering path in use, 0 while the video is closed.
    virtual i32 current_render_path() const = 0;

    // Nested freeze of the running world: true freezes, false thaws.
    virtual void freeze_world(bool freeze) = 0;
    // One frame of the UI alone (the loading splash); nothing while the video is closed.
    virtual void draw_ui_frame() = 0;
    // Fills the message box handler of a freshly inserted box window (caption, text, button set,
    // freeze); false when the window holds no message box handler.
    virtual bool setup_messagebox(c_item_t* window, const char* caption, const char* text, i32 buttons, u8 freeze) = 0;
    // Fills the input box handler of a freshly inserted box window (caption, initial text, freeze,
    // filter mode); false when the window holds no input box handler.
    virtual bool setup_inputbox(c_item_t* window, const char* caption, const char* text, u8 freeze, u32 filter) = 0;
    // Hides the crosshair of the HUD window; false when the window holds no HUD handler.
    virtual bool hide_crosshair(c_item_t* hud_window) = 0;
    // Asks for a video mode at the next frame: driver and device by name, the mode text
    // "WxHxBxR" and full screen; the mode before the switch is kept for restore_video_mode.
    virtual void set_video_mode(const char* driver, const char* device, const char* mode, bool fullscreen) = 0;
    // Asks for the mode before the last switch at the next frame.
    virtual void restore_video_mode() = 0;
    // Writes the device's capability settings to "/hw_caps.def"; false when nothing was written.
    virtual bool store_hw_caps() = 0;

protected:
    client_services_t() = default;
    ~client_services_t() = default;   // the client is destroyed as the process it is
};

// Registers the client's services. One client at a time: a second registration is refused with
// a message and the first stays.
[[nodiscard]] bool game_register_client(client_services_t* services);
// Forgets the services when they are the registered ones; others are ignored.
void game_unregister_client(const client_services_t* services);
// The registered client's services, or null.
client_services_t* game_client_services();
