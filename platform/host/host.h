// The host runtime's own view of itself: the implementations of the host functions (tw_ and the
// host function's name), the table that offers them to modules by name, and the hooks that the
// program and the test harness use. Nothing here is visible to the game module.
#pragma once

#include "tolv/host_api.h"

// Every host function as the host implements it. A function without its own implementation
// (one that host_implemented.h does not list) has a stand-in that reports "unimplemented host
// call <name>" once and returns 0.
extern "C" {
#define HOST_FN(family, ret, name, params) TOLV_API ret tw_##name params;
#define HOST_FMT(family, ret, name, params, fmt) TOLV_API ret tw_##name params __attribute__((format(printf, fmt, fmt + 1)));
#define PSM_FN(family, ret, name, params)
#include "tolv/host_fns.inc"
#undef HOST_FN
#undef HOST_FMT
#undef PSM_FN
}

// Reports the call of a function that has no implementation yet, once: the first call through
// a given mark writes "unimplemented host call <name>" to the error channel; after
// host_unimplemented_reset (part of host_reset_all) each name is reported once again.
TOLV_API void host_report_unimplemented(const char* name, u32* reported);
TOLV_API void host_unimplemented_reset();

// Message levels as kept in the history.
constexpr i32 msg_verbose = 0;
constexpr i32 msg_message = 1;
constexpr i32 msg_warning = 2;
constexpr i32 msg_error = 3;

// The host as a module sees it: look-up by name over the host's functions.
TOLV_API const dl_module_t* host_module();
// Hides a name from host_module() (a host that lacks the function); null clears every hidden name.
TOLV_API void host_hide_name(const char* name);

// Brings every part of the host back to its state at program start (tests call it between
// cases). Processes still listed are dropped without their system calls.
TOLV_API void host_reset_all();

// Resets of the parts, called by host_reset_all.
TOLV_API void host_messages_reset();
TOLV_API void host_memory_reset();
TOLV_API void host_console_reset();
TOLV_API void host_vfs_reset();
TOLV_API void host_cache_reset();
TOLV_API void host_process_reset();
TOLV_API void host_time_reset();
TOLV_API void host_dll_reset();
TOLV_API void host_gfx_reset();        // the default device model (platform/host/gfx_devices.h)
TOLV_API void host_oswindow_reset();
// Temporary files: removes every file sys_temp_create made that is still there.
TOLV_API void host_temp_reset();
// Whether name is a temporary file that sys_temp_create made and sys_temp_remove did not remove.
TOLV_API bool host_temp_file_known(const char* name);
TOLV_API void host_input_reset();     // platform/host/input.h
TOLV_API void host_sound_reset();

