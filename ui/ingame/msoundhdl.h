// Handler of the sound options tab; registered as "ui.handler.options.sfx" (window
// "menu_tab"/"sound" from "/ui/msound.esc"). The player chooses the sound device, the music and
// effects volumes (heard at once), the mixing rate, reversed stereo, and switches music, effects
// and scenic music off. OK restarts the sound system when the device, the rate or a switch that
// silences music or effects changed (or the defaults were loaded); otherwise it applies the
// variables to the running device.
#pragma once

#include "ui/toolkit/toolkit.h"

// View ids of "/ui/msound.esc".
constexpr u32 msound_device_view = 1;          // button: device name; next / previous device
constexpr u32 msound_music_view = 2;           // slider: music volume 0 to 100
constexpr u32 msound_sfx_view = 3;             // slider: effects volume 0 to 100
constexpr u32 msound_rate_view = 4;            // button: mixing rate
constexpr u32 msound_reverse_view = 5;         // button: reverse stereo, no/yes
constexpr u32 msound_music_off_view = 7;       // button: music off, no/yes
constexpr u32 msound_sfx_off_view = 8;         // button: effects off, no/yes
constexpr u32 msound_scenic_off_view = 9;      // button: scenic music off, no/yes

constexpr i32 msound_max_devices = 5;          // table entries: the default output and four devices
constexpr i32 msound_rate_count = 3;
constexpr u32 msound_text_size = 64;           // a device's name or identifier, terminator included

class msoundhdl_t : public optionstabhdl_t {
public:
    intptr_t preview = 0;                      // owned: the host's sound played while the effects
                                               //   slider moves; 0 when it could not be made
    i32 device_count = -1;                     // table entries [1, 5]; -1 before the first load
    i32 selected_device = -1;                  // entry; 0 is the host's default output (the empty name)
    char device_names[msound_max_devices][msound_text_size] = {};   // display names
    char device_ids[msound_max_devices][msound_text_size] = {};     // s_device values
    i32 selected_rate = -1;                    // 0 11025, 1 22050, 2 44100 Hz
    i32 reverse_stereo = -1;                   // 0 or 1
    i32 sfx_volume = -1;                       // slider 0 to 100
    i32 music_volume = -1;                     // slider 0 to 100
    i32 music_off = -1;                        // 1: music off
    i32 sfx_off = -1;                          // 1: effects off
    i32 scenic_off = -1;                       // 1: scenic music off
    f32 revert_music_volume = -1.0f;           // s_music_volume at the last load of current values
    i32 revert_music_enabled = -1;             // s_music_enabled then
    u8 restart_needed = 0;                     // OK restarts the sound system

    msoundhdl_t();
    ~msoundhdl_t() override;
    msoundhdl_t(const msoundhdl_t&) = delete;
    msoundhdl_t& operator=(const msoundhdl_t&) = delete;

    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;

    void revert_options() override;
    void apply_options() override;
    void load_options(i32 mode) override;
    i32 confirm_options() override;

    // Puts the fields into the views: labels, slider values and enabled states.
    void refresh_views();

private:
    void step(u32 id, bool backward);
    ui_view_t* view_of(u32 id) const;
};
