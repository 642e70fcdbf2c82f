// sound_make: writes one sound of the data folder as Ogg Vorbis, made from code by what its path
// names, so that no sound file is kept in the repository or recorded elsewhere: the rifle's report,
// footsteps on each surface, rain and wind, birds, deer, the quad bike's engine, clicks, short
// music loops; the hunter's voice lines are spoken by espeak-ng at build time.
//
//   sound_make <out.ogg> <path in the data folder>
//
// A path the tool has no sound for is refused, so that every file the build lists is made by its
// kind. Loops (names with "loop", the rain, the engine, the horse's gaits, music) end where they
// begin: their events are laid round a circle and their noise beds cross-faded over the seam.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tools/ogg_writer.h"

extern char** environ;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double rate = 44100.0;
// The peaks of the hunter's own steps (played at 0.525 of their volume walking upright, at most
// 0.8) and of his crawling and brushing past plants and trees (at full volume), as a player's
// decoder reads the files: in the mix a walk's step peaks some 17.6 dB under full scale and a
// brush 20 dB, so that even when the two meet over the valley's bed the walk stays more than
// 10 dB under the rifle's report, which the mix holds at -1 dBFS. The steps are pressed together
// (their crest rounded off) so that their body carries over the valley's ambience at that peak.
constexpr float own_step_peak = 0.25f;
constexpr double step_drive = 6.0;   // how hard a step is pressed together (tanh of drive times it)
constexpr float own_sound_peak = 0.1f;
// The hunter's own sounds are encoded at the encoder's best quality: at the usual one the codec's
// error takes a pressed-together step some 3.5 dB over the wave's own peak. Should a decoded file
// still come out over its peak, it is made again from the wave scaled down, a few times at most.
constexpr float own_quality = 1.0f;
constexpr float quality = 0.5f;      // every other sound
constexpr int peak_tries = 4;
// The peak of the valley's bird calls (a songbird, a woodpecker, a crow), which the ambient server
// plays at full volume 8 to 100 m round the hunter and the mix at full volume within 20 m: some
// 14 dB under full scale, about as loud as his own step, so that a bird in the trees never comes
// near the rifle's report.
constexpr float ambient_call_peak = 0.2f;
using wave_t = std::vector<float>;

// ---- Randomness, seeded by the path so that a sound is the same at every build -----------------
// A call takes at most one of its arguments from the stream (the others are drawn into locals
// first, in reading order): the compiler chooses the order it evaluates a call's arguments in.

struct random_t {
    uint64_t s;
    explicit random_t(const std::string& seed) : s(1469598103934665603ull)
    {
        for (char c : seed) s = (s ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        if (!s) s = 1;
    }
    double uniform()   // [0, 1)
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    float noise() { return static_cast<float>(uniform() * 2.0 - 1.0); }
};

size_t samples_of(double seconds)
{
    return static_cast<size_t>(seconds * rate);
}

// Fades the last seconds out, so that nothing stops with a click.
void fade_out(wave_t& w, double seconds)
{
    const size_t n = std::min(w.size(), samples_of(seconds));
    for (size_t i = 0; i < n; ++i) w[w.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

// ---- Filters ------------------------------------------------------------------------------------

// A biquad of the usual cookbook forms.
struct biquad_t {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    static biquad_t make(int kind, double hz, double q)   // 0 low-pass, 1 high-pass, 2 band-pass
    {
        biquad_t f;
        const double w = 2.0 * pi * std::min(hz, rate * 0.45) / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        if (kind == 0) f.b0 = f.b2 = (1.0 - c) / 2.0 / a0, f.b1 = (1.0 - c) / a0;
        if (kind == 1) f.b0 = f.b2 = (1.0 + c) / 2.0 / a0, f.b1 = -(1.0 + c) / a0;
        if (kind == 2) f.b0 = alpha / a0, f.b1 = 0.0, f.b2 = -alpha / a0;
        f.a1 = -2.0 * c / a0;
        f.a2 = (1.0 - alpha) / a0;
        return f;
    }
    // New coefficients of the same form, the filter's state kept (a sweep).
    void retune(int kind, double hz, double q)
    {
        const biquad_t f = make(kind, hz, q);
        b0 = f.b0, b1 = f.b1, b2 = f.b2, a1 = f.a1, a2 = f.a2;
    }
    float operator()(float x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return static_cast<float>(y);
    }
};
biquad_t low(double hz, double q = 0.707) { return biquad_t::make(0, hz, q); }
biquad_t high(double hz, double q = 0.707) { return biquad_t::make(1, hz, q); }
biquad_t band(double hz, double q) { return biquad_t::make(2, hz, q); }

// ---- Building blocks ----------------------------------------------------------------------------

// Adds src into dst from sample at, wrapping round the end when circular (a loop's events).
void add(wave_t& dst, const wave_t& src, size_t at, float gain = 1.0f, bool circular = false)
{
    for (size_t i = 0; i < src.size(); ++i) {
        size_t j = at + i;
        if (j >= dst.size()) {
            if (!circular || dst.empty()) break;
            j %= dst.size();
        }
        dst[j] += gain * src[i];
    }
}

// Noise through filters, with an envelope: env(t) of the time in seconds.
wave_t shaped_noise(random_t& r, double seconds, std::vector<biquad_t> filters, const std::function<double(double)>& env)
{
    wave_t w(samples_of(seconds));
    for (size_t i = 0; i < w.size(); ++i) {
        float x = r.noise();
        for (biquad_t& f : filters) x = f(x);
        w[i] = x * static_cast<float>(env(static_cast<double>(i) / rate));
    }
    return w;
}

// An exponential decay with a short linear attack.
std::function<double(double)> hit(double attack, double decay)
{
    return [attack, decay](double t) { return t < attack ? t / attack : std::exp(-(t - attack) / decay); };
}

// A struck resonance: a noise burst rung through a narrow band-pass (wood, metal, a hoof).
wave_t knock(random_t& r, double hz, double q, double seconds, double burst = 0.002)
{
    biquad_t f = band(hz, q);
    wave_t w(samples_of(seconds));
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        w[i] = f(t < burst ? r.noise() * static_cast<float>(1.0 - t / burst) : 0.0f);
    }
    fade_out(w, 0.01);
    return w;
}

// Where a loop's first event falls: a little after its start, so that no onset sits on the seam.
constexpr double loop_lead = 0.03;

// The loudest sample.
float peak_of(const wave_t& w)
{
    float m = 0.0f;
    for (float x : w) m = std::max(m, std::fabs(x));
    return m;
}

// Scales to the peak given.
void normalise(wave_t& w, float peak)
{
    const float m = peak_of(w);
    if (m > 0.0f)
        for (float& x : w) x *= peak / m;
}

// Cross-fades the last fade seconds into the first so that the end meets the start: the wave gets
// that much shorter.
void seam(wave_t& w, double fade)
{
    const size_t n = samples_of(fade);
    if (w.size() <= 2 * n) return;
    const size_t keep = w.size() - n;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        w[i] = static_cast<float>(w[i] * std::sin(t * pi / 2) + w[keep + i] * std::cos(t * pi / 2));
    }
    w.resize(keep);
}

// A pulse train of a voice (a deer, a crow) at hz with jitter, shaped by formant band-passes.
wave_t voiced(random_t& r, double seconds, const std::function<double(double)>& hz, std::vector<std::pair<double, double>> formants,
              double breath, const std::function<double(double)>& env)
{
    wave_t w(samples_of(seconds));
    std::vector<biquad_t> f;
    for (auto& [fhz, q] : formants) f.push_back(band(fhz, q));
    biquad_t glottis = low(1800.0);
    double phase = 0.0;
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += hz(t) * (1.0 + 0.03 * r.noise()) / rate;
        float src = 0.0f;
        if (phase >= 1.0) {
            phase -= 1.0;
            src = 1.0f;
        }
        src = glottis(src * 8.0f + static_cast<float>(breath) * r.noise());
        float y = 0.0f;
        for (biquad_t& b : f) y += b(src);
        w[i] = y * static_cast<float>(env(t));
    }
    return w;
}

