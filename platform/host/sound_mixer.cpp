// The host's mixer (platform/host/sound_mixer.h): the file cache, the streams, the mix itself
// and its two outputs, SDL2's audio device and the capture.
#include "platform/host/sound_mixer.h"

#include <SDL.h>
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <ctime>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace {

// ---- Files as libvorbisfile reads them from memory -------------------------------------------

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
const ov_callbacks memory_callbacks = {&mem_read, &mem_seek, nullptr, &mem_tell};

// Reads a file of the file system whole; false when it cannot.
bool read_file(const char* path, std::vector<u8>* out)
{
    const i32 file = tw__vfs_open(path, vfs_rdonly, 0);
    if (file < 0) return false;
    const i64 size = tw_vfs_fstat(file);
    bool ok = size > 0 && size < (i64{1} << 31);
    if (ok) {
        out->resize(static_cast<size_t>(size));
        ok = tw_vfs_read(file, out->data(), static_cast<i32>(size)) == size;
    }
    (void)tw_vfs_close(file);
    return ok;
}

// The processor time of the calling thread, in seconds: what decoding costs is counted so.
f64 thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<f64>(t.tv_sec) + static_cast<f64>(t.tv_nsec) * 1e-9;
}

// What the mixer has decoded since the host's reset (host_sound_decoding).
host_sound_decoding_t decoding;

// Adds the processor time from start to now to what decoding has cost.
void count_decoding_since(f64 start)
{
    decoding.seconds += thread_seconds() - start;
}

// Counts its own lifetime as decoding. A span covers a whole call's reads, not each packet: the
// clock is a system call, and a frame decodes a few dozen packets.
struct decoding_span_t {
    f64 start = thread_seconds();
    ~decoding_span_t() { count_decoding_since(start); }
    decoding_span_t() = default;
    decoding_span_t(const decoding_span_t&) = delete;
    decoding_span_t& operator=(const decoding_span_t&) = delete;
};

// The decoding tables of one Vorbis set-up (the identification and set-up headers), built once
// and shared by every file that carries the same headers: building them (the codebooks' decode
// trees) costs more than decoding a second of sound, and the game's files share a few set-ups.
struct shared_setup_t {
    std::vector<u8> ident;     // the identification header
    std::vector<u8> setup;     // the set-up header
    vorbis_info info{};        // read from them, its codebooks made ready for decoding
    ~shared_setup_t() { vorbis_info_clear(&info); }
};

// An open Vorbis decoder over a file held in memory.
struct decoder_t {
    memory_file_t file;
    OggVorbis_File vf{};
    bool open = false;
    i32 channels = 0;
    i32 rate = 0;
    void* own_setup = nullptr;   // the file's own set-up while a shared one stands in its place
    ~decoder_t()
    {
        // The file's own set-up goes back before the file is closed, so that it frees its own.
        if (own_setup) vf.vi[0].codec_setup = own_setup;
        if (open) ov_clear(&vf);
    }
    bool start(const char** why)
    {
        if (ov_open_callbacks(&file, &vf, nullptr, 0, memory_callbacks) != 0) {
            *why = "is no Ogg Vorbis file";
            return false;
        }
        open = true;
        const vorbis_info* info = ov_info(&vf, -1);
        channels = info ? info->channels : 0;
        rate = info ? static_cast<i32>(info->rate) : 0;
        if (channels < 1 || channels > 2 || rate < 1000 || rate > 192000) {
            *why = "has neither one nor two channels at a usable rate";
            return false;
        }
        return true;
    }
    // Decodes with the shared set-up from now on. Its headers are the file's own, byte for byte,
    // so the sound decoded is the same.
    void use_setup(shared_setup_t* setup)
    {
        own_setup = vf.vi[0].codec_setup;
        vf.vi[0].codec_setup = setup->info.codec_setup;
    }
    // Decodes up to frames frames of interleaved 16-bit samples; 0 at the end, -1 on a fault.
    // A call decodes at most read_frames frames, so the byte count handed on stays small.
    long read(i16* out, i64 frames)
    {
        int section = 0;
        const i64 n = frames < read_frames ? frames : read_frames;
        const long bytes = ov_read(&vf, reinterpret_cast<char*>(out), static_cast<int>(n * channels * 2), 0, 2, 1, &section);
        if (bytes < 0) return -1;
        decoding.frames += bytes / (channels * 2);
        return bytes / (channels * 2);
    }
    static constexpr i64 read_frames = 4096;
    // The most frames the file can hold: every audio packet takes at least a byte and gives at
    // most half of Vorbis's longest block (8192). A length beyond it is a damaged stream's claim.
    i64 frame_bound() const { return static_cast<i64>(file.bytes.size()) * 4096; }
    // The three header packets of the file's first stream (identification, comments, set-up),
    // as they stand in it; false when they cannot be read.
    bool headers(std::vector<u8> out[3]) const;
};

