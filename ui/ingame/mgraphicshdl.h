// Handler of the graphics options tab; registered as "ui.handler.options.gfx" (window
// "menu_tab"/"graphics" from "/ui/mgraphics.esc"). The player chooses the graphics device, the
// video mode and full screen, the gamma (heard at once), the rendering path, the device's texture
// and filter settings and the game's detail settings; a new video mode must pass the
// confirmation pop-up before the options window may close, and a new device ends the game.
#pragma once

#include "tolv/gfx_types.h"
#include "ui/toolkit/toolkit.h"

struct c_item_t;
struct cvar_t;

// View ids of "/ui/mgraphics.esc".
constexpr u32 mgraphics_device_view = 1;        // drop-down: graphics devices (its list is 2)
constexpr u32 mgraphics_mode_view = 3;          // list: video modes
constexpr u32 mgraphics_fullscreen_view = 5;    // button: full screen, yes/no
constexpr u32 mgraphics_switch_view = 6;        // button: the device's switch setting, yes/no
constexpr u32 mgraphics_gamma_view = 7;         // slider: gamma, 40 (2.5) to 250 (0.4)
constexpr u32 mgraphics_path_view = 8;          // drop-down: rendering paths (its list is 9)
constexpr u32 mgraphics_depth_view = 16;        // button: texture depth
constexpr u32 mgraphics_detail_view = 17;       // button: texture detail
constexpr u32 mgraphics_filter_view = 18;       // button: texture filter
constexpr u32 mgraphics_ranged_view = 19;       // slider: the device's ranged setting
constexpr u32 mgraphics_bullet_time_view = 600; // button: bullet time
constexpr u32 mgraphics_tree_view = 601;        // slider: tree switch distance, 0 to 100
constexpr u32 mgraphics_zclip_view = 602;       // slider: z clip, 0 to 100
constexpr u32 mgraphics_shadows_view = 603;     // button: shadows
constexpr u32 mgraphics_gore_view = 604;        // button: gore, yes/no
constexpr u32 mgraphics_menu_map_view = 605;    // button: the 3D map behind the menus, yes/no
constexpr u32 mgraphics_grass_view = 606;       // button: grass density

constexpr i32 mgraphics_max_devices = 16;       // devices listed; further ones are left out
constexpr i32 mgraphics_max_paths = 16;         // rendering paths listed
constexpr i32 mgraphics_gamma_min = 40;         // slider value of gamma 2.5
constexpr i32 mgraphics_gamma_max = 250;        // slider value of gamma 0.4

// The device settings the tab shows, by their names in the device record.
enum mgraphics_setting_t : i32 {
    mgraphics_set_switch,       // "device_switch": the device's own on/off switch
    mgraphics_set_depth,        // "tex_depth": 0 default, 1 16-bit, 2 32-bit
    mgraphics_set_detail,       // "tex_detail": 0 high ... 2 low
    mgraphics_set_filter_min,   // "tex_filter_min", "tex_filter_mag", "tex_filter_mip": 0 or 1 each
    mgraphics_set_filter_mag,
    mgraphics_set_filter_mip,
    mgraphics_set_ranged,       // "anisotropy": an integer in the setting's range
    mgraphics_set_count
};

// A listed graphics device: its driver and the host's record.
struct mgraphics_device_t {
    i32 driver;               // index for gfx_driver_get
    gfx_device_t* device;     // borrowed from the host, which keeps it while the program runs
};