// A plucked string (Karplus-Strong): a noise burst in a delay line, filtered at each pass.
wave_t pluck(random_t& r, double hz, double seconds, double damping = 0.996)
{
    const size_t period = std::max<size_t>(2, static_cast<size_t>(rate / hz));
    std::vector<float> line(period);
    for (float& x : line) x = r.noise();
    wave_t w(samples_of(seconds));
    for (size_t i = 0; i < w.size(); ++i) {
        const size_t k = i % period;
        const float out = line[k];
        line[k] = static_cast<float>(damping * 0.5 * (line[k] + line[(k + 1) % period]));
        w[i] = out;
    }
    fade_out(w, 0.03);
    return w;
}

// A struck bar (marimba): its partials at 1, 3.9 and 9.2 times the note, with a noise tick.
wave_t mallet(random_t& r, double hz, double seconds)
{
    wave_t w(samples_of(seconds));
    const double ratios[3] = {1.0, 3.9, 9.2}, amps[3] = {1.0, 0.35, 0.12}, decays[3] = {0.6, 0.18, 0.05};
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double y = 0.0;
        for (int p = 0; p < 3; ++p) y += amps[p] * std::exp(-t / decays[p]) * std::sin(2.0 * pi * hz * ratios[p] * t);
        w[i] = static_cast<float>(y + (t < 0.004 ? 0.3 * r.noise() * (1.0 - t / 0.004) : 0.0));
    }
    fade_out(w, 0.03);
    return w;
}

double note(int semitones_from_a4)
{
    return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0);
}

// ---- The sounds ---------------------------------------------------------------------------------

// The report as the hunter hears it: the muzzle's crack, the blast's body (a broad boom and a
// low thump under it) and the valley's rolling answer, a rumble swelling and fading in waves with
// echoes off the slopes, that carries well over two seconds.
wave_t rifle(random_t& r)
{
    wave_t w(samples_of(3.2));
    // The crack: the pressure's N-wave, a millisecond and a half, and a hiss of a few milliseconds.
    const size_t n_wave = samples_of(0.0015);
    for (size_t i = 0; i < n_wave; ++i) w[i] = 1.1f * (1.0f - 2.0f * static_cast<float>(i) / static_cast<float>(n_wave));
    add(w, shaped_noise(r, 0.03, {high(1500.0)}, hit(0.0002, 0.004)), 0, 1.0f);
    // The body: the blast's boom, sharp at first and then broad, and its low thump sinking from
    // 75 to 40 Hz.
    add(w, shaped_noise(r, 0.2, {low(1400.0), low(1400.0)}, hit(0.0005, 0.012)), 0, 1.6f);
    add(w, shaped_noise(r, 0.5, {low(900.0), low(900.0)}, hit(0.002, 0.07)), 0, 0.9f);
    double phase = 0.0;
    for (size_t i = 0; i < samples_of(0.5); ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += (40.0 + 35.0 * std::exp(-t / 0.08)) / rate;
        w[i] += static_cast<float>(0.55 * std::sin(2.0 * pi * phase) * hit(0.002, 0.11)(t));
    }
    // The rolling tail: low rumble that swells and sinks about three times a second as it fades.
    add(w, shaped_noise(r, 3.0, {low(320.0), low(320.0), high(35.0)}, [](double t) {
            const double swell = 0.7 + 0.3 * std::sin(2.0 * pi * 2.7 * t + 0.6 * std::sin(2.0 * pi * 0.9 * t));
            return (t < 0.15 ? t / 0.15 : std::exp(-(t - 0.15) / 1.0)) * swell;
        }), 0, 4.0f);
    // The slopes' echoes: softer and duller the later they come.
    double gain = 0.9;
    for (double echo : {0.19, 0.43, 0.74, 1.12, 1.58, 2.1}) {
        add(w, shaped_noise(r, 0.7, {low(700.0 - 200.0 * echo), band(260.0, 0.7)}, hit(0.015, 0.16)), samples_of(echo), static_cast<float>(gain));
        gain *= 0.72;
    }
    // Saturated as a microphone's preamplifier would be: the peaks of the noise rounded off, so
    // the body and the tail stand loud under the crack, which stays the loudest moment.
    normalise(w, 1.0f);
    for (float& x : w) x = static_cast<float>(std::tanh(1.8 * x) / std::tanh(1.8));
    normalise(w, 0.97f);
    return w;
}