bool decoder_t::headers(std::vector<u8> out[3]) const
{
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_sync_init(&sync);
    bool streaming = false;
    int packets = 0;
    size_t fed = 0;
    ogg_page page;
    ogg_packet packet;
    // The headers lie in the first pages: the file is handed over a little at a time until the
    // three header packets are out.
    while (packets < 3) {
        const int got = ogg_sync_pageout(&sync, &page);
        if (got < 0) continue;
        if (got == 0) {
            if (fed >= file.bytes.size()) break;
            const size_t n = std::min<size_t>(4096, file.bytes.size() - fed);
            char* into = ogg_sync_buffer(&sync, static_cast<long>(n));
            if (!into) break;
            std::memcpy(into, file.bytes.data() + fed, n);
            ogg_sync_wrote(&sync, static_cast<long>(n));
            fed += n;
            continue;
        }
        if (!streaming) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streaming = true;
        }
        if (ogg_page_serialno(&page) != stream.serialno || ogg_stream_pagein(&stream, &page) != 0) continue;
        while (packets < 3 && ogg_stream_packetout(&stream, &packet) == 1) {
            out[packets].assign(packet.packet, packet.packet + packet.bytes);
            ++packets;
        }
    }
    if (streaming) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return packets == 3;
}

// ---- The cache of decoded files ---------------------------------------------------------------

// A file is decoded a little at a time, frame by frame, from its opening on, so that opening many
// sounds at a level's start costs no more than reading them. A sound played before its file is
// done decodes it as it plays, a little ahead of the play (one of at most clip_whole_seconds
// whole at once), so a long or looped sound started at a level's start decodes only what is
// heard. The mix reads the frames decoded so far while more are decoded after them: the samples
// never move while it may read them.
struct clip_t {
    std::string path;
    std::atomic<i16*> samples{nullptr};   // interleaved, room frames; owned (freed with the clip,
                                          //   or retired when it grows)
    i64 room = 0;               // frames samples holds
    i32 channels = 1;
    i32 rate = 44100;
    i64 frames = 0;             // decoded so far; all of them once finished
    std::atomic<i64> ready{0};  // frames, for the mix: set once they are written
    std::atomic<bool> whole{false};   // decoded to its end: ready is its length
    i64 expected = 0;           // what the file claims to hold, within what it can hold: the
                                //   sound's length until the file is decoded whole
    std::unique_ptr<decoder_t> decoder;   // until the file is decoded whole
    i32 users = 0;              // sources open on it
    u64 used = 0;               // when it was last opened (a counter)
    u64 opened = 0;             // when it was read (a counter): unfinished files go oldest first
    ~clip_t() { delete[] samples.load(std::memory_order_relaxed); }
};

// What readying a file's decoder at its first packet costs, as frames of decoding: its
// transform's tables take a few thousand sines and cosines, as long as a frame's full pace of
// decoding.
constexpr i64 first_packet_frames = 4096;
// Decoding ahead eases off as the files waiting run out: a frame decodes this share of the frames
// that wait (their claimed lengths), at least decode_ease_floor frames.
constexpr i64 decode_ease_share = 12;
constexpr i64 decode_ease_floor = 1536;
constexpr f64 clip_whole_seconds = 1.0;   // a file this short is decoded whole when played
constexpr f64 play_lead_seconds = 0.5;    // a playing sound is decoded this far ahead of its play
constexpr f64 play_step_seconds = 0.25;   // and at most this much of it at a call beyond the play

}  // namespace

// A decoded file or one sound's stream (a ring the game thread fills ahead of the play).
struct mix_source_t {
    clip_t* clip = nullptr;
    std::unique_ptr<decoder_t> decoder;   // a stream's
    std::vector<i16> ring;                // a stream's decoded frames, interleaved
    i64 ring_frames = 0;
    std::atomic<i64> written{0};          // frames the game thread has put into the ring
    std::atomic<i64> taken{0};            // frames the mix has read from it
    std::atomic<i64> restart_at{0};       // where the play of start fed_start begins
    std::atomic<i64> end_at{-1};          // where the file ends (-1: not reached)
    u32 fed_start = 0;                    // the voice start the stream was last rewound for
    bool fed = false;
    i32 channels = 1;
    i32 rate = 44100;
    f64 length = 0.0;                     // a stream's: what its file claims until a pass through
                                          //   it ends short of that, then what decoded
    std::string path;                     // a stream's file, for its messages
    i64 pass_start = 0;                   // where in the ring the current pass through the file began
    bool damage_told = false;             // a stream's damage was reported
};

