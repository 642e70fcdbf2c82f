// The host's sound devices as the game starts and ends them, and the distance model every
// positional sound uses: world units per metre and the default minimum and maximum distances.
// The devices the options list are the ones tests set (the null output, which plays nothing,
// after a reset); a restart opens the one s_device names.
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/host/host.h"
#include "tolv/bmem_manager.h"
#include "tolv/vptrlist.h"

namespace {

// A sound device the options may choose.
struct device_entry_t {
    std::string name;   // display name
    std::string id;     // s_device's value
};

struct sound_state_t {
    bool devices = false;          // snd_init_devices ran, no shutdown since
    std::vector<device_entry_t> list{{"Null output", "null"}};   // what snd_device_get lists
    std::string open_device;       // the device opened last ("" runs without sound)
    i32 restarts = 0;              // snd_restart calls
    i32 applies = 0;               // snd_apply calls
    f32 distance_factor = 1.0f;    // world units per metre
    f32 min_distance = 1.0f;       // full volume inside this distance (world units)
    f32 max_distance = 1000.0f;    // no further attenuation beyond this distance (world units)
    f32 listener[3] = {};          // where the listener stands (world units)
};
sound_state_t sound;
// The nodes of the game's lists of sound handles: pointer-list nodes, four a block. Its blocks
// come from the host's allocator and stay until the host is reset.
bmem_manager_t list_pool;

}  // namespace

bmem_manager_t* tw_snd_get_msnd_mgr()
{
    if (list_pool.get_record_size() == 0) (void)list_pool.set_pars(vptrlist_t::node_size, 4);
    return &list_pool;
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
    if (!sound.devices) {
        sound.open_device = host_settings()->sound_device;
        if (sound.open_device.empty()) tw_message("[snd] running without sound");
        else tw_message("[snd] sound device \"%s\" opened", sound.open_device.c_str());
    }
    sound.devices = true;
    return true;
}

// ---- Devices the options list ----------------------------------------------------------------

void host_sound_set_devices(const host_sound_device_t* devices, i32 count)
{
    sound.list.clear();
    for (i32 i = 0; devices && i < count; ++i)
        sound.list.push_back({devices[i].name ? devices[i].name : "", devices[i].id ? devices[i].id : ""});
}

bool host_sound_device_known(const char* id)
{
    if (!id) return false;
    if (!*id) return true;   // no sound
    for (const device_entry_t& d : sound.list)
        if (strcasecmp(d.id.c_str(), id) == 0) return true;
    return false;
}

i32 host_sound_restarts()
{
    return sound.restarts;
}

i32 host_sound_applies()
{
    return sound.applies;
}

const char* host_sound_open_device()
{
    return sound.open_device.c_str();
}

i32 tw_snd_device_count()
{
    return static_cast<i32>(sound.list.size());
}

bool tw_snd_device_get(i32 index, char* name, i32 name_size, char* id, i32 id_size)
{
    if (index < 0 || index >= static_cast<i32>(sound.list.size())) return false;
    const device_entry_t& d = sound.list[static_cast<size_t>(index)];
    if (name && name_size > 0) std::snprintf(name, static_cast<size_t>(name_size), "%s", d.name.c_str());
    if (id && id_size > 0) std::snprintf(id, static_cast<size_t>(id_size), "%s", d.id.c_str());
    return true;
}

// The device closes and the one s_device names opens with the variables as they stand; the
// sounds made stay (the mixer plays them on the new device).
bool tw_snd_restart()
{
    ++sound.restarts;
    const char* wanted = host_settings()->sound_device;
    if (sound.devices) tw_message("[snd] sound device \"%s\" closed", sound.open_device.c_str());
    sound.devices = true;
    sound.open_device = wanted;
    if (sound.open_device.empty()) tw_message("[snd] running without sound");
    else tw_message("[snd] sound device \"%s\" opened at %d Hz", wanted, host_settings()->mix_rate);
    return true;
}

// The mixer reads the volumes and switches from the settings the variables keep, so the running
// device has them already; the call is counted for those who ask.
void tw_snd_apply()
{
    ++sound.applies;
}