wave_t click(random_t& r, double hz, double q, double seconds, double second_at = -1.0)
{
    wave_t w(samples_of(seconds));
    add(w, knock(r, hz, q, seconds * 0.6, 0.0015), 0);
    add(w, shaped_noise(r, 0.01, {high(2500.0)}, hit(0.0001, 0.0015)), 0, 0.4f);
    if (second_at > 0.0) add(w, knock(r, hz * 1.3, q, seconds * 0.4, 0.0015), samples_of(second_at), 0.7f);
    normalise(w, 0.8f);
    return w;
}

wave_t misfire(random_t& r)
{
    wave_t w = click(r, 3200.0, 6.0, 0.6);
    add(w, shaped_noise(r, 0.5, {high(2000.0), low(7000.0)}, [](double t) { return t < 0.03 ? t / 0.03 * 0.4 : 0.4 * std::exp(-(t - 0.03) / 0.15); }),
        samples_of(0.04));
    add(w, shaped_noise(r, 0.15, {low(600.0)}, hit(0.001, 0.03)), samples_of(0.09), 0.8f);
    normalise(w, 0.7f);
    return w;
}

wave_t bow_release(random_t& r)
{
    wave_t w(samples_of(0.6));
    add(w, pluck(r, 98.0, 0.5, 0.985), 0, 0.6f);   // the string's twang, quickly damped
    add(w, shaped_noise(r, 0.05, {low(400.0)}, hit(0.0005, 0.01)), 0, 1.2f);   // the thump on the limb
    // The arrow's whoosh: a band of noise sweeping down.
    biquad_t f = band(2500.0, 2.0);
    for (size_t i = 0; i < samples_of(0.35); ++i) {
        const double t = static_cast<double>(i) / rate;
        if (i % 64 == 0) f.retune(2, 2500.0 - 4000.0 * t, 2.0);
        w[i + samples_of(0.02)] += f(r.noise()) * static_cast<float>(0.5 * std::sin(pi * t / 0.35));
    }
    normalise(w, 0.8f);
    return w;
}

// A footstep on a surface; light for the deer's hooves, whose click comes first.
wave_t step(random_t& r, const std::string& surface, bool hoof)
{
    wave_t w(samples_of(0.45));
    if (hoof) add(w, knock(r, r.range(900.0, 1300.0), 12.0, 0.08), 0, 0.5f);
    const auto crackles = [&](int count, double spread, double lo, double hi, float gain) {
        for (int i = 0; i < count; ++i) {
            const wave_t crackle = shaped_noise(r, 0.01, {band(r.range(lo, hi), 3.0)}, hit(0.0003, 0.002));
            const size_t at = samples_of(r.range(0.0, spread));
            add(w, crackle, at, gain * static_cast<float>(r.range(0.3, 1.0)));
        }
    };
    if (surface == "grass") {
        add(w, shaped_noise(r, 0.3, {band(3500.0, 0.8)}, hit(0.01, 0.06)), 0, 0.6f);
        crackles(25, 0.12, 2000.0, 6000.0, 0.5f);
    } else if (surface == "gravel" || surface == "dirt") {
        add(w, shaped_noise(r, 0.1, {low(300.0)}, hit(0.002, 0.02)), 0, 1.0f);
        crackles(surface == "gravel" ? 60 : 25, 0.15, 800.0, 4000.0, 0.8f);
    } else if (surface == "hard") {
        add(w, shaped_noise(r, 0.1, {low(250.0)}, hit(0.001, 0.02)), 0, 1.3f);
        add(w, shaped_noise(r, 0.03, {high(3000.0)}, hit(0.0002, 0.004)), samples_of(0.03), 0.6f);
    } else if (surface == "mud") {
        biquad_t f = low(1500.0);
        for (size_t i = 0; i < samples_of(0.44); ++i) {
            const double t = static_cast<double>(i) / rate;
            if (i % 64 == 0) f.retune(0, 1500.0 * std::exp(-t / 0.1) + 150.0, 0.707);
            w[i] += f(r.noise()) * static_cast<float>(hit(0.02, 0.08)(t));
        }
        for (int i = 0; i < 4; ++i) {
            const wave_t squelch = knock(r, r.range(300.0, 700.0), 20.0, 0.05);
            add(w, squelch, samples_of(r.range(0.05, 0.2)), 0.3f);
        }
    } else if (surface == "snow") {
        crackles(140, 0.22, 1000.0, 3500.0, 0.35f);
        add(w, shaped_noise(r, 0.3, {low(2500.0)}, [](double t) { return t < 0.1 ? t / 0.1 : std::exp(-(t - 0.1) / 0.04); }), 0, 0.3f);
    } else if (surface == "soft") {
        add(w, shaped_noise(r, 0.2, {low(220.0), low(220.0)}, hit(0.005, 0.04)), 0, 2.0f);
        add(w, shaped_noise(r, 0.2, {band(2500.0, 0.7)}, hit(0.01, 0.05)), 0, 0.15f);
    } else if (surface == "water") {
        add(w, shaped_noise(r, 0.4, {band(1200.0, 0.7)}, hit(0.003, 0.09)), 0, 0.9f);
        for (int i = 0; i < 6; ++i) {   // bubbles: short rising chirps
            wave_t b(samples_of(0.03));
            const double f0 = r.range(500.0, 1100.0);
            double phase = 0.0;
            for (size_t k = 0; k < b.size(); ++k) {
                const double t = static_cast<double>(k) / rate;
                phase += (f0 * (1.0 + 6.0 * t)) / rate;
                b[k] = static_cast<float>(std::sin(2.0 * pi * phase) * std::exp(-t / 0.008));
            }
            add(w, b, samples_of(r.range(0.03, 0.25)), 0.25f);
        }
    } else if (surface == "wood") {
        add(w, knock(r, 180.0, 6.0, 0.25), 0, 1.4f);
        add(w, knock(r, 430.0, 8.0, 0.15), 0, 0.7f);
        add(w, shaped_noise(r, 0.03, {high(2500.0)}, hit(0.0003, 0.005)), 0, 0.4f);
    } else if (surface == "lvs") {   // dry leaves
        add(w, shaped_noise(r, 0.4, {band(4000.0, 0.6)}, hit(0.01, 0.1)), 0, 0.4f);
        crackles(70, 0.3, 2500.0, 8000.0, 0.45f);
    } else {
        return {};
    }
    if (!hoof) {
        // The hunter's own step is pressed together (its crest rounded off) so that it carries
        // over the ambience at a peak that stays well under the report.
        normalise(w, 1.0f);
        for (float& x : w) x = static_cast<float>(std::tanh(step_drive * x) / std::tanh(step_drive));
    }
    normalise(w, hoof ? 0.6f : own_step_peak);
    return w;
}