namespace {

// What a voice's play has reached: the audio side's own record.
struct play_t {
    const mix_source_t* source = nullptr;
    u32 start = 0;
    i64 next = 0;        // a clip's next frame
    f64 frac = 0.0;      // between frames a and b
    f32 a[2] = {}, b[2] = {};
    f32 gain[2] = {};
    bool ending = false; // b is past the end
    bool ended = false;
};

constexpr i32 chunk = 256;   // frames mixed at a time

// Decodes the file up to frame upto at least, or to its end (the game's thread only).
void decode_for_mix(clip_t* c, i64 upto);

// A voice's next frame into out; false at the end of a sound that is not looped. may_decode: the
// mix runs on the game's thread and may decode what it needs.
bool next_frame(play_t* p, mix_source_t* s, bool looped, bool may_decode, f32* out)
{
    constexpr f32 scale = 1.0f / 32768.0f;
    if (clip_t* c = s->clip) {
        // Whether the file is whole is read before how much of it is: a file whole by then has
        // published its last frames before it said so.
        bool whole = c->whole.load(std::memory_order_acquire);
        i64 ready = c->ready.load(std::memory_order_acquire);
        if (p->next >= ready && !whole && may_decode) {
            // The mix on the game's thread (the capture) decodes what it is about to hear.
            decode_for_mix(c, p->next + chunk);
            whole = c->whole.load(std::memory_order_acquire);
            ready = c->ready.load(std::memory_order_acquire);
        }
        if (p->next >= ready) {
            if (!whole) {   // the decoding fell behind the play: silence, and the play waits
                out[0] = out[1] = 0.0f;
                return true;
            }
            if (!looped || ready == 0) return false;
            p->next = 0;
        }
        const i16* f = c->samples.load(std::memory_order_acquire) + p->next * c->channels;
        out[0] = f[0] * scale;
        out[1] = f[c->channels - 1] * scale;
        ++p->next;
        return true;
    }
    const i64 at = s->taken.load(std::memory_order_relaxed);
    const i64 end = s->end_at.load(std::memory_order_acquire);
    if (end >= 0 && at >= end) return false;
    if (at >= s->written.load(std::memory_order_acquire)) {   // the stream ran dry: silence
        out[0] = out[1] = 0.0f;
        return true;
    }
    const i16* f = s->ring.data() + (at % s->ring_frames) * s->channels;
    out[0] = f[0] * scale;
    out[1] = f[s->channels - 1] * scale;
    s->taken.store(at + 1, std::memory_order_release);   // the mix is the only reader
    return true;
}

// Mixes one chunk of the voices into acc (interleaved stereo, zeroed first), advancing their plays.
void mix_voices(f32* acc, const mix_voice_t* voices, play_t* plays, i32 rate, bool may_decode)
{
    constexpr i32 n = chunk;
    std::memset(acc, 0, sizeof(f32) * chunk * 2);
    for (i32 v = 0; v < mix_max_voices; ++v) {
        const mix_voice_t& voice = voices[v];
        play_t& p = plays[v];
        mix_source_t* s = voice.source;
        if (!s) {
            p.source = nullptr;
            continue;
        }
        if (p.source != s || p.start != voice.start) {
            p = play_t{};
            p.source = s;
            p.start = voice.start;
            if (!s->clip) s->taken.store(s->restart_at.load(std::memory_order_acquire), std::memory_order_release);
            p.gain[0] = voice.gain[0];
            p.gain[1] = voice.gain[1];
            p.a[0] = p.a[1] = 0.0f;
            if (s->clip && voice.from > 0.0) {
                // A sound given a voice again goes on where it stands: a looped one within its file.
                const clip_t* c = s->clip;
                i64 from = static_cast<i64>(voice.from * c->rate);
                const bool whole = c->whole.load(std::memory_order_acquire);   // before ready, as next_frame reads them
                const i64 ready = c->ready.load(std::memory_order_acquire);
                if (voice.looped && whole && ready > 0) from %= ready;
                p.next = from;
            }
            p.ending = !next_frame(&p, s, voice.looped, may_decode, p.b);
            p.frac = 1.0;   // the first frame heard is the file's first
        }
        if (!voice.running || p.ended) continue;
        const f64 step = static_cast<f64>(s->rate) / rate * voice.rate;
        const f32 g0[2] = {p.gain[0], p.gain[1]};
        const f32 dg[2] = {(voice.gain[0] - g0[0]) / n, (voice.gain[1] - g0[1]) / n};
        for (i32 i = 0; i < n && !p.ended; ++i) {
            while (p.frac >= 1.0) {
                p.frac -= 1.0;
                p.a[0] = p.b[0];
                p.a[1] = p.b[1];
                if (p.ending) {
                    p.ended = true;
                    break;
                }
                if (!next_frame(&p, s, voice.looped, may_decode, p.b)) {
                    p.ending = true;
                    p.b[0] = p.b[1] = 0.0f;
                }
            }
            if (p.ended) break;
            const f32 t = static_cast<f32>(p.frac);
            acc[i * 2] += (p.a[0] + (p.b[0] - p.a[0]) * t) * (g0[0] + dg[0] * i);
            acc[i * 2 + 1] += (p.a[1] + (p.b[1] - p.a[1]) * t) * (g0[1] + dg[1] * i);
            p.frac += step;
        }
        p.gain[0] = voice.gain[0];
        p.gain[1] = voice.gain[1];
    }
}

// The limiter on the sum of the voices: it looks one chunk ahead, so the gain comes down
// smoothly over the chunk before a peak and the peak itself stays under the ceiling; it comes
// back up over limiter_release seconds. Nothing is clipped, however many loud sounds meet.
constexpr f32 limiter_ceiling = 0.891f;    // -1 dBFS
constexpr f32 limiter_release = 0.25f;     // s from full reduction back to unity gain

struct limiter_t {
    f32 held[chunk * 2] = {};   // the chunk mixed last, not yet heard
    f32 held_need = 1.0f;       // the most gain the held chunk takes without passing the ceiling
    f32 gain = 1.0f;            // the gain at the end of the chunk heard last
    i16 ready[chunk * 2] = {};  // the chunk being heard
    i32 ready_at = chunk;       // its next frame; chunk: used up
};

// The most gain a chunk takes without passing the ceiling.
f32 gain_needed(const f32* acc)
{
    f32 peak = 0.0f;
    for (i32 i = 0; i < chunk * 2; ++i) peak = std::max(peak, std::fabs(acc[i]));
    return peak > limiter_ceiling ? limiter_ceiling / peak : 1.0f;
}

// Mixes frames frames of the voices into out (interleaved stereo, 16 bits), advancing their plays;
// what is heard runs a chunk behind the voices, through the limiter.
void mix(i16* out, i32 frames, const mix_voice_t* voices, play_t* plays, i32 rate, limiter_t* lim, bool may_decode)
{
    f32 acc[chunk * 2];
    while (frames > 0) {
        if (lim->ready_at == chunk) {
            mix_voices(acc, voices, plays, rate, may_decode);
            const f32 need = gain_needed(acc);
            // The gain ramps from where it stood to what both the held chunk and the next allow,
            // rising no faster than the release.
            const f32 rise = static_cast<f32>(chunk) / (limiter_release * static_cast<f32>(rate));
            const f32 from = lim->gain;
            const f32 to = std::min(std::min(lim->held_need, need), from + rise);
            for (i32 i = 0; i < chunk; ++i) {
                const f32 g = from + (to - from) * static_cast<f32>(i) / chunk;
                for (i32 c = 0; c < 2; ++c) {
                    const f32 x = lim->held[i * 2 + c] * g * 32767.0f;
                    lim->ready[i * 2 + c] = static_cast<i16>(x > 32767.0f ? 32767 : x < -32768.0f ? -32768 : std::lrint(x));
                }
            }
            lim->gain = to;
            std::memcpy(lim->held, acc, sizeof acc);
            lim->held_need = need;
            lim->ready_at = 0;
        }
        const i32 n = std::min(frames, chunk - lim->ready_at);
        std::memcpy(out, lim->ready + lim->ready_at * 2, sizeof(i16) * static_cast<size_t>(n) * 2);
        lim->ready_at += n;
        out += n * 2;
        frames -= n;
    }
}

// ---- The mixer's state --------------------------------------------------------------------------

struct retired_t {
    u64 epoch;                     // the last publication that may still name it
    mix_source_t* source;
};

// The samples of a file that outgrew its room, kept until no mix can read them.
struct retired_samples_t {
    u64 epoch;                     // the last publication that may still name the file
    i16* samples;                  // owned
};

constexpr size_t max_shared_setups = 16;   // set-ups kept; a file of another decodes on its own

struct mixer_t {
    std::vector<std::unique_ptr<clip_t>> clips;
    u64 clip_clock = 0;
    std::vector<retired_t> retired;
    std::vector<retired_samples_t> retired_samples;
    std::vector<std::unique_ptr<shared_setup_t>> setups;   // the set-ups met, in the order met
    mix_output_t output = mix_output_t::none;
    i32 rate = 44100;
    // Shared with the audio callback, under lock: the voices as last published and its epoch.
    std::mutex lock;
    mix_voice_t published[mix_max_voices];
    u64 epoch = 0;
    std::atomic<u64> mixed_epoch{0};   // the publication of the last finished callback mix
    // The callback's own.
    mix_voice_t heard[mix_max_voices];
    play_t plays[mix_max_voices];
    SDL_AudioDeviceID device = 0;
    bool sdl_started = false;
    limiter_t limiter;                 // what the open output hears goes through it
    // The capture: a WAV file written as the frames are mixed, its sizes set when it closes.
    std::string capture_path;
    FILE* capture_file = nullptr;      // owned; open while the capture is the output
    u32 captured_bytes = 0;            // sample bytes written to it
    std::vector<i16> captured;         // one frame's mix, before it is written
    i64 captured_frames = 0;
};
// The mixer outlives every other static of the program: the game's sounds (sound.cpp) close their
// sources when the statics are destroyed, in an order C++ leaves open between two files, and
// SDL's callback may still be mixing then. So it is built in place once and never destroyed; a
// reset empties it.
alignas(mixer_t) unsigned char mixer_storage[sizeof(mixer_t)];
mixer_t& mixer = *new (mixer_storage) mixer_t;

void free_source(mix_source_t* s)
{
    if (clip_t* c = s->clip) {
        --c->users;
        c->used = ++mixer.clip_clock;
    }
    delete s;
}

// Lets go of the unused files beyond the cache's bound, oldest first.
void trim_cache()
{
    while (mix_cache_bytes() > mix_cache_bound) {
        size_t oldest = mixer.clips.size();
        for (size_t i = 0; i < mixer.clips.size(); ++i)
            if (mixer.clips[i]->users == 0 && (oldest == mixer.clips.size() || mixer.clips[i]->used < mixer.clips[oldest]->used))
                oldest = i;
        if (oldest == mixer.clips.size()) return;
        mixer.clips.erase(mixer.clips.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
}

// Frees what no mix can read any more.
void collect()
{
    // A source the last publication still names waits for the next one; with the callback, it
    // waits until the callback has mixed a publication without it.
    const bool callback = mixer.output == mix_output_t::sdl;
    const u64 mixed = callback ? mixer.mixed_epoch.load(std::memory_order_acquire) : mixer.epoch;
    for (size_t i = 0; i < mixer.retired.size();) {
        if (mixer.retired[i].epoch >= mixed) {
            ++i;
            continue;
        }
        free_source(mixer.retired[i].source);
        mixer.retired[i] = mixer.retired.back();
        mixer.retired.pop_back();
    }
    for (size_t i = 0; i < mixer.retired_samples.size();) {
        if (mixer.retired_samples[i].epoch >= mixed) {
            ++i;
            continue;
        }
        delete[] mixer.retired_samples[i].samples;
        mixer.retired_samples[i] = mixer.retired_samples.back();
        mixer.retired_samples.pop_back();
    }
    trim_cache();
}

void SDLCALL audio_callback(void*, Uint8* stream, int bytes)
{
    u64 epoch;
    {
        std::lock_guard<std::mutex> hold(mixer.lock);
        std::memcpy(static_cast<void*>(mixer.heard), mixer.published, sizeof mixer.heard);
        epoch = mixer.epoch;
    }
    mix(reinterpret_cast<i16*>(stream), bytes / 4, mixer.heard, mixer.plays, mixer.rate, &mixer.limiter, false);
    mixer.mixed_epoch.store(epoch, std::memory_order_release);
}

bool start_sdl(const char** why)
{
    if (mixer.sdl_started) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *why = SDL_GetError();
        return false;
    }
    mixer.sdl_started = true;
    return true;
}

}  // namespace

namespace {

constexpr const char* damaged_text = "is damaged: it is played as far as it could be decoded";

// The most frames of a file the cache takes.
i64 clip_most_frames(const clip_t* c)
{
    return mix_cache_bound / static_cast<i64>(sizeof(i16) * static_cast<size_t>(c->channels));
}

// Makes room in the file's samples for frames frames. Samples that move go to a larger block; the
// old one is kept until no mix can read it. False without memory.
bool make_room(clip_t* c, i64 frames)
{
    if (frames <= c->room) return true;
    const i64 want = std::max(frames, std::min(c->room * 2, clip_most_frames(c)));
    i16* grown = new (std::nothrow) i16[static_cast<size_t>(want * c->channels)];
    if (!grown) return false;
    i16* old = c->samples.load(std::memory_order_relaxed);
    if (old) {
        std::memcpy(grown, old, sizeof(i16) * static_cast<size_t>(c->frames * c->channels));
        mixer.retired_samples.push_back({mixer.epoch, old});
    }
    c->samples.store(grown, std::memory_order_release);
    c->room = want;
    return true;
}

// Decodes up to budget more frames of an unfinished file (all of it for a negative budget); a
// file that ends, faults or outgrows the cache is finished where it stands, the fault reported.
// A file that ends short of the length it claims is damaged as one that faults: its length is
// what decoded. The samples take the length the file claims; one that goes on past it has its
// samples grown. The frames decoded.
i64 decode_clip(clip_t* c, i64 budget)
{
    if (!c->decoder) return 0;
    const decoding_span_t span;
    i64 done = 0;
    while (c->decoder && (budget < 0 || done < budget)) {
        const char* fault = nullptr;
        long n = 0;
        if (c->frames + decoder_t::read_frames > clip_most_frames(c)) {
            fault = "is too long to be held decoded";
        } else if (c->room == 0 && !make_room(c, std::max<i64>(c->expected, 1))) {
            fault = "cannot be held decoded (no memory)";
        } else if (c->frames < c->room) {
            i16* at = c->samples.load(std::memory_order_relaxed) + c->frames * c->channels;
            n = c->decoder->read(at, c->room - c->frames);
            if (n < 0 || (n == 0 && c->frames < c->expected)) fault = damaged_text;
        } else {
            // The file goes on past the length it claims: what follows is decoded aside first.
            i16 aside[decoder_t::read_frames * 2];
            n = c->decoder->read(aside, decoder_t::read_frames);
            if (n < 0) {
                fault = damaged_text;
            } else if (n > 0 && !make_room(c, c->frames + n)) {
                fault = "cannot be held decoded (no memory)";
                n = 0;
            } else if (n > 0) {
                std::memcpy(c->samples.load(std::memory_order_relaxed) + c->frames * c->channels, aside,
                            sizeof(i16) * static_cast<size_t>(n * c->channels));
            }
        }
        if (n > 0) {
            c->frames += n;
            done += n;
            c->ready.store(c->frames, std::memory_order_release);
            continue;
        }
        if (fault) tw_warning("[snd] %s %s", c->path.c_str(), fault);
        c->decoder.reset();
        c->whole.store(true, std::memory_order_release);
    }
    return done;
}

// The shared set-up for the decoder's headers, met before or read now; null when the file's
// headers cannot be read again or are refused, or the set-ups kept are at their bound (the file
// then decodes with its own).
shared_setup_t* setup_of(const decoder_t& d)
{
    if (d.vf.links != 1) return nullptr;
    std::vector<u8> packets[3];
    if (!d.headers(packets)) return nullptr;
    for (const auto& known : mixer.setups)
        if (known->ident == packets[0] && known->setup == packets[2]) return known.get();
    if (mixer.setups.size() >= max_shared_setups) return nullptr;
    auto made = std::make_unique<shared_setup_t>();
    vorbis_info_init(&made->info);
    vorbis_comment comments;
    vorbis_comment_init(&comments);
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
        ogg_packet p{};
        p.packet = packets[i].data();
        p.bytes = static_cast<long>(packets[i].size());
        p.b_o_s = i == 0;
        p.packetno = i;
        ok = vorbis_synthesis_headerin(&made->info, &comments, &p) == 0;
    }
    vorbis_comment_clear(&comments);
    // A decoder started on the set-up makes its codebooks ready; they stay with the set-up for
    // every decoder after it.
    vorbis_dsp_state dsp;
    if (!ok || vorbis_synthesis_init(&dsp, &made->info) != 0) return nullptr;
    vorbis_dsp_clear(&dsp);
    ++decoding.setups;
    made->ident = std::move(packets[0]);
    made->setup = std::move(packets[2]);
    mixer.setups.push_back(std::move(made));
    return mixer.setups.back().get();
}

}  // namespace

