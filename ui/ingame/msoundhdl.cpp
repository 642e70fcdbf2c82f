/*
 * Holds the sound tab's choices as numbers between the console variables and the views.
 * load_options fills the fields from the variables, refresh_views copies them into labels and
 * sliders, step and handle change them on input, and apply_options writes them back. A choice of
 * -1 has not been loaded: loading fills it and applying skips it. The music volume and music
 * switch reach their variables while the tab is still open, so their values from the last load of
 * current settings are kept for revert_options.
 */
#include "ui/ingame/msoundhdl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "module/base/host_table.h"
#include "tolv/console.h"
#include "tolv/ui_window.h"
#include "ui/ingame/option_vars.h"

namespace {

constexpr const char* preview_path = "/sounds/ui/move_release.ogg";
constexpr const char* no_sound_label = "@@g_os_nosound@@";
const char* const yes_no[] = {"@@mm_no@@", "@@mm_yes@@"};
const char* const rate_labels[msound_rate_count] = {"@@g_os_11khz@@", "@@g_os_22khz@@", "@@g_os_44khz@@"};
// Runs parallel to rate_labels: selected_rate indexes both, so their entries must stay in the same
// order.
constexpr i32 rates[msound_rate_count] = {11025, 22050, 44100};

i32 flag_of(const char* text)
{
    // Text without a leading number counts as 0, so a variable the host lacks reads as off; a
    // nonzero number, even -1, becomes 1.
    return std::atoi(text) != 0 ? 1 : 0;
}

}  // namespace

msoundhdl_t::msoundhdl_t() = default;

msoundhdl_t::~msoundhdl_t()
{
    // Covers a handler that goes while it still holds the sound; after on_wdestroy the handle is 0
    // and nothing is deleted twice.
    if (preview) host->snd_delete(preview);
    preview = 0;
}

ui_view_t* msoundhdl_t::view_of(u32 id) const
{
    return window ? window->find_view(id) : nullptr;
}

void msoundhdl_t::on_wcreate()
{
    optionstabhdl_t::on_wcreate();
    (void)set_silent_id(msound_music_view);
    (void)set_silent_id(msound_sfx_view);
    // Made only when none is held, so a repeated creation doesn't lose the handle of the first
    // sound.
    if (!preview) preview = host->_snd_new(preview_path, 0, 0);
    // From here on the fields count as unloaded, so the next load_options reads them all whatever
    // its mode.
    device_count = -1;
    selected_device = selected_rate = reverse_stereo = -1;
    sfx_volume = music_volume = music_off = sfx_off = scenic_off = -1;
    revert_music_volume = -1.0f;
    revert_music_enabled = -1;
    restart_needed = 0;
}

void msoundhdl_t::on_wdestroy()
{
    if (preview) host->snd_delete(preview);
    preview = 0;
    optionstabhdl_t::on_wdestroy();
}

void msoundhdl_t::on_wshow()
{
    optionstabhdl_t::on_wshow();
    // Cleared after the base handler has run, so a restart left pending by an earlier showing is
    // dropped.
    restart_needed = 0;
}

