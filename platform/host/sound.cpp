// The host's sound devices as the game starts and ends them, and the distance model every
// positioned sound uses: world units per metre and the default minimum and maximum distances.
// The headless host has one device, "null", that plays nothing.
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace {

struct sound_state_t {
    bool devices = false;          // snd_init_devices ran, no shutdown since
    f32 distance_factor = 1.0f;    // world units per metre
    f32 min_distance = 1.0f;       // full volume inside this distance (world units)
    f32 max_distance = 1000.0f;    // no further attenuation beyond this distance (world units)
};
sound_state_t sound;

}  // namespace

void host_sound_reset()
{
    sound = sound_state_t{};
    host_sound_clear_handles();
}

bool host_sound_devices_open()
{
    return sound.devices;
}

void host_sound_distances(f32* factor, f32* min_distance, f32* max_distance)
{
    if (factor) *factor = sound.distance_factor;
    if (min_distance) *min_distance = sound.min_distance;
    if (max_distance) *max_distance = sound.max_distance;
}

bool tw_snd_init_devices()
{
    host_sound_vars_register();
    if (!sound.devices) tw_message("[snd] sound device \"%s\" opened", host_settings()->sound_device);
    sound.devices = true;
    return true;
}

void tw_snd_device_shutdown()
{
    if (sound.devices) tw_message("[snd] sound device \"null\" closed");
    sound.devices = false;
}

void tw_snd_distance_factor(f32 factor)
{
    if (!(factor > 0.0f)) {
        tw_error("[snd] distance factor refused (%g)", static_cast<double>(factor));
        return;
    }
    sound.distance_factor = factor;
}

void tw_snd_def_mm_distances(f32 min_distance, f32 max_distance)
{
    if (!(min_distance > 0.0f) || !(max_distance >= min_distance)) {
        tw_error("[snd] distances refused (%g, %g)", static_cast<double>(min_distance),
                 static_cast<double>(max_distance));
        return;
    }
    sound.min_distance = min_distance;
    sound.max_distance = max_distance;
}

// ---- Sounds ------------------------------------------------------------------------------------

namespace {

struct sound_t {
    std::string path;      // the .ogg file, virtual path
    i32 flags;             // as given to _snd_new
    intptr_t owner;        // the owner the game named (a process, or -1 for none)
};
std::vector<std::unique_ptr<sound_t>> sounds;   // handle n is sounds[n - 1]; null: free

}  // namespace

i32 host_sound_count()
{
    i32 n = 0;
    for (const auto& s : sounds) n += s ? 1 : 0;
    return n;
}

intptr_t tw__snd_new(const char* path, i32 flags, intptr_t owner)
{
    vfs_stat_t st{};
    if (!path || !*path || tw_vfs_stat(path, &st) != 0) {
        tw_warning("[snd] cannot open %s", path ? path : "(null)");
        return 0;
    }
    auto s = std::make_unique<sound_t>(sound_t{path, flags, owner});
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (!sounds[i]) {
            sounds[i] = std::move(s);
            return static_cast<intptr_t>(i + 1);
        }
    }
    sounds.push_back(std::move(s));
    return static_cast<intptr_t>(sounds.size());
}

void tw_snd_delete(intptr_t sound)
{
    if (sound < 1 || static_cast<size_t>(sound) > sounds.size() || !sounds[static_cast<size_t>(sound - 1)]) {
        tw_error("[snd] no sound %ld to delete", static_cast<long>(sound));
        return;
    }
    sounds[static_cast<size_t>(sound - 1)].reset();
}

void host_sound_clear_handles()
{
    sounds.clear();
}