// Sound: whether the devices are open, and the distance model (units per metre, min, max).
TOLV_API bool host_sound_devices_open();
TOLV_API void host_sound_distances(f32* factor, f32* min_distance, f32* max_distance);
TOLV_API i32 host_sound_count();            // live sound handles
TOLV_API void host_sound_listener(f32* out);   // the listener's position (3 floats)
// What the mixer would play a sound at: its volume, its group's (snd_music: music, else
// effects) and, for a positional sound, the roll-off with its distance from the listener.
TOLV_API f32 host_sound_gain(intptr_t sound);
// A sound as the mixer holds it.
struct host_sound_info_t {
    i32 flags;            // as given to _snd_new
    intptr_t owner;       // as given to _snd_new
    bool playing;         // what snd_playing answers
    f32 volume;           // snd_volume [0, 1]
    f32 rate;             // snd_rate, 1 until set
    bool positioned;      // snd_position ran
    f32 position[3];      // the last snd_position
    f32 min_distance;     // snd_distances; -1 while the defaults apply
    f32 max_distance;
};
// False for a handle that is no live sound.
TOLV_API bool host_sound_info(intptr_t sound, host_sound_info_t* out);
// What the mixer's voices went through since the host was reset: the most held at once, the
// voices taken from the sound heard least, the sounds that found none (heard less than every
// sound playing), and the voices given back to sounds that had lost theirs.
struct host_sound_voices_t {
    i32 most_held = 0;
    i32 taken = 0;
    i32 unheard = 0;
    i32 given_back = 0;
};
TOLV_API host_sound_voices_t host_sound_voices();
// Deletes every released sound that has been played and has ended; the process manager calls
// it at the start of each frame.
TOLV_API void host_sound_next_frame();
// The sound devices snd_device_count and snd_device_get list, as tests set them: display name
// and identifier (s_device's value), at most four (the rest are not listed). After a reset the
// one device is the null output ("Null output", "null"); the program with a display lists up to
// three of SDL's devices after it. s_device takes an empty text (SDL's default device in the
// program with a display, else no sound) or the identifier of a listed device. A test's device
// plays nothing, like the null output, or, with fails, cannot be opened.
struct host_sound_device_t {
    const char* name;     // display name
    const char* id;       // identifier
    bool fails = false;   // opening it fails
};
TOLV_API void host_sound_set_devices(const host_sound_device_t* devices, i32 count);
// The program offers SDL's devices (with a display); tests do not, so that they run alike
// everywhere. A reset turns it off.
TOLV_API void host_sound_use_system_devices(bool use);
// The capture device: from the next opening (snd_init_devices, snd_restart) on, whatever s_device
// names, the mix is made on the host's clock, frame by frame, and written to the WAV file at path
// (16-bit stereo PCM at s_mix_rate) when the device closes. Null or "" ends capturing.
TOLV_API void host_sound_capture(const char* path);
TOLV_API bool host_sound_capturing();
// The console's "snd_capture <path>": the capture starts at once (the open device is closed and
// the capture opened in its place, every sound going on where it stood), or with an empty path
// (or none) it ends, its file written, and s_device's device opens again. Before the devices
// open it only chooses the file, as host_sound_capture does.
TOLV_API void host_sound_capture_now(const char* path);
// The host's sound commands of the console (snd_capture), which the console registers with its
// own; count receives their number.
TOLV_API cmd_t* host_sound_commands(i32* count);
// Bytes of decoded sound the mixer's cache holds (each file once, however many sounds use it).
TOLV_API i64 host_sound_cache_bytes();
// What the mixer has decoded since the host's reset (for the benchmarks).
struct host_sound_decoding_t {
    i64 frames = 0;        // frames decoded, files and streams
    i32 setups = 0;        // decoder set-ups made ready (each shared by the files that carry it)
    f64 seconds = 0.0;     // processor time of the game's thread spent opening and decoding
};
TOLV_API host_sound_decoding_t host_sound_decoding();
// Whether s_device may take the identifier: empty, or a listed device's (without regard to case).
TOLV_API bool host_sound_device_known(const char* id);
// snd_restart and snd_apply calls since the last reset.
TOLV_API i32 host_sound_restarts();
TOLV_API i32 host_sound_applies();
// The device the last open or restart chose ("" without sound).
TOLV_API const char* host_sound_open_device();

// The host's own settings, kept by its console variables (platform/host/host_vars.cpp): the
// sound variables are registered by snd_init_devices, the mouse and joystick ones by
// inp_init_devices.
struct host_settings_t {
    char sound_device[32] = "";       // s_device
    f32 music_volume = 0.7f;          // s_music_volume [0, 1]
    f32 sfx_volume = 1.0f;            // s_sfx_volume [0, 1]
    i32 mix_rate = 44100;             // s_mix_rate, Hz
    bool reverse_stereo = false;      // s_reverse_stereo
    bool music_enabled = true;        // s_music_enabled
    bool sfx_enabled = true;          // s_sfx_enabled
    f32 mouse_scale = 1.0f;           // m_sensitivity: factor on mouse movement [0.01, 10]
    bool mouse_invert = false;        // m_invert: up and down movement swapped
    bool mouse_filter = false;        // m_filter: each movement averaged with the one before
    i32 joystick = 0;                 // i_joystick1 [0, 15]
};
TOLV_API const host_settings_t* host_settings();
TOLV_API void host_settings_reset();
TOLV_API void host_sound_vars_register();
TOLV_API void host_input_vars_register();