namespace {

void decode_for_mix(clip_t* c, i64 upto)
{
    if (upto > c->frames) (void)decode_clip(c, upto - c->frames);
}

}  // namespace

mix_source_t* mix_source_open(const char* path, bool streamed, const char** why)
{
    *why = "cannot be read";
    if (!streamed) {
        for (auto& c : mixer.clips) {
            if (c->path != path) continue;
            auto* s = new (std::nothrow) mix_source_t;
            if (!s) return nullptr;
            s->clip = c.get();
            s->channels = c->channels;
            s->rate = c->rate;
            ++c->users;
            c->used = ++mixer.clip_clock;
            return s;
        }
    }
    auto decoder = std::make_unique<decoder_t>();
    if (!read_file(path, &decoder->file.bytes)) return nullptr;
    const f64 start = thread_seconds();
    const bool started = decoder->start(why);
    if (started)
        if (shared_setup_t* setup = setup_of(*decoder)) decoder->use_setup(setup);
    count_decoding_since(start);
    if (!started) return nullptr;
    const ogg_int64_t total = ov_pcm_total(&decoder->vf, -1);
    if (total < 0) {
        *why = "is no Ogg Vorbis file";
        return nullptr;
    }
    // The length the last page claims is believed only as far as the file can hold it; a clip
    // is decoded into what it really holds, and no more than the cache's bound.
    if (total > decoder->frame_bound()) {
        *why = "is damaged (its length is more than the file can hold)";
        return nullptr;
    }
    auto s = std::make_unique<mix_source_t>();
    s->channels = decoder->channels;
    s->rate = decoder->rate;
    s->length = static_cast<f64>(total) / decoder->rate;
    if (streamed) {
        s->path = path;
        s->ring_frames = 2 * static_cast<i64>(decoder->rate);   // two seconds ahead of the play
        s->ring.resize(static_cast<size_t>(s->ring_frames * s->channels));
        s->decoder = std::move(decoder);
        return s.release();
    }
    auto c = std::make_unique<clip_t>();
    c->path = path;
    c->channels = decoder->channels;
    c->rate = decoder->rate;
    c->expected = total;
    if (total > clip_most_frames(c.get())) {
        *why = "is too long to be held decoded";
        return nullptr;
    }
    c->decoder = std::move(decoder);
    c->opened = ++mixer.clip_clock;
    c->users = 1;
    c->used = ++mixer.clip_clock;
    s->clip = c.get();
    mixer.clips.push_back(std::move(c));
    trim_cache();
    return s.release();
}