void tw_snd_device_shutdown()
{
    if (sound.devices) tw_message("[snd] sound device \"%s\" closed", sound.open_device.c_str());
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

// ---- Sounds: the virtual mixer ---------------------------------------------------------------
//
// A sound plays for exactly its file's length (read with libvorbisfile when it is made) on the
// host's clock: playing from snd_play until that length has run at its rate, paused time not
// counted; a looped one plays until it is stopped. Flag bits as host_fns.inc gives them: music
// takes the music volume, only a positional sound is attenuated with distance, and a released
// sound is deleted at the first frame after it has ended.
//
// Tags group sounds so that a screen can silence a world: tag 0 is the UI's, and every owner
// (a process) gets a tag of its own the first time it is named (snd_get_tag, or as the owner of
// a new sound). A sound made with an owner takes the owner's tag, one made without (0 or -1) the
// current tag. While a tag is disabled its sounds stand still.

namespace {

constexpr i32 max_tags = 32;

struct owner_tag_t {
    intptr_t owner;
    i32 tag;
};
std::vector<owner_tag_t> owner_tags;   // tags given to owners, from 1
struct sound_t {
    i32 flags;             // as given to _snd_new
    intptr_t owner;        // the owner the game named (a process, or -1 for none)
    i32 tag;               // the tag current when it was made
    f64 length;            // seconds
    f32 volume = 1.0f;
    f32 rate = 1.0f;       // file seconds per host second [> 0]
    bool positioned = false;       // snd_position ran (a positional sound is at the origin before)
    f32 position[3] = {};
    f32 min_distance = -1.0f;      // -1: the default distances
    f32 max_distance = -1.0f;
    bool started = false;  // snd_play ran, no snd_stop since
    bool paused = false;   // snd_pause
    bool ran = false;      // snd_play ran once: a released sound may go once it has ended
    f64 played = 0.0;      // file seconds played before the current run
    f64 run_start = 0.0;   // host time the current run began; meaningful while running
};
std::vector<std::unique_ptr<sound_t>> sounds;   // handle n is sounds[n - 1]; null: free
i32 current_tag = 0;
bool tag_disabled[max_tags] = {};

// An Ogg Vorbis file held in memory, read by libvorbisfile through these callbacks.
struct memory_file_t {
    std::vector<u8> bytes;
    size_t at = 0;
};
size_t mem_read(void* out, size_t size, size_t count, void* source)
{
    auto* f = static_cast<memory_file_t*>(source);
    const size_t want = size * count;
    const size_t n = want < f->bytes.size() - f->at ? want : f->bytes.size() - f->at;
    std::memcpy(out, f->bytes.data() + f->at, n);
    f->at += n;
    return size ? n / size : 0;
}
int mem_seek(void* source, ogg_int64_t offset, int whence)
{
    auto* f = static_cast<memory_file_t*>(source);
    const i64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<i64>(f->at) : static_cast<i64>(f->bytes.size());
    const i64 to = base + offset;
    if (to < 0 || to > static_cast<i64>(f->bytes.size())) return -1;
    f->at = static_cast<size_t>(to);
    return 0;
}
long mem_tell(void* source)
{
    return static_cast<long>(static_cast<memory_file_t*>(source)->at);
}

// The play length of an Ogg Vorbis file of the file system, seconds; -1 when it cannot be read.
f64 ogg_length(const char* path)
{
    const i32 file = tw__vfs_open(path, vfs_rdonly, 0);
    if (file < 0) return -1.0;
    memory_file_t f;
    const i64 size = tw_vfs_fstat(file);
    if (size > 0 && size < (i64{1} << 31)) {
        f.bytes.resize(static_cast<size_t>(size));
        if (tw_vfs_read(file, f.bytes.data(), static_cast<i32>(size)) != size) f.bytes.clear();
    }
    (void)tw_vfs_close(file);
    if (f.bytes.empty()) return -1.0;
    OggVorbis_File vf;
    const ov_callbacks callbacks = {&mem_read, &mem_seek, nullptr, &mem_tell};
    if (ov_open_callbacks(&f, &vf, nullptr, 0, callbacks) != 0) return -1.0;
    const f64 length = ov_time_total(&vf, -1);
    ov_clear(&vf);
    return length >= 0.0 ? length : -1.0;
}

sound_t* find(intptr_t handle)
{
    if (handle < 1 || static_cast<size_t>(handle) > sounds.size()) return nullptr;
    return sounds[static_cast<size_t>(handle - 1)].get();
}

bool runs(const sound_t* s)
{
    return s->started && !s->paused && !(s->tag >= 0 && s->tag < max_tags && tag_disabled[s->tag]);
}

// File seconds played so far.
f64 played(const sound_t* s)
{
    return s->played + (runs(s) ? (tw_sys_get_time() - s->run_start) * s->rate : 0.0);
}

bool still_playing(const sound_t* s)
{
    return s->started && ((s->flags & snd_looped) || played(s) < s->length);
}

// Stops or restarts the clock of a sound around a change of whether it runs.
template <typename F>
void changing(sound_t* s, F change)
{
    const bool was = runs(s);
    const f64 now = tw_sys_get_time();
    if (was) s->played += (now - s->run_start) * s->rate;
    change();
    if (runs(s)) s->run_start = now;
}

}  // namespace

void host_sound_reset()
{
    sound = sound_state_t{};
    sounds.clear();
    owner_tags.clear();
    current_tag = 0;
    for (bool& t : tag_disabled) t = false;
    list_pool.release();
}

i32 host_sound_count()
{
    i32 n = 0;
    for (const auto& s : sounds) n += s ? 1 : 0;
    return n;
}

void host_sound_next_frame()
{
    for (auto& s : sounds)
        if (s && (s->flags & snd_released) && s->ran && !still_playing(s.get())) s.reset();
}

intptr_t tw__snd_new(const char* path, i32 flags, intptr_t owner)
{
    vfs_stat_t st{};
    if (!path || !*path || tw_vfs_stat(path, &st) != 0) {
        tw_warning("[snd] cannot open %s", path ? path : "(null)");
        return 0;
    }
    const f64 length = ogg_length(path);
    if (length < 0.0) {
        tw_warning("[snd] %s is no Ogg Vorbis file", path);
        return 0;
    }
    auto s = std::make_unique<sound_t>();
    s->flags = flags;
    s->owner = owner;
    s->tag = owner > 0 ? tw_snd_get_tag(owner) : current_tag;
    s->length = length;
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
    if (!find(sound)) {
        tw_error("[snd] no sound %ld to delete", static_cast<long>(sound));
        return;
    }
    sounds[static_cast<size_t>(sound - 1)].reset();
}

bool tw_snd_play(intptr_t sound)
{
    sound_t* s = find(sound);
    if (!s) return false;
    changing(s, [s] {
        s->started = true;
        s->ran = true;
        s->paused = false;
        s->played = 0.0;
    });
    return true;
}

void tw_snd_stop(intptr_t sound)
{
    if (sound_t* s = find(sound)) changing(s, [s] { s->started = false; });
}

void tw_snd_pause(intptr_t sound)
{
    if (sound_t* s = find(sound)) changing(s, [s] { s->paused = true; });
}

void tw_snd_resume(intptr_t sound)
{
    if (sound_t* s = find(sound)) changing(s, [s] { s->paused = false; });
}

bool tw_snd_paused(intptr_t sound)
{
    const sound_t* s = find(sound);
    return s && s->paused;
}

bool tw_snd_playing(intptr_t sound)
{
    const sound_t* s = find(sound);
    return s && still_playing(s);
}

// The ambient sounds ask this of their one-shots; the virtual mixer has no start delay, so it is
// the same answer as snd_playing.
bool tw_snd_dplaying(intptr_t sound)
{
    return tw_snd_playing(sound);
}

void tw_snd_rate(intptr_t sound, f32 rate)
{
    sound_t* s = find(sound);
    if (!s) return;
    if (!(rate > 0.0f) || !std::isfinite(rate)) {
        tw_error("[snd] rate refused (%g)", static_cast<double>(rate));
        return;
    }
    changing(s, [s, rate] { s->rate = rate; });
}

void tw_snd_volume(intptr_t sound, f32 volume)
{
    if (sound_t* s = find(sound)) s->volume = volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
}

f32 tw_snd_get_length(intptr_t sound)
{
    const sound_t* s = find(sound);
    return s ? static_cast<f32>(s->length) : 0.0f;
}

i32 tw_snd_set_current_tag(i32 tag)
{
    const i32 old = current_tag;
    current_tag = tag;
    return old;
}

i32 tw_snd_get_tag(intptr_t owner)
{
    if (owner <= 0) return 0;
    for (const owner_tag_t& t : owner_tags)
        if (t.owner == owner) return t.tag;
    // Tags 1 to 31 in turn; an owner beyond them shares a tag with an earlier one.
    const i32 tag = 1 + static_cast<i32>(owner_tags.size() % (max_tags - 1));
    owner_tags.push_back({owner, tag});
    return tag;
}

namespace {

// Sets which tags are disabled, keeping the played time of every sound whose run changes.
void set_disabled(const bool* disabled)
{
    const f64 now = tw_sys_get_time();
    for (auto& s : sounds)
        if (s && runs(s.get())) s->played += (now - s->run_start) * s->rate;
    for (i32 t = 0; t < max_tags; ++t) tag_disabled[t] = disabled[t];
    for (auto& s : sounds)
        if (s && runs(s.get())) s->run_start = now;
}

bool valid_tag(i32 tag)
{
    if (tag >= 0 && tag < max_tags) return true;
    tw_error("[snd] no sound tag %d", tag);
    return false;
}

}  // namespace

void tw__snd_enable_tag(i32 tag, bool exclusive)
{
    if (!valid_tag(tag)) return;
    bool disabled[max_tags];
    for (i32 t = 0; t < max_tags; ++t) disabled[t] = exclusive ? t != tag : tag_disabled[t] && t != tag;
    set_disabled(disabled);
}

void tw_snd_disable_tag(i32 tag)
{
    if (!valid_tag(tag)) return;
    bool disabled[max_tags];
    for (i32 t = 0; t < max_tags; ++t) disabled[t] = tag_disabled[t] || t == tag;
    set_disabled(disabled);
}

void tw_snd_listener(const f32* position, const f32*, const f32*)
{
    if (!position) return;
    for (int i = 0; i < 3; ++i) sound.listener[i] = position[i];
}

void tw_snd_position(intptr_t handle, const f32* position)
{
    sound_t* s = find(handle);
    if (!s || !position) return;
    s->positioned = true;
    for (int i = 0; i < 3; ++i) s->position[i] = position[i];
}

void tw_snd_distances(intptr_t handle, f32 min_distance, f32 max_distance)
{
    sound_t* s = find(handle);
    if (!s) return;
    if (!(min_distance > 0.0f) || !(max_distance >= min_distance)) {
        tw_error("[snd] distances refused (%g, %g)", static_cast<double>(min_distance), static_cast<double>(max_distance));
        return;
    }
    s->min_distance = min_distance;
    s->max_distance = max_distance;
}

void host_sound_listener(f32* out)
{
    for (int i = 0; i < 3; ++i) out[i] = sound.listener[i];
}

bool host_sound_info(intptr_t handle, host_sound_info_t* out)
{
    const sound_t* s = find(handle);
    if (!s || !out) return false;
    out->flags = s->flags;
    out->owner = s->owner;
    out->playing = still_playing(s);
    out->volume = s->volume;
    out->rate = s->rate;
    out->positioned = s->positioned;
    for (int i = 0; i < 3; ++i) out->position[i] = s->position[i];
    out->min_distance = s->min_distance;
    out->max_distance = s->max_distance;
    return true;
}

// Inverse-distance roll-off of a positional sound: full volume inside the minimum distance,
// min / distance beyond it, no further fall beyond the maximum; times the sound's volume and
// its group's volume.
f32 host_sound_gain(intptr_t handle)
{
    const sound_t* s = find(handle);
    if (!s) return 0.0f;
    const host_settings_t* set = host_settings();
    const bool music = (s->flags & snd_music) != 0;
    if (music ? !set->music_enabled : !set->sfx_enabled) return 0.0f;
    f32 gain = s->volume * (music ? set->music_volume : set->sfx_volume);
    if (!(s->flags & snd_positional)) return gain;
    const f32 min_d = s->min_distance > 0.0f ? s->min_distance : sound.min_distance;
    const f32 max_d = s->max_distance > 0.0f ? s->max_distance : sound.max_distance;
    f32 d2 = 0.0f;
    for (int i = 0; i < 3; ++i) d2 += (s->position[i] - sound.listener[i]) * (s->position[i] - sound.listener[i]);
    f32 d = std::sqrt(d2);
    if (d > max_d) d = max_d;
    return d <= min_d ? gain : gain * min_d / d;
}
