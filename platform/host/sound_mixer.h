// The host's mixer: sound files decoded once and cached within a bound (music and streamed sounds
// decoded while they play), a fixed table of voices the game side fills, and the outputs that
// hear them: SDL2's audio, whose callback mixes, and the capture, which mixes the host's frames
// into a WAV file. platform/host/sound.cpp keeps the game's handles and fills the voices.
//
// Threads: every function here is the game thread's. The audio callback takes a copy of the voices
// under a lock held only for that copy, mixes without the lock and allocates nothing; what the
// game lets go of (a source, a stream) is freed only once the callback has finished every mix
// that could still read it.
#pragma once

#include "tolv/host_api.h"

// A decoded sound file (shared by every sound of that file) or one sound's stream.
struct mix_source_t;

// Opens the file of the file system: decoded over the next frames (or found in the cache), and
// ahead of its play when it is played before that, unless streamed, then decoded a little ahead
// of the play. Null, with the reason in *why, when it cannot be read.
mix_source_t* mix_source_open(const char* path, bool streamed, const char** why);
void mix_source_close(mix_source_t* source);
f64 mix_source_length(const mix_source_t* source);   // seconds
// Bytes of decoded sound the cache holds, the unused files kept for a later sound included.
i64 mix_cache_bytes();
constexpr i64 mix_cache_bound = i64{48} << 20;   // unused files beyond it are let go, oldest first

constexpr i32 mix_max_voices = 64;

// One sound as the game wants it heard.
struct mix_voice_t {
    mix_source_t* source = nullptr;   // null: the voice is free
    u32 start = 0;        // bumped by every snd_play: the voice plays from the beginning again
    f32 gain[2] = {};     // left, right
    f32 rate = 1.0f;      // snd_rate
    bool looped = false;
    bool running = false; // false: it stands where it is (paused, stopped or its tag disabled)
    f64 at = 0.0;         // file seconds played, on the game's clock: the file is decoded ahead of it
    f64 from = 0.0;       // file seconds a new play begins at: 0, or where a sound given a voice
                          //   again stands (a decoded file's; a stream begins at its start)
};

// Hands the outputs the voices as they stand now (mix_max_voices of them).
void mix_publish(const mix_voice_t* voices);
// Decodes the streams and the files the voices play a little ahead of their play; the frame calls
// it.
void mix_feed_streams(const mix_voice_t* voices);
// The same for one voice: snd_play calls it for the voice it starts.
void mix_feed_stream(const mix_voice_t& voice);
// Decodes up to most frames of the files opened and not yet decoded whole, the oldest first (fewer
// as the files waiting run out); the frame calls it, so that a level's sounds are ready before
// they are played.
void mix_decode_ahead(i64 most);

enum class mix_output_t { none, sdl, capture };
// Opens an output at the rate: SDL's device of that name (null or "" for SDL's default), or the
// capture (the WAV file given to mix_capture_to). False, with the reason in *why, when it cannot.
bool mix_open(mix_output_t output, const char* sdl_name, i32 rate, const char** why);
void mix_close();
mix_output_t mix_output();
// The capture mixes up to the host time given (seconds since it opened).
void mix_capture_until(f64 seconds);
// The capture's file: written whole when the capture closes; null or "" captures nothing.
void mix_capture_to(const char* path);

// SDL's output devices, listed once its audio has started (false when it cannot start).
bool mix_sdl_devices(i32* count);
const char* mix_sdl_device_name(i32 index);

void mix_reset();