// Laid round a loop of seconds: hoof falls of a gait at the times (fractions of the loop).
wave_t gait(random_t& r, double seconds, std::vector<double> beats, bool water)
{
    wave_t w(samples_of(seconds));
    for (double b : beats) {
        wave_t fall = knock(r, r.range(700.0, 1000.0), 10.0, 0.12);
        add(fall, shaped_noise(r, 0.12, {low(200.0)}, hit(0.002, 0.03)), 0, 1.5f);
        if (water) add(fall, shaped_noise(r, 0.3, {band(1400.0, 0.7)}, hit(0.005, 0.08)), 0, 1.2f);
        add(w, fall, samples_of(b * seconds + loop_lead), static_cast<float>(r.range(0.7, 1.0)), true);
    }
    // The tack's creak and the breath, a faint bed round the loop.
    wave_t bed = shaped_noise(r, seconds + 0.1, {band(600.0, 1.0)}, [](double) { return 0.05; });
    seam(bed, 0.1);
    add(w, bed, 0, 1.0f, true);
    normalise(w, 0.6f);
    return w;
}

wave_t hoof(random_t& r)
{
    wave_t w(samples_of(0.2));
    add(w, knock(r, r.range(800.0, 1200.0), 10.0, 0.15), 0);
    add(w, shaped_noise(r, 0.15, {low(220.0)}, hit(0.002, 0.03)), 0, 1.5f);
    normalise(w, 0.6f);
    return w;
}

// Noise beds round a loop: rain, wind, the forest.
wave_t rain(random_t& r)
{
    const double seconds = 4.0;
    wave_t w = shaped_noise(r, seconds + 0.25, {low(6000.0), high(300.0)}, [](double) { return 0.25; });
    seam(w, 0.25);
    for (int i = 0; i < 900; ++i) {   // drops on leaves
        const wave_t drop = shaped_noise(r, 0.01, {band(r.range(2000.0, 7000.0), 4.0)}, hit(0.0002, 0.0015));
        const size_t at = samples_of(r.range(0.0, seconds));
        add(w, drop, at, static_cast<float>(r.range(0.1, 0.6)), true);
    }
    normalise(w, 0.5f);
    return w;
}

wave_t wind(random_t& r, double seconds, float gust_depth)
{
    wave_t w(samples_of(seconds + 0.5));
    biquad_t f = band(400.0, 1.2);
    // Gusts: slow swells whose period divides the loop.
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double swell = 0.6 + gust_depth * 0.4 * std::sin(2.0 * pi * t * 2.0 / seconds) + 0.15 * std::sin(2.0 * pi * t * 5.0 / seconds + 1.0);
        if (i % 128 == 0) f.retune(2, 250.0 + 500.0 * swell, 1.2);
        w[i] = f(r.noise()) * static_cast<float>(swell);
    }
    seam(w, 0.5);
    normalise(w, 0.45f);
    return w;
}

// A bird's call: a few quick whistled sweeps with a breathy edge.
wave_t chirps(random_t& r, int count, double at, double gap, wave_t* into = nullptr, bool circular = false, float gain = 1.0f)
{
    wave_t local;
    wave_t& w = into ? *into : local;
    if (!into) w.resize(samples_of(at + count * gap + 0.3));
    const double base = r.range(2800.0, 4200.0);
    for (int c = 0; c < count; ++c) {
        const double length = r.range(0.05, 0.11), from = base * r.range(0.9, 1.2), to = base * r.range(1.2, 1.7);
        wave_t s(samples_of(length));
        double phase = 0.0;
        biquad_t air = band(from, 2.0);
        for (size_t k = 0; k < s.size(); ++k) {
            const double t = static_cast<double>(k) / length / rate;
            phase += (from + (to - from) * t + 250.0 * std::sin(2.0 * pi * 30.0 * t * length)) / rate;
            s[k] = static_cast<float>(std::sin(pi * t) * (std::sin(2.0 * pi * phase) + 0.3 * std::sin(4.0 * pi * phase) + 1.0 * air(r.noise())));
        }
        add(w, s, samples_of(at + c * gap * r.range(0.8, 1.2)), gain, circular);
    }
    if (!into) normalise(w, 0.6f);
    return local;
}

wave_t forest(random_t& r)
{
    const double seconds = 8.0;
    wave_t w = wind(r, seconds, 0.5f);
    for (float& x : w) x *= 0.5f;
    for (int call = 0; call < 5; ++call) {
        const int count = 2 + static_cast<int>(r.range(0, 4));
        (void)chirps(r, count, r.range(0.0, seconds), 0.15, &w, true, 0.12f);
    }
    normalise(w, 0.45f);
    return w;
}

wave_t woodpecker(random_t& r)
{
    wave_t w(samples_of(1.2));
    const double hz = r.range(1100.0, 1500.0);
    for (int i = 0; i < 18; ++i)
        add(w, knock(r, hz * r.range(0.97, 1.03), 9.0, 0.04), samples_of(0.05 + i * 0.055), static_cast<float>(std::exp(-i / 12.0)));
    normalise(w, 0.6f);
    return w;
}

wave_t crow(random_t& r)
{
    wave_t w(samples_of(1.6));
    for (int c = 0; c < 3; ++c) {
        const double length = r.range(0.25, 0.35);
        add(w, voiced(r, length, [](double t) { return 520.0 - 150.0 * t; }, {{1200.0, 4.0}, {1900.0, 5.0}, {3000.0, 6.0}}, 1.5,
                      [length](double t) { return std::sin(pi * t / length) * (1.0 + 0.5 * std::sin(2.0 * pi * 40.0 * t)); }),
            samples_of(0.05 + c * 0.48));
    }
    normalise(w, 0.6f);
    return w;
}

// The deer's grunt (a buck's call), a doe's bleat.
wave_t grunt(random_t& r, double seconds, double hz, double breath)
{
    wave_t w = voiced(r, seconds, [hz, seconds](double t) { return hz * (1.0 - 0.2 * t / seconds); }, {{450.0, 3.0}, {900.0, 4.0}, {2200.0, 6.0}},
                      breath, [seconds](double t) { return std::pow(std::sin(pi * t / seconds), 0.6); });
    normalise(w, 0.7f);
    return w;
}

