// The host's sound devices as the game starts and ends them, the distance model every
// positional sound uses (world units per metre, the default minimum and maximum distances), and
// the game's sounds, which the mixer (platform/host/sound_mixer.h) plays on the device open.
// The devices listed are the null output, which plays nothing, and, in the program with a
// display, up to three of SDL's; tests set their own. A restart opens the one s_device names.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "platform/host/gl_context.h"
#include "platform/host/host.h"
#include "platform/host/sound_mixer.h"
#include "tolv/bmem_manager.h"
#include "tolv/vptrlist.h"

namespace {

constexpr i32 max_devices = 4;   // the sound tab's table holds four besides "no sound"
// The frames of opened files decoded each frame before they are played (about half a
// millisecond's work, some five times as fast as they play at 44.1 kHz): a level's sounds are read
// at its start and decoded over its first seconds, while the frames of its loading spend their
// time on the level. A sound played before its file is done decodes what it plays as it plays.
constexpr i64 decode_frames_a_frame = 4096;

// A sound device the options may choose.
struct device_entry_t {
    std::string name;       // display name
    std::string id;         // s_device's value
    std::string sdl_name;   // SDL's name of the device; "" for the null output and the tests' own
    bool fails = false;     // a test's device that cannot be opened
};

struct sound_state_t {
    bool devices = false;          // snd_init_devices ran, no shutdown since
    std::vector<device_entry_t> list{{"Null output", "null", "", false}};   // what snd_device_get lists
    bool system = false;           // SDL's devices are offered (the program, not its tests)
    std::string open_device;       // the device opened last ("" runs without sound)
    std::string failed;            // the last device that could not be opened, reported once
    bool failing = false;          // the last opening failed
    f64 opened_at = 0.0;           // host time the output opened (the capture mixes from it)
    i32 restarts = 0;              // snd_restart calls
    i32 applies = 0;               // snd_apply calls
    f32 distance_factor = 1.0f;    // world units per metre
    f32 min_distance = 1.0f;       // full volume inside this distance (world units)
    f32 max_distance = 1000.0f;    // no further attenuation beyond this distance (world units)
    f32 listener[3] = {};          // where the listener stands (world units)
    f32 axes[3] = {1, 0, 0};       // its right, the first row of its matrix
    bool capture = false;          // tests capture the mix (host_sound_capture)
};
sound_state_t sound;
// The nodes of the game's lists of sound handles: pointer-list nodes, four a block. Its blocks
// come from the host's allocator and stay until the host is reset.
bmem_manager_t list_pool;

// SDL's output devices after the null output, at most max_devices in all, each with an
// identifier of its name's letters and digits under 32 characters.
void list_sdl_devices()
{
    i32 count = 0;
    if (!mix_sdl_devices(&count)) {
        tw_warning("[snd] SDL's audio cannot start: only the null output is listed");
        return;
    }
    for (i32 i = 0; i < count && static_cast<i32>(sound.list.size()) < max_devices; ++i) {
        const char* name = mix_sdl_device_name(i);
        if (!name || !*name) continue;
        std::string id = "sdl:";
        for (const char* c = name; *c && id.size() < 29; ++c)
            id += std::isalnum(static_cast<unsigned char>(*c)) ? static_cast<char>(std::tolower(static_cast<unsigned char>(*c))) : '_';
        for (const device_entry_t& d : sound.list)
            if (d.id == id) id += static_cast<char>('0' + i);
        sound.list.push_back({name, id, name, false});
    }
}

// Opens the output s_device names: the capture when tests capture, SDL's default for an empty
// name in the program with a display, else nothing; a listed device by its identifier. A device
// that cannot be opened is reported (once until another fails) and the null output plays.
bool open_output(bool with_rate)
{
    const char* wanted = host_settings()->sound_device;
    const i32 rate = host_settings()->mix_rate;
    sound.open_device = wanted;
    sound.opened_at = tw_sys_get_time();
    const char* why = "";
    bool ok = true;
    const device_entry_t* entry = nullptr;
    for (const device_entry_t& d : sound.list)
        if (strcasecmp(d.id.c_str(), wanted) == 0) entry = &d;
    if (host_sound_capturing()) {
        ok = mix_open(mix_output_t::capture, nullptr, rate, &why);
    } else if (!*wanted) {
        if (sound.system && gl_display_present()) ok = mix_open(mix_output_t::sdl, nullptr, rate, &why);
        else {
            tw_message("[snd] running without sound");
            return true;
        }
    } else if (entry && !entry->sdl_name.empty()) {
        ok = mix_open(mix_output_t::sdl, entry->sdl_name.c_str(), rate, &why);
    } else if (entry && entry->fails) {
        ok = false;
        why = "the device refused";
    }
    if (!ok) {
        if (!sound.failing || sound.failed != wanted) tw_error("[snd] sound device \"%s\" cannot be opened (%s): the null output plays instead", *wanted ? wanted : "default", why);
        sound.failed = wanted;
        sound.failing = true;
        sound.open_device = "null";
        return false;
    }
    sound.failing = false;
    if (with_rate) tw_message("[snd] sound device \"%s\" opened at %d Hz", *wanted ? wanted : "default", rate);
    else tw_message("[snd] sound device \"%s\" opened", *wanted ? wanted : "default");
    return true;
}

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

void host_sound_use_system_devices(bool use)
{
    sound.system = use;
}

bool tw_snd_init_devices()
{
    if (!sound.devices && sound.system && gl_display_present() && sound.list.size() == 1) list_sdl_devices();
    host_sound_vars_register();
    if (!sound.devices) (void)open_output(false);
    sound.devices = true;
    return true;
}

// ---- Devices the options list ----------------------------------------------------------------

void host_sound_set_devices(const host_sound_device_t* devices, i32 count)
{
    sound.list.clear();
    for (i32 i = 0; devices && i < count && i < max_devices; ++i)
        sound.list.push_back({devices[i].name ? devices[i].name : "", devices[i].id ? devices[i].id : "", "", devices[i].fails});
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

namespace {
void sync_voices();
}  // namespace

// The device closes and the one s_device names opens with the variables as they stand; the
// sounds made stay and go on from where they stood on the new device. False when it cannot be
// opened: the null output plays then.
bool tw_snd_restart()
{
    ++sound.restarts;
    if (sound.devices) {
        mix_close();
        tw_message("[snd] sound device \"%s\" closed", sound.open_device.c_str());
    }
    sound.devices = true;
    const bool ok = open_output(true);
    sync_voices();
    return ok;
}

// The volumes, the stereo and the switches, as the variables hold them, reach the voices at once.
void tw_snd_apply()
{
    ++sound.applies;
    sync_voices();
}

void tw_snd_device_shutdown()
{
    if (sound.devices) {
        mix_close();
        tw_message("[snd] sound device \"%s\" closed", sound.open_device.c_str());
    }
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
//
// The game's view of a sound follows the host's clock: it plays for exactly its file's length
// (what the file decodes to; what it claims until then) from snd_play at its rate, paused time not counted; a looped one plays until it is stopped.
// Flag bits as host_fns.inc gives them: music takes the music volume, only a positional sound is
// attenuated with distance and panned, music and streamed sounds are decoded while they play, and
// a released sound is deleted at the first frame after it has ended. While it plays a sound holds
// one of the mixer's voices, which every frame, snd_apply and the tag calls bring up to date (gain,
// pan, rate, whether it runs); snd_play brings up the voice it starts.
//
// Tags group sounds so that a screen can silence a world: tag 0 is the UI's, and every owner
// (a process) gets a tag of its own the first time it is named (snd_get_tag, or as the owner of
// a new sound). A sound made with an owner takes the owner's tag, one made without (0 or -1) the
// current tag. While a tag is disabled its sounds stand still, and go on from there.
//
// When every voice is taken, a sound played takes the voice of the sound heard least at the
// listener (the lowest gain: the farthest or quietest, a standing one first; of equals the one
// played longest), unless it would be heard less itself: what is near and loud, the player's
// shots, calls and steps, is heard however many far sounds a running herd starts. A sound left
// without a voice plays on unheard on the game's clock and gets one back, where it then stands,
// as soon as one is free, the loudest first. Streams (music and streamed sounds) keep their voices.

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
    mix_source_t* source = nullptr;
    i32 voice = -1;        // the mixer's voice while it plays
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
    bool waiting = false;  // listed among the sounds playing without a voice
    std::string path;      // the file, for the warning that names a sound giving way
    ~sound_t() { mix_source_close(source); }
};
std::vector<std::unique_ptr<sound_t>> sounds;   // handle n is sounds[n - 1]; null: free
i32 current_tag = 0;
bool tag_disabled[max_tags] = {};
mix_voice_t voices[mix_max_voices];   // as the mixer hears them
intptr_t voice_holder[mix_max_voices]; // the handle of the sound that holds each voice, 0: none
u32 starts = 0;                       // snd_play calls, which number the voices' plays
f64 voices_free_at = 0.0;             // host time before which no voice held can have ended
bool voices_short = false;            // "every voice is taken" was reported (once a run)
std::vector<intptr_t> voiceless;      // handles of sounds playing without a voice, for a free one
host_sound_voices_t voice_counts;     // what the voices went through, for tests and benches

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
    return s->started && ((s->flags & snd_looped) || played(s) < mix_source_length(s->source));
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

void release_voice(sound_t* s)
{
    if (s->voice >= 0) {
        voices[s->voice] = mix_voice_t{};
        voice_holder[s->voice] = 0;
    }
    s->voice = -1;
}

// The left and right gains of a sound: its gain, and for a positional one the pan of its place
// seen from the listener, a sound straight to one side heard at a fifth in the other ear.
void stereo_gain(intptr_t handle, const sound_t* s, f32* out)
{
    const f32 gain = host_sound_gain(handle);
    out[0] = out[1] = gain;
    if (s->flags & snd_positional) {
        f32 d[3], length = 0.0f, right = 0.0f;
        for (int i = 0; i < 3; ++i) {
            d[i] = s->position[i] - sound.listener[i];
            length += d[i] * d[i];
            right += d[i] * sound.axes[i];
        }
        length = std::sqrt(length);
        const f32 pan = length > 1e-3f ? right / length : 0.0f;   // -1 left .. 1 right
        if (pan > 0.0f) out[0] *= 1.0f - 0.8f * pan;
        else out[1] *= 1.0f + 0.8f * pan;
    }
    if (host_settings()->reverse_stereo) std::swap(out[0], out[1]);
}

// Brings a voice up to date with the sound that holds it, releasing it when the sound has ended.
void sync_voice(i32 voice)
{
    const intptr_t handle = voice_holder[voice];
    sound_t* s = find(handle);
    if (!s) return;
    if (!still_playing(s)) {
        release_voice(s);
        return;
    }
    mix_voice_t& v = voices[voice];
    stereo_gain(handle, s, v.gain);
    v.rate = s->rate;
    v.looped = (s->flags & snd_looped) != 0;
    v.running = runs(s);
    v.at = played(s);
    // A sound that runs to its end frees its voice then (a millisecond early against rounding);
    // one that stands still or loops holds it until a call that syncs again.
    if (v.running && !v.looped) {
        const f64 end = tw_sys_get_time() + (mix_source_length(s->source) - v.at) / s->rate - 0.001;
        voices_free_at = std::min(voices_free_at, end);
    }
}

// Brings the mixer's voices up to date with the sounds that hold them and hands them over. (A
// level has thousands of sounds, a few dozen of them playing.)
void give_voices_back();

void sync_voices()
{
    voices_free_at = std::numeric_limits<f64>::infinity();
    for (i32 voice = 0; voice < mix_max_voices; ++voice) sync_voice(voice);
    give_voices_back();
    mix_feed_streams(voices);
    mix_publish(voices);
}

// The first free voice, or -1.
i32 free_voice()
{
    for (i32 v = 0; v < mix_max_voices; ++v)
        if (!voices[v].source) return v;
    return -1;
}

bool streamed(const sound_t* s)
{
    return (s->flags & (snd_streamed | snd_music)) != 0;
}

// How well a sound is heard at the listener: its gain, 0 while it stands still.
f32 heard(intptr_t handle, const sound_t* s)
{
    return runs(s) ? host_sound_gain(handle) : 0.0f;
}

// The sound gives its voice to a sound heard no less, or to none; it plays on without one.
void lose_voice(sound_t* s, intptr_t handle)
{
    release_voice(s);
    if (!s->waiting) {
        if (voiceless.capacity() == 0) voiceless.reserve(2 * mix_max_voices);
        voiceless.push_back(handle);
        s->waiting = true;
    }
}

// The voice a sound that is heard so well (gain) takes from the sound heard least, or -1 when
// every voice's sound is heard better or streams. Of equal gains the sound played longest gives
// way.
i32 voice_to_take(f32 gain)
{
    i32 least = -1;
    f32 least_gain = 0.0f;
    f64 least_played = 0.0;
    for (i32 v = 0; v < mix_max_voices; ++v) {
        const sound_t* s = find(voice_holder[v]);
        if (!s || streamed(s)) continue;
        // The gain the voice was last brought up to (each frame): its sound's at the louder ear,
        // which the pan leaves whole.
        const f32 g = voices[v].running ? std::max(voices[v].gain[0], voices[v].gain[1]) : 0.0f;
        if (least >= 0 && g > least_gain) continue;
        const f64 p = played(s);
        if (least < 0 || g < least_gain || p > least_played) {
            least = v;
            least_gain = g;
            least_played = p;
        }
    }
    return least >= 0 && least_gain <= gain ? least : -1;
}

// Starts the voice's play of the sound from where it stands in its file.
void begin_voice(i32 v, sound_t* s, intptr_t handle, f64 from)
{
    s->voice = v;
    voice_holder[v] = handle;
    voices[v].source = s->source;
    voices[v].start = ++starts;
    voices[v].from = from;
    sync_voice(v);   // a sound of no length has ended at once, and gives its voice back
    if (voices[v].source) mix_feed_stream(voices[v]);
}

// The sounds playing without a voice take the free ones, the loudest first; the ones that have
// ended, or found one, leave the list.
void give_voices_back()
{
    if (voiceless.empty()) return;
    size_t kept = 0;
    for (const intptr_t handle : voiceless) {
        sound_t* s = find(handle);
        if (!s || !s->waiting) continue;
        if (s->voice >= 0 || !still_playing(s)) {
            s->waiting = false;
            continue;
        }
        voiceless[kept++] = handle;
    }
    voiceless.resize(kept);
    for (i32 v = free_voice(); v >= 0 && !voiceless.empty(); v = free_voice()) {
        size_t loudest = 0;
        for (size_t i = 1; i < voiceless.size(); ++i)
            if (heard(voiceless[i], find(voiceless[i])) > heard(voiceless[loudest], find(voiceless[loudest]))) loudest = i;
        const intptr_t handle = voiceless[loudest];
        voiceless[loudest] = voiceless.back();
        voiceless.pop_back();
        sound_t* s = find(handle);
        if (!s || s->voice >= 0 || !s->waiting) continue;   // listed twice under a handle used again
        s->waiting = false;
        ++voice_counts.given_back;
        begin_voice(v, s, handle, played(s));
    }
}

}  // namespace

void host_sound_reset()
{
    sounds.clear();
    voiceless.clear();
    voice_counts = host_sound_voices_t{};
    voices_free_at = 0.0;
    for (mix_voice_t& v : voices) v = mix_voice_t{};
    for (intptr_t& h : voice_holder) h = 0;
    mix_reset();
    sound = sound_state_t{};
    owner_tags.clear();
    current_tag = 0;
    voices_short = false;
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
        if (s && (s->flags & snd_released) && s->ran && !still_playing(s.get())) {
            release_voice(s.get());
            s.reset();
        }
    sync_voices();
    mix_decode_ahead(decode_frames_a_frame);
    mix_capture_until(tw_sys_get_time() - sound.opened_at);
}

i64 host_sound_cache_bytes()
{
    return mix_cache_bytes();
}

bool host_sound_capturing()
{
    return sound.capture;
}

void host_sound_capture(const char* path)
{
    sound.capture = path && *path;
    mix_capture_to(path);
}

void host_sound_capture_now(const char* path)
{
    const bool was = sound.capture;
    if (!sound.devices) {
        host_sound_capture(path);
        if (sound.capture) tw_message("[snd] the mix will be captured to %s", path);
        return;
    }
    // The open output closes first, so that a capture being ended writes its file.
    mix_close();
    host_sound_capture(path);
    if (sound.capture) tw_message("[snd] capturing the mix to %s", path);
    else if (was) tw_message("[snd] capture ended");
    (void)open_output(true);
    sync_voices();
}

namespace {

// snd_capture <path>: the mix into a WAV file from now on; "" or no path ends the capture.
void snd_capture_command()
{
    if (tw_cmd_argc() > 2) {
        tw_warning("[console] usage: snd_capture <path of a .wav file> (\"\" ends the capture)");
        return;
    }
    host_sound_capture_now(tw_cmd_argc() == 2 ? tw_cmd_argv(1) : "");
}

cmd_t sound_commands[] = {
    {"snd_capture", &snd_capture_command, {nullptr, nullptr}},
};

}  // namespace

cmd_t* host_sound_commands(i32* count)
{
    *count = static_cast<i32>(sizeof sound_commands / sizeof sound_commands[0]);
    return sound_commands;
}

intptr_t tw__snd_new(const char* path, i32 flags, intptr_t owner)
{
    vfs_stat_t st{};
    if (!path || !*path || tw_vfs_stat(path, &st) != 0) {
        tw_warning("[snd] cannot open %s", path ? path : "(null)");
        return 0;
    }
    const char* why = "";
    mix_source_t* source = mix_source_open(path, (flags & (snd_streamed | snd_music)) != 0, &why);
    if (!source) {
        tw_warning("[snd] %s %s", path, why);
        return 0;
    }
    auto s = std::make_unique<sound_t>();
    s->flags = flags;
    s->owner = owner;
    s->tag = owner > 0 ? tw_snd_get_tag(owner) : current_tag;
    s->source = source;
    s->path = path;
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
    sound_t* s = find(sound);
    if (!s) {
        tw_error("[snd] no sound %ld to delete", static_cast<long>(sound));
        return;
    }
    release_voice(s);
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
    // A herd's steps start dozens of sounds in a frame: the play brings its own voice up to date
    // and hands the voices over; the others are brought up to date with the frame, or here when
    // every voice is taken and one may have ended since.
    if (s->voice < 0) {
        i32 v = free_voice();
        if (v < 0 && tw_sys_get_time() >= voices_free_at) {
            sync_voices();
            v = s->voice < 0 ? free_voice() : -1;   // the sync may have given it one back
        }
        if (v < 0 && s->voice < 0) {
            const f32 gain = heard(sound, s);
            v = streamed(s) ? -1 : voice_to_take(gain);
            const intptr_t holder = v >= 0 ? voice_holder[v] : 0;
            sound_t* giving = find(holder);
            if (!voices_short)
                tw_warning("[snd] every voice is taken: %s, the sound heard least, gives way to %s",
                           giving ? giving->path.c_str() : s->path.c_str(), giving ? s->path.c_str() : "the sounds playing");
            voices_short = true;
            if (giving) {
                ++voice_counts.taken;
                lose_voice(giving, holder);
            } else {
                ++voice_counts.unheard;
                lose_voice(s, sound);
            }
        }
        if (v >= 0) begin_voice(v, s, sound, 0.0);
    } else {
        const i32 v = s->voice;
        voices[v].start = ++starts;
        voices[v].from = 0.0;
        sync_voice(v);
        if (voices[v].source) mix_feed_stream(voices[v]);
    }
    i32 held = 0;
    for (const intptr_t h : voice_holder) held += h != 0 ? 1 : 0;
    voice_counts.most_held = std::max(voice_counts.most_held, held);
    mix_publish(voices);
    return true;
}

void tw_snd_stop(intptr_t sound)
{
    if (sound_t* s = find(sound)) {
        changing(s, [s] { s->started = false; });
        release_voice(s);
        sync_voices();
    }
}

void tw_snd_pause(intptr_t sound)
{
    if (sound_t* s = find(sound)) {
        changing(s, [s] { s->paused = true; });
        sync_voices();
    }
}

void tw_snd_resume(intptr_t sound)
{
    if (sound_t* s = find(sound)) {
        changing(s, [s] { s->paused = false; });
        sync_voices();
    }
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

// The ambient sounds ask this of their one-shots; the mixer has no start delay, so it is the same
// answer as snd_playing.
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
    voices_free_at = 0.0;   // its end moved
}

void tw_snd_volume(intptr_t sound, f32 volume)
{
    if (sound_t* s = find(sound)) s->volume = volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
}

f32 tw_snd_get_length(intptr_t sound)
{
    const sound_t* s = find(sound);
    return s ? static_cast<f32>(mix_source_length(s->source)) : 0.0f;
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
    sync_voices();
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

// The listener's place and, when given, its matrix (four rows of four: right, up, back, place).
void tw_snd_listener(const f32* position, const f32* matrix, const f32*)
{
    if (!position) return;
    for (int i = 0; i < 3; ++i) sound.listener[i] = position[i];
    if (matrix)
        for (int i = 0; i < 3; ++i) sound.axes[i] = matrix[i];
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

host_sound_voices_t host_sound_voices()
{
    return voice_counts;
}