// Entry 0 is "no sound"; the host's devices follow, four at most (a fifth and more are not
// offered: the table has no room for them).
void msoundhdl_t::load_options(i32 mode)
{
    // In any other mode only fields still at -1 are read, which keeps choices the player has made
    // but not yet applied.
    const bool all = mode == options_load_current || mode == options_load_defaults;
    const bool defaults = mode == options_load_defaults;
    if (defaults) restart_needed = 1;
    if (all || device_count < 0 || selected_device < 0) {
        std::snprintf(device_names[0], msound_text_size, "%s", no_sound_label);
        device_ids[0][0] = '\0';
        i32 listed = host->snd_device_count();
        if (listed < 0) listed = 0;
        if (listed > msound_max_devices - 1) listed = msound_max_devices - 1;
        i32 count = 1;
        for (i32 i = 0; i < listed; ++i) {
            char* name = device_names[count];
            char* id = device_ids[count];
            name[0] = id[0] = '\0';
            // A device that can't be read doesn't advance count, so the next one reuses its entry.
            // If the second of three fails, the third lands in entry 2 and the table has no gap.
            if (!host->snd_device_get(i, name, static_cast<i32>(msound_text_size), id, static_cast<i32>(msound_text_size)))
                continue;
            // Ends both texts within their 64 bytes whatever length the host wrote, as the
            // comparison and the label read up to the terminator.
            name[msound_text_size - 1] = id[msound_text_size - 1] = '\0';
            ++count;
        }
        device_count = count;
        const char* wanted = options_var_text("s_device", defaults);
        // Entry 0 stays chosen when the variable matches none of the listed devices.
        selected_device = 0;
        for (i32 i = 1; i < device_count; ++i)
            if (strcasecmp(device_ids[i], wanted) == 0) {
                selected_device = i;
                break;
            }
    }
    if (all || music_volume < 0) {
        const f64 volume = std::atof(options_var_text("s_music_volume", defaults));
        // Adding 0.5 rounds to the nearest step instead of cutting off: 0.29 * 100 comes out just
        // below 29 and would otherwise show as 28.
        music_volume = static_cast<i32>(volume * 100.0 + 0.5);
        // Loading the defaults leaves the revert value alone, so cancelling afterwards still
        // returns to the player's own setting.
        if (mode == options_load_current) revert_music_volume = static_cast<f32>(volume);
    }
    if (all || sfx_volume < 0) sfx_volume = static_cast<i32>(std::atof(options_var_text("s_sfx_volume", defaults)) * 100.0 + 0.5);
    if (all || selected_rate < 0) {
        const i32 rate = std::atoi(options_var_text("s_mix_rate", defaults));
        // A rate that isn't in the table selects entry 0, 11025 Hz.
        selected_rate = 0;
        for (i32 i = 0; i < msound_rate_count; ++i)
            if (rates[i] == rate) selected_rate = i;
    }
    if (all || reverse_stereo < 0) reverse_stereo = flag_of(options_var_text("s_reverse_stereo", defaults));
    if (all || music_off < 0) {
        const i32 enabled = flag_of(options_var_text("s_music_enabled", defaults));
        // The variable says enabled and the field says off, so the value is flipped here and
        // flipped back on writing: s_music_enabled 1 gives music_off 0, shown as no.
        music_off = 1 - enabled;
        if (mode == options_load_current) revert_music_enabled = enabled;
    }
    if (all || sfx_off < 0) sfx_off = 1 - flag_of(options_var_text("s_sfx_enabled", defaults));
    if (all || scenic_off < 0) scenic_off = 1 - flag_of(options_var_text("g_scenic_music", defaults));
    refresh_views();
}

void msoundhdl_t::refresh_views()
{
    if (!window) return;
    auto label = [this](u32 id, const char* text) {
        if (ui_view_t* v = view_of(id)) (void)v->set_value("value", text);
    };
    // The clamp affects only what the slider shows: a variable of 1.5 loads as 150 and is drawn at
    // 100, while the field keeps 150.
    auto slider = [this](u32 id, i32 value) {
        auto* s = dynamic_cast<ui_slider_t*>(view_of(id));
        if (!s) return;
        s->min_value = 0;
        s->max_value = 100;
        (void)s->set_value(value < 0 ? 0 : value > 100 ? 100 : value, false);
    };
    auto enable = [this](u32 id, bool on) {
        if (ui_view_t* v = view_of(id)) v->activate(on);
    };
    // The first entry, the empty device name, is the host's default output ("Default device"),
    // not a silent choice: the host opens the system's default for it. So every entry plays, and
    // the volumes, the rate and the switches stay open whichever is chosen.
    const bool device = selected_device >= 0;
    label(msound_device_view, selected_device >= 0 && selected_device < device_count ? device_names[selected_device] : no_sound_label);
    label(msound_rate_view, rate_labels[options_wrap(selected_rate < 0 ? 0 : selected_rate, msound_rate_count)]);
    // Comparing with 1 keeps the index at 0 or 1, so an unloaded -1 shows as no instead of reading
    // before the array.
    label(msound_reverse_view, yes_no[reverse_stereo == 1]);
    label(msound_music_off_view, yes_no[music_off == 1]);
    label(msound_sfx_off_view, yes_no[sfx_off == 1]);
    label(msound_scenic_off_view, yes_no[scenic_off == 1]);
    slider(msound_music_view, music_volume);
    slider(msound_sfx_view, sfx_volume);
    // With entry 0 alone there is nothing to step to.
    enable(msound_device_view, device_count > 1);
    for (u32 id : {msound_rate_view, msound_reverse_view, msound_music_off_view, msound_sfx_off_view, msound_scenic_off_view})
        enable(id, device);
    enable(msound_music_view, device && music_off == 0);
    enable(msound_sfx_view, device && sfx_off == 0);
}