void mix_source_close(mix_source_t* source)
{
    if (source) mixer.retired.push_back({mixer.epoch, source});
    collect();
}

f64 mix_source_length(const mix_source_t* source)
{
    if (!source) return 0.0;
    const clip_t* c = source->clip;
    return c ? static_cast<f64>(c->decoder ? c->expected : c->frames) / c->rate : source->length;
}

i64 mix_cache_bytes()
{
    i64 n = 0;
    for (const auto& c : mixer.clips) n += c->frames * c->channels * static_cast<i64>(sizeof(i16));
    return n;
}

namespace {

// A pass through a stream's file has ended after frames frames, by a fault or at the file's end.
// A fault, or an end short of the length the file claims, is damage: the stream's length becomes
// what decoded, reported once.
void end_of_pass(mix_source_t* s, i64 frames, bool fault)
{
    const f64 decoded = static_cast<f64>(frames) / s->rate;
    if (!fault && decoded >= s->length) return;
    if (decoded < s->length) s->length = decoded;
    if (!s->damage_told) tw_warning("[snd] %s %s", s->path.c_str(), damaged_text);
    s->damage_told = true;
}

}  // namespace

namespace {

// Decodes a played file ahead of its play (at: the file seconds played): one of at most
// clip_whole_seconds whole, a longer one up to play_lead_seconds ahead, at most
// play_step_seconds at a call beyond what the play has reached.
void feed_clip(clip_t* c, f64 at)
{
    if (c->expected <= static_cast<i64>(clip_whole_seconds * c->rate)) {
        (void)decode_clip(c, -1);
        return;
    }
    const i64 play = static_cast<i64>(at * c->rate);
    const i64 want = play + static_cast<i64>(play_lead_seconds * c->rate) - c->frames;
    if (want <= 0) return;
    const i64 behind = std::max<i64>(play - c->frames, 0);
    (void)decode_clip(c, std::min(want, behind + static_cast<i64>(play_step_seconds * c->rate)));
}

}  // namespace

