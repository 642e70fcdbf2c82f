// The host's sound decoder over untrusted .ogg files, through the game's own calls: a file is made
// a sound (decoded whole into the cache, or streamed) or refused with its reason; a sound it
// makes has a length the file can hold, and plays a few frames into the capture (written to
// /dev/null) without reading outside what it decoded.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    fuzz_bind_host();
    static const std::string dir = fuzz_mount_texts("/fuzz_sounds", {});
    static const bool opened = [] {
        host_time_use_fixed(1.0f / 60.0f);
        host_sound_capture("/dev/null");
        return tw_snd_init_devices();
    }();
    if (!opened) __builtin_trap();
    // Each input under a name of its own: the mixer's cache keeps a file's decoding by its path.
    static unsigned long runs = 0;
    char name[64];
    std::snprintf(name, sizeof name, "/input%lu.ogg", runs++);
    const std::string file = dir + name;
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) __builtin_trap();
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) __builtin_trap();

    // The most a file can hold: every audio packet at least a byte and at most 4096 frames, at
    // the lowest rate taken (1000 Hz).
    const f64 most = static_cast<f64>(size) * 4096.0 / 1000.0;
    const std::string path = std::string("/fuzz_sounds") + name;
    for (const i32 flags : {0, snd_streamed | snd_looped}) {
        const intptr_t sound = tw__snd_new(path.c_str(), flags, -1);
        if (!sound) continue;
        fuzz_accept();
        const f32 length = tw_snd_get_length(sound);
        if (!(length >= 0.0f) || length > most) __builtin_trap();
        if (!tw_snd_play(sound)) __builtin_trap();
        for (int frame = 0; frame < 3; ++frame) {
            host_time_next_frame();
            host_sound_next_frame();
        }
        tw_snd_delete(sound);
    }
    host_sound_next_frame();
    std::remove(file.c_str());
    fuzz_forget_messages();
    return 0;
}