class mgraphicshdl_t : public optionstabhdl_t {
public:
    u8 device_question = 0;                 // the "new device?" box is open
    u8 custom_detail = 0;                   // a detail setting was changed by hand: g_quality "-1"
    i32 device_count = 0;                   // devices listed [0, 16]
    i32 selected_device = -1;               // list entry chosen; -1 unset
    i32 current_device = -1;                // the entry r_driver and r_device name
    mgraphics_device_t devices[mgraphics_max_devices] = {};
    i32 selected_mode = -1;                 // row of the mode list; -1 unset
    i32 fullscreen = -1;                    // 0 window, 1 full screen; -1 unset
    i32 device_switch = -1;                 // switch setting choice 0 or 1; -1 unset
    i32 gamma_min = mgraphics_gamma_min;
    i32 gamma_max = mgraphics_gamma_max;
    i32 gamma = -1;                         // slider value; gamma = (290 - value) x 0.01
    f32 saved_gamma = 1.0f;                 // r_gamma at the last load of current values
    i32 selected_path = -1;                 // row of the path list; -1 unset
    i32 paths[mgraphics_max_paths] = {};    // path number of each row
    i32 path_count = 0;
    i32 tex_depth = -1;                     // 0 default, 1 16-bit, 2 32-bit; -1 unset
    i32 tex_detail = -1;                    // 0 low, 1 normal, 2 high; -1 unset
    i32 tex_filter = -1;                    // 0 unfiltered, 1 bilinear, 2 trilinear; -1 unset
    i32 ranged_min = 0;                     // the ranged setting's range
    i32 ranged_max = 0;
    i32 ranged = -1;                        // its value; -1 unset
    i32 grass = -1;                         // 0 off ... 3 high
    i32 shadows = -1;                       // 0 none ... 3 all
    i32 zclip = -1;                         // slider 0 to 100
    i32 tree_switch = -1;                   // slider 0 to 100
    i32 bullet_time = -1;                   // 0 never, 1 promising, 2 always
    i32 gore = -1;                          // 0 or 1
    i32 menu_map = -1;                      // 1 shows the 3D map behind the menus (g_ui_map 0)
    u8 flush_needed = 0;                    // a device setting changed: gfx_hw_flush at apply
    u8 resolution_pending = 0;              // a new mode waits for its confirmation
    c_item_t* confirm_window = nullptr;     // counted: "options_dlg"/"confirm" while a
                                            //   confirmation runs, else null
    u8 confirm_shown = 0;                   // the notice was answered, the confirmation shows
    gfx_mode_t target{};                    // remembered by a full-screen toggle for the next
                                            //   list; all 0: none; cleared at each showing
    gfx_mode_t wanted{};                    // the mode the list being built pre-selects
    i32* mode_rows = nullptr;               // owned (host memory): the mode index of each row
    i32 mode_capacity = 0;                  // indices mode_rows holds room for
    i32 mode_row_count = 0;                 // rows of the mode list
    i32 kept_modes = 0;                     // modes the last build kept (rows may be fewer)

    mgraphicshdl_t();
    ~mgraphicshdl_t() override;
    mgraphicshdl_t(const mgraphicshdl_t&) = delete;
    mgraphicshdl_t& operator=(const mgraphicshdl_t&) = delete;

    // The selected device's record, or null.
    gfx_device_t* selected_record() const;
    // A setting of the selected device by role, or null when the device lacks it.
    gfx_device_setting_t* setting(mgraphics_setting_t role) const;
    // The host's mode index of a row of the mode list, -1 when there is none.
    i32 mode_index_of(i32 row) const;

    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;

    void revert_options() override;
    void apply_options() override;
    void load_options(i32 mode) override;
    // 1 without a new mode; 0 while its notice or confirmation is up; then 1 kept or -1 refused
    // (the previous mode returns).
    i32 confirm_options() override;

    // Puts the fields into the views: selections, labels, slider ranges and values, enabled states.
    void refresh_views();

private:
    void take_target(i32 mode);
    void build_devices(i32 mode);
    bool build_modes();
    void build_paths(i32 mode);
    void toggle_fullscreen();
    void step(u32 id, bool backward);
    void set_live_gamma(i32 value);
    void ask_device(i32 entry);
    void answer_device();
    void resolution_step();
    void release_confirm();
    void free_modes();
    ui_view_t* view_of(u32 id) const;
};
