// What the host's capture device wrote (a 16-bit PCM WAV file, platform/host/host.h
// host_sound_capture) read back for the sound tests, with the measures they take of it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct wav_t {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;   // interleaved, -1 to 1

    size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
    float at(int channel, size_t frame) const { return samples[frame * static_cast<size_t>(channels) + static_cast<size_t>(channel)]; }
    // Root mean square of a channel from one time to another (seconds); 0 when out of the file.
    double rms(int channel, double from, double to) const
    {
        const size_t a = static_cast<size_t>(from * rate), b = std::min(frames(), static_cast<size_t>(to * rate));
        if (a >= b) return 0.0;
        double sum = 0.0;
        for (size_t i = a; i < b; ++i) sum += static_cast<double>(at(channel, i)) * at(channel, i);
        return std::sqrt(sum / static_cast<double>(b - a));
    }
    // The quietest window of the given length between the times: a gap shows as a low value.
    double min_rms(int channel, double from, double to, double window) const
    {
        double least = 1e9;
        for (double t = from; t + window <= to; t += window / 2) least = std::min(least, rms(channel, t, t + window));
        return least;
    }
};

// Reads a 16-bit PCM WAV file; rate 0 when it is none.
inline wav_t read_wav(const std::string& path)
{
    wav_t w;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return w;
    std::vector<unsigned char> b;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
    auto u32 = [&](size_t i) { return static_cast<uint32_t>(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | static_cast<uint32_t>(b[i + 3]) << 24); };
    auto u16 = [&](size_t i) { return static_cast<uint32_t>(b[i] | b[i + 1] << 8); };
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return w;
    size_t i = 12;
    int rate = 0, channels = 0, bits = 0;
    while (i + 8 <= b.size()) {
        const uint32_t size = u32(i + 4);
        if (std::memcmp(b.data() + i, "fmt ", 4) == 0 && i + 24 <= b.size()) {
            channels = static_cast<int>(u16(i + 10));
            rate = static_cast<int>(u32(i + 12));
            bits = static_cast<int>(u16(i + 22));
        } else if (std::memcmp(b.data() + i, "data", 4) == 0 && bits == 16 && channels > 0) {
            const size_t end = std::min(b.size(), i + 8 + size);
            for (size_t k = i + 8; k + 1 < end; k += 2) w.samples.push_back(static_cast<int16_t>(u16(k)) / 32768.0f);
            w.rate = rate;
            w.channels = channels;
            return w;
        }
        i += 8 + size + (size & 1);
    }
    return w;
}