// A body falling: a heavy thud and the rustle of what it falls on.
wave_t fall(random_t& r, double weight)
{
    wave_t w(samples_of(1.0));
    add(w, shaped_noise(r, 0.5, {low(120.0 + 60.0 / weight), low(150.0)}, hit(0.004, 0.09 * weight)), 0, 3.0f);
    add(w, shaped_noise(r, 0.6, {band(2500.0, 0.7)}, hit(0.02, 0.15)), samples_of(0.02), 0.12f);
    add(w, shaped_noise(r, 0.3, {low(200.0)}, hit(0.004, 0.05)), samples_of(0.28), static_cast<float>(1.2 * weight));
    normalise(w, 0.85f);
    return w;
}

// The quad bike's single cylinder: firing pulses round a loop (their count divides it), the
// exhaust's resonance and the drive train's whine; snd_rate raises it all with the revs.
wave_t engine(random_t& r, double seconds, double firing_hz, double roughness)
{
    wave_t w(samples_of(seconds));
    const int pulses = static_cast<int>(std::round(firing_hz * seconds));
    for (int p = 0; p < pulses; ++p) {
        wave_t bang = shaped_noise(r, 0.06, {low(700.0), band(160.0, 1.5)}, hit(0.0008, 0.012));
        add(w, bang, samples_of(loop_lead) + static_cast<size_t>(p * static_cast<double>(w.size()) / pulses), static_cast<float>(1.0 + roughness * r.noise()), true);
    }
    wave_t mech = shaped_noise(r, seconds + 0.1, {band(1800.0, 3.0)}, [](double) { return 0.08; });
    seam(mech, 0.1);
    add(w, mech, 0, 1.0f, true);
    normalise(w, 0.7f);
    return w;
}

wave_t engine_change(random_t& r, bool starting)
{
    const double seconds = starting ? 1.6 : 1.2;
    wave_t w(samples_of(seconds));
    double t = 0.0;
    if (starting) {   // the starter cranks, the engine catches and settles to idle
        for (int i = 0; i < 6; ++i, t += 0.09) add(w, knock(r, 250.0, 3.0, 0.06), samples_of(t), 0.3f);
        double hz = 18.0;
        while (t < seconds - 0.05) {
            add(w, shaped_noise(r, 0.06, {low(700.0), band(160.0, 1.5)}, hit(0.0008, 0.012)), samples_of(t), 1.0f);
            t += 1.0 / hz;
            hz = std::min(hz * 1.08, 32.0);
        }
    } else {   // the revs die away
        double hz = 30.0;
        while (t < seconds - 0.1 && hz > 4.0) {
            add(w, shaped_noise(r, 0.06, {low(700.0), band(160.0, 1.5)}, hit(0.0008, 0.012)), samples_of(t),
                static_cast<float>(1.0 - t / seconds));
            t += 1.0 / hz;
            hz *= 0.9;
        }
    }
    normalise(w, 0.7f);
    return w;
}

// Metal struck: inharmonic partials over a noise burst.
wave_t crash(random_t& r, double weight)
{
    wave_t w(samples_of(0.9));
    add(w, shaped_noise(r, 0.4, {low(3000.0)}, hit(0.001, 0.05 * weight)), 0, 1.5f);
    for (double f : {420.0, 1130.0, 1870.0, 2950.0}) add(w, knock(r, f * r.range(0.9, 1.1) / weight, 300.0, 0.8, 0.004), 0, 40.0f);
    normalise(w, 0.85f);
    return w;
}

wave_t ricochet(random_t& r)
{
    wave_t w(samples_of(0.8));
    add(w, shaped_noise(r, 0.03, {high(2000.0)}, hit(0.0002, 0.004)), 0, 0.8f);
    const double from = r.range(3000.0, 4000.0);
    double phase = 0.0;
    for (size_t i = samples_of(0.01); i < w.size(); ++i) {   // the whine falls as the bullet tumbles away
        const double t = static_cast<double>(i) / rate;
        phase += from * std::exp(-t / 0.5) / rate;
        w[i] += static_cast<float>(0.5 * std::sin(2.0 * pi * phase + 0.6 * r.noise()) * std::exp(-t / 0.25));
        w[i] += 0.08f * r.noise() * static_cast<float>(std::exp(-t / 0.2));
    }
    normalise(w, 0.6f);
    return w;
}

// Rustles: cloth and gear, brush through the legs, paper.
wave_t rustle(random_t& r, double seconds, double hz, int grains, float grain_gain, float peak = 0.6f)
{
    wave_t w = shaped_noise(r, seconds, {band(hz, 0.8)}, [seconds](double t) { return std::pow(std::sin(pi * t / seconds), 2.0); });
    for (int i = 0; i < grains; ++i) {
        const wave_t grain = shaped_noise(r, 0.02, {band(r.range(hz * 0.6, hz * 2.0), 2.0)}, hit(0.001, 0.006));
        const size_t at = samples_of(r.range(0.0, seconds * 0.9));
        add(w, grain, at, grain_gain * static_cast<float>(r.range(0.3, 1.0)));
    }
    normalise(w, peak);
    return w;
}

wave_t ladder(random_t& r)
{
    wave_t w(samples_of(0.9));
    for (int i = 0; i < 2; ++i) {
        add(w, knock(r, r.range(520.0, 640.0), 14.0, 0.3), samples_of(0.05 + i * 0.4), 0.8f);
        add(w, shaped_noise(r, 0.08, {low(300.0)}, hit(0.002, 0.02)), samples_of(0.05 + i * 0.4), 0.8f);
    }
    normalise(w, 0.6f);
    return w;
}

wave_t rattle(random_t& r)
{
    wave_t w(samples_of(1.4));
    double t = 0.02;
    while (t < 1.2) {   // antlers ground and clashed: bursts of woody clacks
        const wave_t clack = knock(r, r.range(700.0, 1300.0), 6.0, 0.06);
        add(w, clack, samples_of(t), static_cast<float>(r.range(0.4, 1.0)));
        t += r.range(0.02, 0.09);
    }
    normalise(w, 0.7f);
    return w;
}