void mix_feed_stream(const mix_voice_t& voice)
{
    mix_source_t* s = voice.source;
    if (s && s->clip && s->clip->decoder) feed_clip(s->clip, voice.at);
    if (!s || !s->decoder) return;
    if (!s->fed || s->fed_start != voice.start) {
        (void)ov_pcm_seek(&s->decoder->vf, 0);
        s->pass_start = s->written.load(std::memory_order_relaxed);
        s->restart_at.store(s->pass_start, std::memory_order_release);
        s->end_at.store(-1, std::memory_order_release);
        s->fed_start = voice.start;
        s->fed = true;
    }
    i64 at = s->written.load(std::memory_order_relaxed);
    if (s->end_at.load(std::memory_order_relaxed) >= 0) return;
    // The frames the mix has not read yet stay; a restart not yet heard keeps its old ones.
    i64 held = at - s->taken.load(std::memory_order_acquire);
    if (held > s->ring_frames) held = s->ring_frames;
    // The ring holds half a second ahead of the play (where the mix has read to, or where the
    // game's clock says the play stands when nothing mixes), and a call decodes at most a
    // quarter of a second: it fills over the next frames, so that a stream started with a
    // level (its music) does not hold up its start, and what is decoded is what is soon heard.
    const i64 played = s->restart_at.load(std::memory_order_relaxed) + static_cast<i64>(voice.at * s->rate);
    const i64 play = std::max(s->taken.load(std::memory_order_acquire), played);
    const i64 lead = play + static_cast<i64>(play_lead_seconds * s->rate) - at;
    i64 room = std::min(std::min(s->ring_frames - held, lead), static_cast<i64>(play_step_seconds * s->rate));
    if (room <= 0) return;
    const decoding_span_t timing;
    bool rewound = false;   // an empty file is not rewound for ever
    while (room > 0) {
        const i64 offset = at % s->ring_frames;
        const i64 span = room < s->ring_frames - offset ? room : s->ring_frames - offset;
        const long n = s->decoder->read(s->ring.data() + offset * s->channels, static_cast<long>(span));
        if (n > 0) {
            at += n;
            room -= n;
            s->written.store(at, std::memory_order_release);
            rewound = false;
            continue;
        }
        end_of_pass(s, at - s->pass_start, n < 0);
        if (n == 0 && voice.looped && !rewound && ov_pcm_seek(&s->decoder->vf, 0) == 0) {
            rewound = true;
            s->pass_start = at;
            continue;
        }
        s->end_at.store(at, std::memory_order_release);   // the end, or a damaged file's fault
        break;
    }
}