// A press steps a choice forward, a right click backward; music off is heard at once.
void msoundhdl_t::step(u32 id, bool backward)
{
    const i32 d = backward ? -1 : 1;
    switch (id) {
    case msound_device_view:
        // Guards options_wrap, which divides by the count, and skips a table not loaded yet.
        if (device_count < 1) return;
        // Stepping back from entry 0 of three gives -1, which wraps to entry 2.
        selected_device = options_wrap(selected_device + d, device_count);
        restart_needed = 1;
        break;
    case msound_rate_view:
        selected_rate = options_wrap(selected_rate + d, msound_rate_count);
        restart_needed = 1;
        break;
    case msound_reverse_view: reverse_stereo = reverse_stereo == 1 ? 0 : 1; break;
    case msound_music_off_view:
        music_off = music_off == 1 ? 0 : 1;
        restart_needed = 1;
        // The variable has to be set before snd_apply, which puts the variables into effect.
        options_var_set_int("s_music_enabled", 1 - music_off);
        host->snd_apply();
        break;
    case msound_sfx_off_view:
        sfx_off = sfx_off == 1 ? 0 : 1;
        restart_needed = 1;
        break;
    case msound_scenic_off_view: scenic_off = scenic_off == 1 ? 0 : 1; break;
    default: return;
    }
    refresh_views();
}

bool msoundhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    if (optionstabhdl_t::handle(view, code, param)) return true;
    if (!view) return false;
    const u32 id = view->id;
    if (code == ui_act_activate) {
        const i32 value = param ? param->value : 0;
        if (id == msound_music_view) {
            music_volume = value;
            // The slider's 0 to 100 becomes the variable's 0 to 1, so 37 is written as 0.370000.
            options_var_set_float("s_music_volume", value * 0.01);
            host->snd_apply();
            refresh_views();
            return true;
        }
        if (id == msound_sfx_view) {
            sfx_volume = value;
            if (preview) {
                // Only the preview sound takes the new volume here; s_sfx_volume is not written
                // until apply_options.
                host->snd_volume(preview, static_cast<f32>(value * 0.01));
                (void)host->snd_play(preview);
            }
            refresh_views();
            return true;
        }
        step(id, false);
        return false;
    }
    // Sliders are left out because they have no next or previous choice; the release of the right
    // button steps the others backward.
    if (code == ui_act_mouse_up && param && (param->mouse.buttons & ui_mouse_second) && id != msound_music_view &&
        id != msound_sfx_view && id >= msound_device_view && id <= msound_scenic_off_view) {
        play_click();
        step(id, true);
    }
    return false;
}

void msoundhdl_t::apply_options()
{
    if (selected_device >= 0 && selected_device < device_count) options_var_set("s_device", device_ids[selected_device]);
    if (music_volume >= 0) options_var_set_float("s_music_volume", music_volume * 0.01);
    if (sfx_volume >= 0) options_var_set_float("s_sfx_volume", sfx_volume * 0.01);
    if (selected_rate >= 0) options_var_set_int("s_mix_rate", rates[selected_rate]);
    if (reverse_stereo >= 0) options_var_set_int("s_reverse_stereo", reverse_stereo);
    if (music_off >= 0) options_var_set_int("s_music_enabled", 1 - music_off);
    if (sfx_off >= 0) options_var_set_int("s_sfx_enabled", 1 - sfx_off);
    if (scenic_off >= 0) options_var_set_int("g_scenic_music", 1 - scenic_off);
    // By now the variables are written, so the restart comes up with them and takes the place of
    // snd_apply. Clearing the flag keeps a second apply without changes from restarting again.
    if (restart_needed) {
        (void)host->snd_restart();
        restart_needed = 0;
        return;
    }
    host->snd_apply();
}

// What the tab changed on the fly: the music volume and the music switch.
void msoundhdl_t::revert_options()
{
    // A negative value means no current settings were loaded, so there is nothing to put back.
    if (revert_music_volume >= 0.0f) options_var_set_float("s_music_volume", revert_music_volume);
    if (revert_music_enabled >= 0) options_var_set_int("s_music_enabled", revert_music_enabled);
    host->snd_apply();
}

i32 msoundhdl_t::confirm_options()
{
    return options_confirm_ready;
}
