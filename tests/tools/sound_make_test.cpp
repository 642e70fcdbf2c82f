// The sounds the build makes with sound_make (the built data folder): none is a pure tone or
// silence, and each loop's end meets its start without a step.
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/ogg_writer.h"

namespace {

// A file in memory as libvorbisfile reads it: read, seek and tell over the bytes. (Stdio's
// callbacks over no file at all would leave what the reader sees to the C library.)
struct memory_source_t {
    const std::string* bytes;
    size_t at = 0;
};
size_t memory_read(void* out, size_t size, size_t count, void* source)
{
    auto* m = static_cast<memory_source_t*>(source);
    const size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(out, m->bytes->data() + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}
int memory_seek(void* source, ogg_int64_t offset, int whence)
{
    auto* m = static_cast<memory_source_t*>(source);
    const long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<long long>(m->at)
                                                                      : static_cast<long long>(m->bytes->size());
    const long long to = base + offset;
    if (to < 0 || to > static_cast<long long>(m->bytes->size())) return -1;
    m->at = static_cast<size_t>(to);
    return 0;
}
long memory_tell(void* source)
{
    return static_cast<long>(static_cast<memory_source_t*>(source)->at);
}

// The first channel of an Ogg Vorbis file in memory, and its rate.
std::vector<float> decode(const std::string& bytes, int* rate)
{
    std::vector<float> out;
    OggVorbis_File vf;
    memory_source_t source{&bytes};
    const ov_callbacks memory = {&memory_read, &memory_seek, nullptr, &memory_tell};
    if (ov_open_callbacks(&source, &vf, nullptr, 0, memory) != 0) return out;
    *rate = static_cast<int>(ov_info(&vf, -1)->rate);
    float** pcm = nullptr;
    int section = 0;
    long n;
    while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0) out.insert(out.end(), pcm[0], pcm[0] + n);
    ov_clear(&vf);
    return out;
}

std::vector<float> decode_file(const std::filesystem::path& path, int* rate)
{
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    return decode(bytes, rate);
}

void fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (size_t j = 0; j < len / 2; ++j, w *= step) {
                const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
            }
        }
    }
}

// Spectral flatness (geometric over arithmetic mean of the power) of the sound's mean spectrum
// (2048-point Hann frames side by side, silent frames left out) from 50 Hz up to where 99 % of the power lies
// below: near 0 for a tone, 1 for white noise.
double flatness(const std::vector<float>& x, int rate)
{
    constexpr size_t n = 2048;
    std::vector<double> power(n / 2, 0.0);
    std::vector<std::complex<double>> a(n);
    // At most 24 frames, spread over the sound.
    const size_t frames = x.size() / n, step = frames > 24 ? frames / 24 * n : n;
    for (size_t s = 0; s + n <= x.size(); s += step) {
        double energy = 0.0;
        for (size_t i = 0; i < n; ++i) {
            a[i] = x[s + i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / (n - 1)));
            energy += static_cast<double>(x[s + i]) * x[s + i];
        }
        if (energy < 1e-6) continue;
        fft(a);
        for (size_t k = 0; k < n / 2; ++k) power[k] += std::norm(a[k]);
    }
    const size_t lo = static_cast<size_t>(50.0 * n / rate);
    double total = 0.0;
    for (size_t k = lo; k < n / 2; ++k) total += power[k];
    size_t hi = n / 2;
    double sum = 0.0;
    for (size_t k = lo; k < n / 2; ++k)
        if ((sum += power[k]) >= 0.99 * total) {
            hi = k + 1;
            break;
        }
    hi = std::max(hi, lo + 8);
    double logs = 0.0, mean = 0.0;
    for (size_t k = lo; k < hi; ++k) {
        logs += std::log(power[k] + 1e-20);
        mean += power[k];
    }
    const double bins = static_cast<double>(hi - lo);
    return std::exp(logs / bins) / (mean / bins);
}

constexpr double least_flatness = 0.02;   // pure tones from 60 Hz to 8 kHz measure 0.005 at most

bool is_loop(const std::string& path)
{
    for (const char* loop : {"loop", "/env/rain", "/atv/idle", "/atv/run", "/horse/walk", "/horse/run", "/music/"})
        if (path.find(loop) != std::string::npos) return true;
    return false;
}

TEST(sound_make, the_made_sounds_are_no_tones_and_loops_meet_their_start)
{
    // The measure itself: tones fall below the bound, noise stands far above it.
    for (float hertz : {60.0f, 440.0f, 3000.0f, 8000.0f}) {
        // Decoded first: the rate the measure takes is the one the decoder reads, whatever order
        // a compiler gives a call's arguments.
        int rate = 0;
        const std::vector<float> tone = decode(ogg_of_tone(44100, hertz, 0.5f), &rate);
        ASSERT_EQ(rate, 44100);
        EXPECT_LT(flatness(tone, rate), least_flatness / 3) << hertz;
    }
    const std::filesystem::path data = TW_BIN_DIR "/data";
    int sounds = 0, loops = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        if (entry.path().extension() != ".ogg") continue;
        const std::string path = "/" + std::filesystem::relative(entry.path(), data).string();
        SCOPED_TRACE(path);
        int rate = 0;
        const std::vector<float> x = decode_file(entry.path(), &rate);
        ASSERT_GT(x.size(), 1000u);
        ++sounds;
        EXPECT_GT(flatness(x, rate), least_flatness);
        if (!is_loop(path)) continue;
        ++loops;
        // The step from the last sample to the first is no larger than the sound's own steps
        // (the largest but a thousandth of them).
        std::vector<float> steps(x.size() - 1);
        for (size_t i = 1; i < x.size(); ++i) steps[i - 1] = std::fabs(x[i] - x[i - 1]);
        std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 999 / 1000), steps.end());
        EXPECT_LE(std::fabs(x.front() - x.back()), steps[steps.size() * 999 / 1000]);
    }
    EXPECT_GE(sounds, 105);
    EXPECT_GE(loops, 17);
}

}  // namespace