void mix_feed_streams(const mix_voice_t* voices)
{
    for (i32 v = 0; v < mix_max_voices; ++v) mix_feed_stream(voices[v]);
}

void mix_decode_ahead(i64 most)
{
    // As the waiting files run out, the pace eases: a frame decodes a share of what waits, never
    // less than a floor, so that the frames' cost falls over a dozen frames rather than at once.
    i64 waiting = 0;
    for (const auto& c : mixer.clips)
        if (c->decoder) waiting += std::max<i64>(c->expected - c->frames, decoder_t::read_frames);
    const i64 whole = std::min(most, std::max(waiting / decode_ease_share, std::min(most, decode_ease_floor)));
    i64 budget = whole;
    while (budget > 0) {
        clip_t* oldest = nullptr;
        for (const auto& c : mixer.clips)
            if (c->decoder && (!oldest || c->opened < oldest->opened)) oldest = c.get();
        if (!oldest) return;
        // A file's first packet readies its decoder, which takes as long as a frame's full pace
        // of decoding: a file is begun only with a frame's whole budget, and the readying is
        // taken from it, so that no frame both finishes one file and begins the next.
        if (oldest->frames == 0) {
            if (budget < whole) return;
            budget -= first_packet_frames;
            if (budget <= 0) budget = 1;
        }
        budget -= std::max<i64>(decode_clip(oldest, budget), 1);
    }
}

void mix_publish(const mix_voice_t* voices)
{
    {
        std::lock_guard<std::mutex> hold(mixer.lock);
        std::memcpy(static_cast<void*>(mixer.published), voices, sizeof mixer.published);
        ++mixer.epoch;
    }
    collect();
}

namespace {

void put_u32(u8* at, u32 v)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<u8>(v >> (8 * i));
}
void put_u16(u8* at, u16 v)
{
    at[0] = static_cast<u8>(v);
    at[1] = static_cast<u8>(v >> 8);
}

// The header of a 16-bit stereo PCM WAV file of data bytes of samples, at the file's start.
bool write_wav_header(FILE* f, i32 rate, u32 data)
{
    u8 h[44];
    std::memcpy(h, "RIFF", 4);
    put_u32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 16);
    put_u16(h + 20, 1);   // PCM
    put_u16(h + 22, 2);
    put_u32(h + 24, static_cast<u32>(rate));
    put_u32(h + 28, static_cast<u32>(rate) * 4);
    put_u16(h + 32, 4);
    put_u16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, data);
    return std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, f) == sizeof h;
}