// Messages: echo every line to stderr (the program does, tests do not).
TOLV_API void host_messages_echo(bool echo);
// Number of lines the history keeps; older lines are dropped first.
constexpr i32 message_history_size = 4096;

// Memory: fails the n-th allocation from now (1 = the next one); 0 turns the injector off.
TOLV_API void host_memory_fail_nth(i32 n);
// Blocks handed out by mem_sys_* and not yet freed.
TOLV_API i64 host_memory_live_blocks();
// Whether large blocks freed (1 MiB and more) are kept for the next large request they fit
// (reused at most at twice the size asked for; at most eight, 256 MiB in all). On by default,
// off under AddressSanitizer, which then sees each free; host_memory_reset frees the kept blocks
// and restores the default.
TOLV_API void host_memory_keep_large(bool on);
// Calls of mem_sys_alloc, _calloc and _realloc so far, failed ones included: the allocations
// the injector can fail.
TOLV_API i64 host_memory_allocations();
// Records every allocation from now in sizes (capacity entries, the rest counted but not kept):
// the size asked for, with bit 62 set for calloc and bit 63 for realloc. Null stops recording.
TOLV_API void host_memory_trace(u64* sizes, i64 capacity);
// Allocations made since host_memory_trace began recording.
TOLV_API i64 host_memory_traced();
// Faults in the next few megabytes of the C library's free heap top, pages not yet touched only,
// so that the frames after a load do not pay for fresh large pages. For the frames behind the
// loading screen; does nothing under AddressSanitizer.
TOLV_API void host_memory_touch_ahead();

// The error number of the host's last failed call, read by v_errno_addr and v_strerror.
TOLV_API void host_set_errno(i32 number);

// Time: the program's clock follows the real time; a fixed clock gives every frame the same
// delta; a scripted one takes its deltas from a list, then repeats the last one.
TOLV_API void host_time_use_real();
TOLV_API void host_time_use_fixed(f32 delta);
TOLV_API void host_time_use_script(const f32* deltas, i32 count);
TOLV_API void host_time_seed(u32 seed);   // seeds sys_rand
// Advances the clock by one frame; the process manager calls it at the start of each frame.
TOLV_API void host_time_next_frame();

// Command line of the program (the host's own options removed): what cdl_* read.
TOLV_API void host_set_command_line(int argc, const char* const* argv);

// Folder of the program's binaries: dll_register paths are relative to it.
TOLV_API void host_set_binary_dir(const char* folder);

// Processes: runs one frame (state 0 and the handler of every process, in priority order, then
// any pending termination). Returns false when no process is left.
TOLV_API bool host_process_frame();
TOLV_API i32 host_process_count();
// The listed processes in calling order; fills at most capacity, returns the number listed.
TOLV_API i32 host_process_list(vprocess_t** out, i32 capacity);
// Called after the last lifetime process is gone, to unload the module that owned it.
TOLV_API void host_process_on_all_ended(void (*callback)(void* user), void* user);
// Process memory locks taken with process_mm_lock and not released.
TOLV_API i32 host_process_mm_locks();

// Cache: advances the cache manager's frame stamp (the process manager does, once a frame).
TOLV_API void host_cache_next_frame();

// Cache inspection for tests: one row per live item.
struct host_cache_view_t {
    const char* name;       // the item's path; "" when it has none
    const ci_ops_t* ops;    // its type record
    i32 refs;               // reference count
    u32 locks;              // lock count
    u32 flags;              // ci_* bits
};
// Fills at most capacity rows, oldest item first; returns the number of live items (more than
// capacity when some did not fit).
TOLV_API i32 host_cache_items(host_cache_view_t* out, i32 capacity);
// The most-recently-used list, front first; same counting as host_cache_items.
TOLV_API i32 host_cache_mru(c_item_t** out, i32 capacity);
// Called with every item record the cache frees, before it goes (the GL device forgets what it
// made of an item without a name, whose address a later item may take); null for none.
using host_cache_free_fn = void (*)(const c_item_t* item);
TOLV_API void host_cache_on_free(host_cache_free_fn fn);
// The cache manager every item points to (its frame stamp advances in host_cache_next_frame).
TOLV_API ci_manager_t* host_cache_manager();
