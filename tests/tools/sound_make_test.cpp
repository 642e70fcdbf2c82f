// The sounds the build makes with sound_make (the built data folder): none is a pure tone or
// silence, each loop's end meets its start without a step, and the hunter's own sounds and the
// valley's birds keep to their peaks as a player's decoder reads them.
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

std::vector<float> decode_file(const std::filesystem::path& path, int* rate)
{
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    return ogg_decoded(bytes, rate);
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
        const std::vector<float> tone = ogg_decoded(ogg_of_tone(44100, hertz, 0.5f), &rate);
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

// The hunter's own sounds and the valley's bird calls as a player's decoder reads them. His steps
// peak at a quarter of full scale and his crawling and brushing past plants, rocks and trees at
// 0.1, each within 15 % under it, so that a walk's step (played at 0.525 of its volume) and a
// brush that meet stay more than 10 dB under the rifle's report at -1 dBFS; the codec's error can
// take a pressed-together step past the wave's own peak, which only the decoded file shows. A bird
// in the trees (played at full volume near the hunter) peaks some 12 dB under full scale at most.
TEST(sound_make, the_hunters_own_sounds_and_the_birds_keep_to_their_peaks_as_decoded)
{
    struct budget_t {
        const char* prefix;   // files of the data folder whose paths begin so
        float peak;
        float least;          // the peak a file reaches at least
        int files;            // expected
        int found = 0;
    };
    budget_t budgets[] = {
        {"/sounds/player/step_", 0.25f, 0.85f * 0.25f, 16},
        {"/sounds/player/touch_", 0.1f, 0.85f * 0.1f, 5},
        {"/sounds/player/pl_crawl", 0.1f, 0.85f * 0.1f, 2},
        {"/sounds/ambient/bird", 0.25f, 0.0f, 1},
        {"/sounds/ambient/woodpecker", 0.25f, 0.0f, 1},
        {"/sounds/ambient/crow", 0.25f, 0.0f, 1},
    };
    const std::filesystem::path data = TW_BIN_DIR "/data";
    for (const char* folder : {"sounds/player", "sounds/ambient"}) {
        for (const auto& entry : std::filesystem::directory_iterator(data / folder)) {
            const std::string path = "/" + std::filesystem::relative(entry.path(), data).string();
            for (budget_t& b : budgets) {
                if (path.rfind(b.prefix, 0) != 0 || entry.path().extension() != ".ogg") continue;
                SCOPED_TRACE(path);
                ++b.found;
                int rate = 0;
                const std::vector<float> x = decode_file(entry.path(), &rate);
                ASSERT_GT(x.size(), 1000u);
                float peak = 0.0f;
                for (float v : x) peak = std::max(peak, std::fabs(v));
                EXPECT_LE(peak, b.peak);
                EXPECT_GE(peak, b.least) << "made quieter than its peak asks";
            }
        }
    }
    for (const budget_t& b : budgets) EXPECT_EQ(b.found, b.files) << b.prefix;
}

}  // namespace