wave_t spray(random_t& r)
{
    wave_t w = shaped_noise(r, 0.5, {high(3000.0), low(11000.0)}, [](double t) { return t < 0.02 ? t / 0.02 : t > 0.4 ? std::max(0.0, 1.0 - (t - 0.4) / 0.1) : 1.0; });
    normalise(w, 0.4f);
    return w;
}

wave_t shutter(random_t& r)
{
    wave_t w(samples_of(0.25));
    add(w, click(r, 2500.0, 5.0, 0.06), 0, 0.8f);
    add(w, shaped_noise(r, 0.09, {band(4500.0, 2.0)}, [](double t) { return std::sin(pi * t / 0.09) * 0.3; }), samples_of(0.03));
    add(w, click(r, 1900.0, 5.0, 0.06), samples_of(0.13), 0.9f);
    normalise(w, 0.7f);
    return w;
}

// ---- Music: short loops of plucked strings or struck bars -------------------------------------

// Notes laid round a loop: (beat, semitones from A4, beats long), at bpm.
struct note_t {
    double beat;
    int pitch;
    double length;
};
wave_t music(random_t& r, double beats, double bpm, const std::vector<note_t>& notes, bool bars, double pad_gain,
             const std::vector<std::vector<int>>& chords)
{
    const double beat = 60.0 / bpm, seconds = beats * beat;
    wave_t w(samples_of(seconds));
    for (const note_t& n : notes) {
        wave_t v = bars ? mallet(r, note(n.pitch), n.length * beat + 0.8) : pluck(r, note(n.pitch), n.length * beat + 1.2, 0.997);
        add(w, v, samples_of(n.beat * beat + loop_lead), 0.35f, true);
    }
    // A soft pad of the chords under the notes: detuned saws, low-passed.
    if (pad_gain > 0.0) {
        const double per = beats / static_cast<double>(chords.size());
        for (size_t c = 0; c < chords.size(); ++c) {
            wave_t pad(samples_of(per * beat + 0.4));
            for (int pitch : chords[c]) {
                biquad_t f = low(900.0);
                double p1 = r.uniform(), p2 = r.uniform();
                for (size_t i = 0; i < pad.size(); ++i) {
                    const double t = static_cast<double>(i) / rate, length = per * beat + 0.4;
                    p1 += note(pitch) * 1.003 / rate;
                    p2 += note(pitch) * 0.997 / rate;
                    const double saw = (p1 - std::floor(p1)) + (p2 - std::floor(p2)) - 1.0;
                    pad[i] += f(static_cast<float>(saw)) * static_cast<float>(std::min({1.0, t / 0.2, (length - t) / 0.2}));
                }
            }
            add(w, pad, samples_of(c * per * beat + loop_lead), static_cast<float>(pad_gain), true);
        }
    }
    if (bars) {   // a shaker on the off-beats and a hand drum on the beats
        for (double b = 0.5; b < beats; b += 1.0)
            add(w, shaped_noise(r, 0.1, {band(6000.0, 0.7)}, hit(0.01, 0.03)), samples_of(b * beat + loop_lead), 0.6f, true);
        for (double b = 0.0; b < beats; b += 1.0)
            add(w, shaped_noise(r, 0.3, {low(180.0), band(120.0, 1.0)}, hit(0.002, 0.08)), samples_of(b * beat + loop_lead), 2.0f, true);
    }
    normalise(w, 0.6f);
    return w;
}

// An arpeggio of each chord, a bar of four beats each.
std::vector<note_t> arpeggios(const std::vector<std::vector<int>>& chords, double step)
{
    std::vector<note_t> out;
    for (size_t c = 0; c < chords.size(); ++c)
        for (double b = 0.0; b < 4.0; b += step)
            out.push_back({c * 4.0 + b, chords[c][static_cast<size_t>(b / step) % chords[c].size()], step * 2});
    return out;
}

wave_t music_for(random_t& r, const std::string& name, bool zambia)
{
    if (name == "track1") {   // the menu: Am F C G, plucked
        const std::vector<std::vector<int>> chords = {{-12, -9, -5, 0}, {-16, -12, -9, -4}, {-21, -17, -14, -9}, {-14, -10, -7, -2}};
        return music(r, 16.0, 96.0, arpeggios(chords, 0.5), false, 0.05, chords);
    }
    if (name == "track2") {   // the trophy room: slow, warm
        const std::vector<std::vector<int>> chords = {{-21, -17, -14, -9}, {-16, -12, -9, -4}, {-19, -15, -12, -7}, {-14, -10, -7, -2}};
        return music(r, 16.0, 70.0, arpeggios(chords, 1.0), false, 0.12, chords);
    }
    const std::vector<int> scale = zambia ? std::vector<int>{-9, -7, -5, -2, 0, 3, 5} : std::vector<int>{-12, -10, -9, -5, -3, 0, 2};
    std::vector<note_t> notes;
    if (name == "target_sighted") {   // a tense rising figure
        for (int i = 0; i < 8; ++i) notes.push_back({i * 0.5, scale[static_cast<size_t>(i) % scale.size()] + (i >= 4 ? 12 : 0), 1.0});
        wave_t w = music(r, 4.0, 120.0, notes, zambia, zambia ? 0.0 : 0.08, {{scale[0] - 12, scale[2] - 12, scale[4] - 12}});
        wave_t drum = shaped_noise(r, 0.5, {low(120.0)}, hit(0.002, 0.12));
        add(w, drum, samples_of(loop_lead), 0.8f, true);
        normalise(w, 0.6f);
        return w;
    }
    if (name == "animal_keys_hunter" || name == "animal_keys_animal") {   // short motifs, the hunter's low, the animal's high
        const int lift = name == "animal_keys_animal" ? 12 : 0;
        for (int i = 0; i < 6; ++i) notes.push_back({i * 0.5, scale[static_cast<size_t>((i * 3) % 7)] + lift, 1.0});
        return music(r, 4.0, 100.0, notes, zambia, zambia ? 0.0 : 0.06, {{scale[0] - 12 + lift, scale[2] - 12 + lift, scale[4] - 12 + lift}});
    }
    return {};
}

// ---- Voices, spoken by espeak-ng ----------------------------------------------------------------

