// The host's own console variables: the sound settings, registered when the sound devices open,
// and the mouse and joystick settings, registered when the input devices open. All are stored in
// the configuration file. Each change callback checks the value and, when it takes it, puts it
// into the settings the mixer and the input read.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/host/host.h"

namespace {

host_settings_t settings;

bool read_real(const char* text, f32 low, f32 high, f32* out)
{
    char* end = nullptr;
    const f32 v = std::strtof(text, &end);
    if (end == text || *end != '\0' || !(v >= low && v <= high)) return false;
    *out = v;
    return true;
}

bool read_flag(const char* text, bool* out)
{
    if (std::strcmp(text, "0") != 0 && std::strcmp(text, "1") != 0) return false;
    *out = text[0] == '1';
    return true;
}

bool device_changed(cvar_t*, const char* v)
{
    if (!host_sound_device_known(v) || std::strlen(v) >= sizeof settings.sound_device) return false;
    std::memset(settings.sound_device, 0, sizeof settings.sound_device);
    std::strncpy(settings.sound_device, v, sizeof settings.sound_device - 1);
    return true;
}
bool music_volume_changed(cvar_t*, const char* v) { return read_real(v, 0.0f, 1.0f, &settings.music_volume); }
bool sfx_volume_changed(cvar_t*, const char* v) { return read_real(v, 0.0f, 1.0f, &settings.sfx_volume); }
// The three rates the sound tab offers; any other is refused.
bool mix_rate_changed(cvar_t*, const char* v)
{
    const i32 rate = std::atoi(v);
    if (rate != 11025 && rate != 22050 && rate != 44100) return false;
    settings.mix_rate = rate;
    return true;
}
bool reverse_changed(cvar_t*, const char* v) { return read_flag(v, &settings.reverse_stereo); }
bool music_enabled_changed(cvar_t*, const char* v) { return read_flag(v, &settings.music_enabled); }
bool sfx_enabled_changed(cvar_t*, const char* v) { return read_flag(v, &settings.sfx_enabled); }
bool sensitivity_changed(cvar_t*, const char* v) { return read_real(v, 0.01f, 10.0f, &settings.mouse_scale); }
bool invert_changed(cvar_t*, const char* v) { return read_flag(v, &settings.mouse_invert); }
bool filter_changed(cvar_t*, const char* v) { return read_flag(v, &settings.mouse_filter); }
bool joystick_changed(cvar_t*, const char* v)
{
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (end == v || *end != '\0' || n < 0 || n > 15) return false;
    settings.joystick = static_cast<i32>(n);
    return true;
}

cvar_t var(const char* name, const char* value, i32 type, cvar_changed_fn changed)
{
    cvar_t v{};
    std::strncpy(v.name, name, sizeof v.name - 1);
    std::strncpy(v.default_value, value, sizeof v.default_value - 1);
    v.type = type;
    v.changed = changed;
    v.flags = cvar_archive;
    return v;
}

cvar_t sound_vars[] = {
    var("s_device", "", cvar_text, &device_changed),
    var("s_music_volume", "0.7", cvar_real, &music_volume_changed),
    var("s_sfx_volume", "1.0", cvar_real, &sfx_volume_changed),
    var("s_mix_rate", "44100", cvar_integer, &mix_rate_changed),
    var("s_reverse_stereo", "0", cvar_integer, &reverse_changed),
    var("s_music_enabled", "1", cvar_integer, &music_enabled_changed),
    var("s_sfx_enabled", "1", cvar_integer, &sfx_enabled_changed),
};
cvar_t input_vars[] = {
    var("m_sensitivity", "1.0", cvar_real, &sensitivity_changed),
    var("m_invert", "0", cvar_integer, &invert_changed),
    var("m_filter", "0", cvar_integer, &filter_changed),
    var("i_joystick1", "0", cvar_integer, &joystick_changed),
};

// Registers the records and takes each one's value (its default, or what the configuration set
// before it was registered) into the settings.
void register_all(cvar_t* vars, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        (void)tw__cvar_register_variable(&vars[i], 0);
        (void)vars[i].changed(&vars[i], cvar_t::get_value(&vars[i]));
    }
}

}  // namespace

const host_settings_t* host_settings()
{
    return &settings;
}

void host_settings_reset()
{
    settings = host_settings_t{};
}

void host_sound_vars_register()
{
    register_all(sound_vars, sizeof sound_vars / sizeof sound_vars[0]);
}

void host_input_vars_register()
{
    register_all(input_vars, sizeof input_vars / sizeof input_vars[0]);
}