// Ends the capture's file: its sizes set, closed; a fault is reported.
void close_capture()
{
    if (!mixer.capture_file) return;
    bool ok = write_wav_header(mixer.capture_file, mixer.rate, mixer.captured_bytes);
    ok = std::fclose(mixer.capture_file) == 0 && ok;
    mixer.capture_file = nullptr;
    if (!ok) tw_error("[snd] cannot write the capture %s", mixer.capture_path.c_str());
    else tw_message("[snd] capture %s written (%.2f s at %d Hz)", mixer.capture_path.c_str(),
                    static_cast<f64>(mixer.captured_bytes) / 4.0 / mixer.rate, mixer.rate);
}

}  // namespace

bool mix_open(mix_output_t output, const char* sdl_name, i32 rate, const char** why)
{
    mix_close();
    *why = "";
    // The plays stay: a sound goes on from where it stood on the device that closed.
    mixer.rate = rate;
    if (output == mix_output_t::sdl) {
        if (!start_sdl(why)) return false;
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &audio_callback;
        SDL_AudioSpec have{};
        mixer.device = SDL_OpenAudioDevice(sdl_name && *sdl_name ? sdl_name : nullptr, 0, &want, &have, 0);
        if (mixer.device == 0) {
            *why = SDL_GetError();
            return false;
        }
        mixer.output = output;
        SDL_PauseAudioDevice(mixer.device, 0);
        return true;
    }
    mixer.captured_frames = 0;
    mixer.captured_bytes = 0;
    if (output == mix_output_t::capture && !mixer.capture_path.empty()) {
        mixer.capture_file = std::fopen(mixer.capture_path.c_str(), "wb");
        if (!mixer.capture_file || !write_wav_header(mixer.capture_file, mixer.rate, 0)) {
            if (mixer.capture_file) std::fclose(mixer.capture_file);
            mixer.capture_file = nullptr;
            *why = "the capture file cannot be written";
            return false;
        }
    }
    mixer.output = output;
    return true;
}

void mix_close()
{
    if (mixer.output == mix_output_t::sdl) {
        SDL_CloseAudioDevice(mixer.device);   // waits for a callback still mixing
        mixer.device = 0;
    }
    if (mixer.output == mix_output_t::capture) close_capture();
    mixer.output = mix_output_t::none;
    collect();
}

mix_output_t mix_output()
{
    return mixer.output;
}

void mix_capture_until(f64 seconds)
{
    if (mixer.output != mix_output_t::capture) return;
    const i64 target = std::llround(seconds * mixer.rate);
    if (target <= mixer.captured_frames) return;
    const i64 n = target - mixer.captured_frames;
    if (mixer.captured.size() < static_cast<size_t>(n * 2)) mixer.captured.resize(static_cast<size_t>(n * 2));
    mix(mixer.captured.data(), static_cast<i32>(n), mixer.published, mixer.plays, mixer.rate, &mixer.limiter, true);
    mixer.captured_frames = target;
    if (!mixer.capture_file) return;
    // A WAV file counts its bytes in 32 bits: the capture ends there (some six hours at 44.1 kHz).
    const u32 bytes = static_cast<u32>(n * 4);
    if (mixer.captured_bytes > 0xFFFFFFFFu - 36 - bytes) {
        tw_warning("[snd] the capture %s is full: it ends here", mixer.capture_path.c_str());
        close_capture();
        return;
    }
    u8 le[4];
    bool ok = true;
    for (i64 i = 0; i < n * 2; ++i) {
        put_u16(le, static_cast<u16>(mixer.captured[static_cast<size_t>(i)]));
        ok = std::fwrite(le, 1, 2, mixer.capture_file) == 2 && ok;
    }
    mixer.captured_bytes += bytes;
    if (!ok) {
        tw_error("[snd] cannot write the capture %s", mixer.capture_path.c_str());
        (void)std::fclose(mixer.capture_file);
        mixer.capture_file = nullptr;
    }
}

void mix_capture_to(const char* path)
{
    mixer.capture_path = path ? path : "";
}

bool mix_sdl_devices(i32* count)
{
    const char* why = "";
    *count = 0;
    if (!start_sdl(&why)) return false;
    const int n = SDL_GetNumAudioDevices(0);
    *count = n > 0 ? n : 0;
    return true;
}

const char* mix_sdl_device_name(i32 index)
{
    return mixer.sdl_started ? SDL_GetAudioDeviceName(index, 0) : nullptr;
}

void mix_reset()
{
    mix_close();
    for (const retired_t& r : mixer.retired) free_source(r.source);
    mixer.retired.clear();
    for (const retired_samples_t& r : mixer.retired_samples) delete[] r.samples;
    mixer.retired_samples.clear();
    mixer.clips.clear();
    // Every decoder is gone by now: the game's sounds closed their sources before the reset.
    mixer.setups.clear();
    decoding = host_sound_decoding_t{};
    for (mix_voice_t& v : mixer.published) v = mix_voice_t{};
    for (play_t& p : mixer.plays) p = play_t{};
    mixer.limiter = limiter_t{};
    mixer.capture_path.clear();
    mixer.captured.clear();
    mixer.captured_frames = 0;
    if (mixer.sdl_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mixer.sdl_started = false;
}

host_sound_decoding_t host_sound_decoding()
{
    return decoding;
}