struct line_t {
    const char* name;
    const char* text;
};
const line_t voice_lines[] = {
    {"action01", "Here we go."},
    {"attacked01", "Whoa! Get back!"},
    {"cheat01", "That is not fair hunting."},
    {"hit01", "Got him!"},
    {"hit_animal01", "I hit it."},
    {"hit_animal_head01", "Head shot."},
    {"hit_animal_heart01", "Heart shot!"},
    {"hit_animal_lung01", "Lung shot. It won't go far."},
    {"hit_animal_spine01", "Spine shot. It's down."},
    {"hit_animal_vitals01", "Good shot, right in the vitals."},
    {"miss01", "Missed."},
    {"miss02", "Damn. Missed it."},
    {"monster01", "Look at the size of that one!"},
    {"small01", "That one is too small."},
    {"trail01", "There's a blood trail."},
    {"trophy01", "What a trophy!"},
    {"death01", "Aaargh!"},
};

// Reads a 16-bit mono PCM WAV file; empty when it is none.
wave_t read_wav(const std::string& path, long* wav_rate)
{
    wave_t out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    std::vector<unsigned char> b;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
    auto u32 = [&](size_t at) { return at + 4 <= b.size() ? b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24 : 0u; };
    auto u16 = [&](size_t at) { return at + 2 <= b.size() ? static_cast<uint32_t>(b[at] | b[at + 1] << 8) : 0u; };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return out;
    size_t at = 12;
    unsigned channels = 0, bits = 0;
    while (at + 8 <= b.size()) {
        const uint32_t size = u32(at + 4);
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            channels = u16(at + 10);
            *wav_rate = static_cast<long>(u32(at + 12));
            bits = u16(at + 22);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0 && channels == 1 && bits == 16) {
            const size_t end = std::min(b.size(), at + 8 + (size == 0xffffffffu ? b.size() : size));
            for (size_t i = at + 8; i + 1 < end; i += 2) out.push_back(static_cast<int16_t>(u16(i)) / 32768.0f);
            return out;
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

// The line spoken by espeak-ng (run directly, no shell) into a temporary WAV file.
wave_t speak(const char* text, long* wav_rate, const std::string& out)
{
    const std::string wav = out + ".wav";
    const char* argv[] = {"espeak-ng", "-v", "en-us+m3", "-s", "150", "-p", "38", "-w", wav.c_str(), text, nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        std::fprintf(stderr, "sound_make: espeak-ng cannot be run (is it installed? scripts/deps.sh installs it)\n");
        return {};
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "sound_make: espeak-ng failed on \"%s\"\n", text);
        (void)std::remove(wav.c_str());
        return {};
    }
    wave_t w = read_wav(wav, wav_rate);
    (void)std::remove(wav.c_str());
    if (w.empty()) std::fprintf(stderr, "sound_make: espeak-ng wrote no 16-bit mono WAV file\n");
    return w;
}

// ---- Paths to sounds ----------------------------------------------------------------------------

bool starts(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// Whether the path is of a loop, whose end meets its start (and is not faded out).
bool is_loop(const std::string& path)
{
    for (const char* loop : {"loop", "/env/rain", "/atv/idle", "/atv/run", "/horse/walk", "/horse/run", "/music/"})
        if (path.find(loop) != std::string::npos) return true;
    return false;
}

// The sound for a path of the data folder; empty when the tool has none. *wav_rate is its rate.
wave_t sound_for(const std::string& path, long* wav_rate, const std::string& out)
{
    random_t r(path);
    *wav_rate = static_cast<long>(rate);
    const size_t slash = path.rfind('/');
    std::string name = path.substr(slash + 1);
    name = name.substr(0, name.size() - 4);   // without ".ogg"
    std::string stem = name;
    while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) stem.pop_back();

    if (starts(path, "/sounds/player/voice/") || path == "/sounds/player/death01.ogg") {
        for (const line_t& l : voice_lines)
            if (name == l.name) return speak(l.text, wav_rate, out);
        return {};
    }
    if (starts(path, "/music/")) {
        if (starts(path, "/music/scenic/zambia/")) return music_for(r, name, true);
        return music_for(r, name, false);
    }
    if (path == "/sounds/weapons/rifle_fire.ogg") return rifle(r);
    if (path == "/sounds/weapons/dryfire.ogg") return click(r, 2600.0, 8.0, 0.15, 0.045);
    if (path == "/sounds/weapons/misfire.ogg") return misfire(r);
    if (path == "/sounds/weapons/bow_release.ogg") return bow_release(r);
    if (starts(path, "/sounds/player/step_")) return step(r, stem.substr(5, stem.size() - 5), false);
    if (starts(path, "/sounds/animals/deer/")) {
        if (stem == "drop") return fall(r, 1.0);
        if (stem == "buck_call") return grunt(r, 0.6, 85.0, 0.6);
        if (stem == "call") return grunt(r, 0.45, 310.0, 0.3);
        return step(r, stem, true);
    }
    if (path == "/sounds/animals/an_drop_v2.ogg") return fall(r, 1.4);
    if (starts(path, "/sounds/vehicles/horse/hoof")) return hoof(r);
    if (path == "/sounds/vehicles/horse/walk.ogg") return gait(r, 1.2, {0.0, 0.25, 0.5, 0.75}, false);
    if (path == "/sounds/vehicles/horse/walk_water.ogg") return gait(r, 1.2, {0.0, 0.25, 0.5, 0.75}, true);
    if (path == "/sounds/vehicles/horse/run.ogg") return gait(r, 0.7, {0.0, 0.12, 0.24}, false);
    if (path == "/sounds/vehicles/horse/run_water.ogg") return gait(r, 0.7, {0.0, 0.12, 0.24}, true);
    if (path == "/sounds/vehicles/atv/idle.ogg") return engine(r, 1.0, 22.0, 0.25);
    if (path == "/sounds/vehicles/atv/run.ogg") return engine(r, 1.0, 45.0, 0.1);
    if (path == "/sounds/vehicles/atv/start.ogg") return engine_change(r, true);
    if (path == "/sounds/vehicles/atv/stop.ogg") return engine_change(r, false);
    if (starts(path, "/sounds/vehicles/atv/coll")) return crash(r, name == "coll" ? 1.0 : name == "coll0" ? 0.8 : 1.25);
    if (path == "/sounds/env/rain.ogg") return rain(r);
    if (path == "/sounds/ambient/wind_loop.ogg") return wind(r, 6.0, 1.0f);
    if (path == "/sounds/ambient/forest_loop.ogg") return forest(r);
    if (path == "/sounds/ambient/bird.ogg" || path == "/sounds/ambient/woodpecker.ogg" || path == "/sounds/ambient/crow.ogg") {
        wave_t w = name == "bird" ? chirps(r, 4, 0.05, 0.16) : name == "woodpecker" ? woodpecker(r) : crow(r);
        normalise(w, ambient_call_peak);
        return w;
    }
    if (starts(path, "/sounds/player/ricochet")) return ricochet(r);
    if (path == "/sounds/player/bullet_hit01.ogg") return fall(r, 0.4);
    if (path == "/sounds/player/bullet_wood01.ogg") {
        wave_t w = click(r, 900.0, 5.0, 0.3);
        add(w, knock(r, 210.0, 5.0, 0.25), 0, 1.5f);
        normalise(w, 0.8f);
        return w;
    }
    if (path == "/sounds/player/climb_ladder.ogg") return ladder(r);
    if (starts(path, "/sounds/player/pl_crawl")) return rustle(r, 0.7, 1500.0, 15, 0.3f, own_sound_peak);
    if (path == "/sounds/player/touch_grass01.ogg") return rustle(r, 0.6, 3500.0, 30, 0.3f, own_sound_peak);
    if (starts(path, "/sounds/player/touch_brush")) return rustle(r, 0.8, 2500.0, 45, 0.5f, own_sound_peak);
    if (path == "/sounds/player/touch_wood01.ogg") {   // a shoulder rubbing past a trunk
        wave_t w = rustle(r, 0.45, 900.0, 12, 0.3f, 1.0f);
        add(w, knock(r, 230.0, 6.0, 0.2), samples_of(0.04), 0.4f);
        normalise(w, own_sound_peak);
        return w;
    }
    if (path == "/sounds/player/touch_rock01.ogg") return rustle(r, 0.5, 1200.0, 60, 0.6f, own_sound_peak);
    if (path == "/sounds/equipment/get.ogg" || path == "/sounds/equipment/put.ogg") {
        wave_t w = rustle(r, 0.5, path == "/sounds/equipment/get.ogg" ? 2000.0 : 1600.0, 20, 0.4f);
        add(w, shaped_noise(r, 0.1, {low(250.0)}, hit(0.002, 0.025)), samples_of(path == "/sounds/equipment/put.ogg" ? 0.35 : 0.05), 0.6f);
        normalise(w, 0.6f);
        return w;
    }
    if (path == "/sounds/equipment/map.ogg") return rustle(r, 0.4, 4500.0, 40, 0.7f);
    if (path == "/sounds/equipment/spray.ogg") return spray(r);
    if (path == "/sounds/equipment/grunt_call.ogg") return grunt(r, 0.8, 95.0, 0.9);
    if (path == "/sounds/equipment/rattle_call.ogg") return rattle(r);
    if (starts(path, "/sounds/targets/")) {
        if (name == "pip") return click(r, 1000.0, 6.0, 0.1);
        if (name == "final_pip") return click(r, 1500.0, 6.0, 0.3, 0.12);
        if (name == "squirrel_death") return chirps(r, 3, 0.01, 0.06);
        if (name == "eagle_death") return crow(r);
        if (name == "deer_death") return fall(r, 1.0);
        if (name == "clay_drop") return knock(r, 400.0, 4.0, 0.2);
        if (name == "clay_fizz") return spray(r);
        if (name == "clay_burst") return crash(r, 0.6);
        return {};
    }
    if (path == "/sounds/ui/cameraclick.ogg") return shutter(r);
    if (path == "/sounds/ui/click.ogg") return click(r, 2000.0, 4.0, 0.06);
    if (path == "/sounds/ui/accept.ogg") return click(r, 1500.0, 4.0, 0.12, 0.05);
    if (path == "/sounds/ui/close.ogg") return click(r, 1100.0, 4.0, 0.12, 0.04);
    if (path == "/sounds/ui/zoom-dial.ogg") return click(r, 3200.0, 6.0, 0.05);
    if (path == "/sounds/ui/move_release.ogg") return click(r, 800.0, 3.0, 0.2);
    return {};
}

// The peak a hunter's own sound keeps to as decoded (his steps, crawling and brushing), or 0 for
// a sound without one.
float own_peak(const std::string& path)
{
    if (starts(path, "/sounds/player/step_")) return own_step_peak;
    if (starts(path, "/sounds/player/pl_crawl") || starts(path, "/sounds/player/touch_")) return own_sound_peak;
    return 0.0f;
}

// The file of a wave; a hunter's own sound keeps to its peak as a player's decoder reads it, or
// the file is empty (with a message).
std::string encode(const std::string& path, wave_t wave, long wav_rate)
{
    const float budget = own_peak(path);
    if (budget <= 0.0f) return ogg_of_samples(wave, wav_rate, quality);
    for (int t = 0; t < peak_tries; ++t) {
        std::string bytes = ogg_of_samples(wave, wav_rate, own_quality);
        const float heard = peak_of(ogg_decoded(bytes, nullptr));
        if (bytes.empty() || heard <= 0.0f) break;
        if (heard <= budget) return bytes;
        for (float& x : wave) x *= 0.98f * budget / heard;
    }
    std::fprintf(stderr, "sound_make: %s does not come down to its peak %.2f as decoded\n", path.c_str(), static_cast<double>(budget));
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || argv[2][0] != '/' || std::strlen(argv[2]) < 5 || std::strcmp(argv[2] + std::strlen(argv[2]) - 4, ".ogg") != 0) {
        std::fprintf(stderr, "usage: sound_make <out.ogg> </path/of/the/sound.ogg>\n");
        return 1;
    }
    long wav_rate = static_cast<long>(rate);
    wave_t wave = sound_for(argv[2], &wav_rate, argv[1]);
    if (!is_loop(argv[2])) fade_out(wave, 0.003);
    if (wave.empty()) {
        std::fprintf(stderr, "sound_make: no sound is made for %s\n", argv[2]);
        return 1;
    }
    const std::string bytes = encode(argv[2], wave, wav_rate);
    FILE* f = bytes.empty() ? nullptr : std::fopen(argv[1], "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) return 1;
    if (!ok) {
        std::fprintf(stderr, "sound_make: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
