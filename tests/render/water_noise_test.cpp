// The water-noise texture: its image layout and seven levels, the normals of level 0 and 1
// against a direct inverse DFT of the animated spectrum, determinism, and refused parameters.
#include <cmath>
#include <complex>
#include <algorithm>
#include <cstring>
#include <vector>

#include "testkit/testkit.h"
#include "render/render_internal.h"
#include "tests/render/render_fixture.h"
#include "tests/support/module_host.h"

namespace {

// Each test builds its own water_noise_t, sets parameters where it needs them, and after update(t)
// reads the texels back through texels(). The expected normals come from slopes_by_direct_sum,
// which starts from the texture's own spectrum entries, so the transform is checked apart from the
// random numbers behind the waves. expect_normal turns a pair of slopes into bytes and allows one
// step of rounding. The remaining tests compare header fields, spectrum entries, logged messages
// and the back end's descriptor with fixed values.
class water_noise_test_t : public render_fixture_t {};

using cplx = std::complex<double>;

// Level-0 heights' slopes by the defining sums: the animated spectrum of the texture's own
// amplitudes h0, transformed row by row and then column by column in double precision.
std::vector<cplx> slopes_by_direct_sum(const water_noise_t& w, double t)
{
    const int W = static_cast<int>(w.width), H = static_cast<int>(w.height);
    std::vector<cplx> in(size_t(W * H)), rows(size_t(W * H)), out(size_t(W * H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const water_spectrum_t& e = w.spectrum[y * W + x];
            const double omega = std::sqrt(9.81 * e.k_len);
            const cplx h = cplx(e.h0_re, e.h0_im) * std::exp(cplx(0, omega * t));
            // The factor (-1)^(x+y) on the input moves the result by half the texture in both
            // directions. The matching factor on the output, applied by the tests, makes up for k
            // = 0 lying at entry (32, 32) instead of (0, 0).
            const double s = ((x + y) & 1) ? -1.0 : 1.0;
            // Multiplying by kx + i ky packs both slopes into one complex value, so a single
            // transform serves both. The tests take the real part for the first byte and the
            // imaginary part for the third.
            in[size_t(y * W + x)] = s * cplx(0, 1) * cplx(e.kx, e.ky) * h;
        }
    const double two_pi = 6.283185307179586;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            cplx sum = 0;
            // The exponent is positive and the sum is not divided by W, so the slopes keep the
            // scale of the amplitudes.
            for (int k = 0; k < W; ++k) sum += in[size_t(y * W + k)] * std::exp(cplx(0, two_pi * k * x / W));
            rows[size_t(y * W + x)] = sum;
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            cplx sum = 0;
            for (int k = 0; k < H; ++k) sum += rows[size_t(k * W + x)] * std::exp(cplx(0, two_pi * k * y / H));
            out[size_t(y * W + x)] = sum;
        }
    return out;
}

int expected_byte(double c)
{
    // Maps -1..1 to 0..255 and truncates: 0 gives 127.5 and so 127, and 1 gives 255.
    const double v = std::fmin(std::fmax(c * 0.5 + 0.5, 0.0), 1.0);
    return static_cast<int>(v * 255.0);
}

void expect_normal(const u8* texel, double a, double b)
{
    // The normal is (a, 1, b) brought to unit length, with up in the second byte. Callers pass
    // slopes already negated, since a surface rising along x leans its normal towards -x.
    const double n = std::sqrt(a * a + b * b + 1.0);
    EXPECT_NEAR(texel[0], expected_byte(a / n), 1);
    EXPECT_NEAR(texel[1], expected_byte(1.0 / n), 1);
    EXPECT_NEAR(texel[2], expected_byte(b / n), 1);
    EXPECT_EQ(texel[3], 255);
}

TEST_F(water_noise_test_t, the_image_holds_seven_levels_behind_its_header)
{
    water_noise_t w(64, 64, "/procedural/water_noise.tobj");
    ASSERT_NE(w.image, nullptr);
    EXPECT_EQ(w.levels, 7u);
    EXPECT_EQ(w.pixel_count(), 4096u + 1024 + 256 + 64 + 16 + 4 + 1);
    const u8* data = static_cast<const u8*>(w.image->data);
    u16 width, height, levels;
    u32 format;
    const u8* first = nullptr;
    // The fields are copied out by byte offset, which needs no header type and no alignment of the
    // data.
    std::memcpy(&width, data, 2);
    std::memcpy(&height, data + 2, 2);
    std::memcpy(&levels, data + 12, 2);
    std::memcpy(&format, data + 16, 4);
    std::memcpy(&first, data + 32, sizeof first);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    EXPECT_EQ(levels, 7);
    EXPECT_EQ(format, 2u);
    // The header holds a pointer into its own block: the texels start right behind its 48 bytes.
    EXPECT_EQ(first, data + 48);
    EXPECT_EQ(w.image->size, 48u + 4 * 5461);
    w.update(2.5f);
    // Texel 5460 is the single texel of the 1 x 1 level. It is expected to point straight up, and
    // a zero component truncates to 0x7F.
    const u8* last = w.texels() + 4 * 5460;
    EXPECT_EQ(last[0], 0x7F);
    EXPECT_EQ(last[1], 0xFF);
    EXPECT_EQ(last[2], 0x7F);
    EXPECT_EQ(last[3], 0xFF);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

TEST_F(water_noise_test_t, level_0_and_level_1_are_the_normals_of_the_inverse_transform)
{
    water_noise_t w(64, 64, "/procedural/water_noise.tobj");
    // Steeper waves than the default, so that the normals spread over most of the byte range.
    w.set_param(water_noise_amplitude_id, 1e-3f);
    // At 0 every phase factor is 1, so only h0 counts; 1.75 brings in the frequencies and is exact
    // in f32.
    for (const double t : {0.0, 1.75}) {
        SCOPED_TRACE(t);
        w.update(static_cast<f32>(t));
        // Computed after update(), so that the reference reads the spectrum the texels were made
        // from.
        const std::vector<cplx> v = slopes_by_direct_sum(w, t);
        const u8* texels = w.texels();
        int lo = 255, hi = 0;
        for (int i = 0; i < 4096; ++i) {
            lo = std::min<int>(lo, texels[4 * i]);
            hi = std::max<int>(hi, texels[4 * i]);
        }
        // Nearly flat normals would all lie within a step of 127 and match whatever the transform
        // did, so a real spread is required first.
        EXPECT_GT(hi - lo, 60);
        // The odd steps 7 and 5 visit texels of both parities, so both values of the sign s are
        // tested.
        for (int y = 0; y < 64; y += 7)
            for (int x = 0; x < 64; x += 5) {
                const double s = ((x + y) & 1) ? -1.0 : 1.0;
                const cplx c = v[size_t(y * 64 + x)];
                expect_normal(texels + 4 * (y * 64 + x), -s * c.real(), -s * c.imag());
            }
        // Level 1 (32 x 32) samples texel (1 + 2i - 1 + ..., ...): x = 2i, y = 2j, slopes halved.
        const u8* level1 = texels + 4 * 4096;
        for (int j = 0; j < 32; j += 5)
            for (int i = 0; i < 32; i += 3) {
                // Both coordinates are even, so s is always 1 on this level.
                const int x = 2 * i, y = 2 * j;
                const double s = ((x + y) & 1) ? -1.0 : 1.0;
                const cplx c = v[size_t(y * 64 + x)];
                expect_normal(level1 + 4 * (j * 32 + i), -s * c.real() * 0.5, -s * c.imag() * 0.5);
            }
        // Level 5 (2 x 2): step 32, first sample at 15.
        const u8* level5 = texels + 4 * (4096 + 1024 + 256 + 64 + 16);
        // The first sample lies at step / 2 - 1, which is 0 for level 1 and 15 here. Texel 1 of
        // the top row is therefore x = 15 + 32 = 47, y = 15, and its slopes are divided by the
        // step.
        const cplx c = v[size_t(15 * 64 + 47)];
        expect_normal(level5 + 4 * 1, -c.real() / 32.0, -c.imag() / 32.0);   // (47 + 15) even
    }
}

TEST_F(water_noise_test_t, a_fixed_seed_gives_the_same_waves_and_time_moves_them)
{
    water_noise_t a(64, 64, "/procedural/a.tobj");
    // Only the name differs from a, so equal texels also show that the name does not affect the
    // waves.
    water_noise_t b(64, 64, "/procedural/b.tobj");
    a.update(3.0f);
    b.update(3.0f);
    const size_t bytes = 4 * a.pixel_count();
    EXPECT_EQ(std::memcmp(a.texels(), b.texels(), bytes), 0);
    // A copy is needed because the next update() rewrites the texels in place.
    std::vector<u8> before(a.texels(), a.texels() + bytes);
    a.update(3.5f);
    EXPECT_NE(std::memcmp(a.texels(), before.data(), bytes), 0);
}

TEST_F(water_noise_test_t, the_spectrum_follows_the_wind_and_is_empty_at_k_0)
{
    water_noise_t w(64, 64, "/procedural/water_noise.tobj");
    // Entry (32, 32) is k = 0, where the spectrum formula would divide by zero, so its amplitude
    // has to be set to 0.
    const water_spectrum_t& centre = w.spectrum[32 * 64 + 32];
    EXPECT_EQ(centre.kx, 0.0f);
    EXPECT_EQ(centre.h0_re, 0.0f);
    EXPECT_EQ(centre.h0_im, 0.0f);
    // Entry (x 40, y 36): k = (8, 4) x 2 pi / 50; the spectrum by hand in double precision.
    const water_spectrum_t& e = w.spectrum[36 * 64 + 40];
    const double kx = 8 * 6.283185307179586 / 50, ky = 4 * 6.283185307179586 / 50;
    const double k2 = kx * kx + ky * ky, v2 = 20.0 * 20 + 40.0 * 40, l = v2 / 9.81, d = 20 * kx + 40 * ky;
    // This is the Phillips spectrum with an extra damping by exp(-|k|). Here d * d / (v2 * k2) is
    // the squared cosine between wave and wind, 0.8 * 0.8 = 0.64, and h0 comes to about 2.55e-4
    // times xi.
    const double p = 1e-6 * std::exp(-1 / (l * l * k2)) / (k2 * k2) * d * d / (v2 * k2) * std::exp(-std::sqrt(k2));
    EXPECT_NEAR(e.h0_re, e.xi_re * std::sqrt(p) * std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(e.h0_im, e.xi_im * std::sqrt(p) * std::sqrt(0.5), 1e-9);
    // Waves against the wind (d = 0 across it) carry nothing: k = (2, -1) is at right angles.
    const water_spectrum_t& across = w.spectrum[31 * 64 + 34];
    // With the wind (20, 40) the product is 2 * 20 - 1 * 40 = 0, so the amplitude is exactly 0.
    EXPECT_EQ(across.h0_re, 0.0f);
}

TEST_F(water_noise_test_t, a_still_wind_is_refused_and_unknown_ids_reported)
{
    water_noise_t w(64, 64, "/procedural/water_noise.tobj");
    // Only x and z give the wind its direction, so a purely vertical vector counts as still.
    const vec3 still{0.0f, 5.0f, 0.0f};
    w.set_vec_param(water_noise_wind_id, &still);
    EXPECT_EQ(log_count(msg_error, "[water_noise_t] a wind of (0, 0) is refused: the wave spectrum needs a direction"), 1);
    // A refused wind leaves the earlier one, here the default (20, 40), in place.
    EXPECT_EQ(w.wind_x, 20.0f);
    EXPECT_EQ(w.wind_z, 40.0f);
    w.update(1.0f);
    for (u32 i = 0; i < w.pixel_count(); ++i) ASSERT_EQ(w.texels()[4 * i + 3], 255);   // no NaN path crashed
    const vec3 breeze{3.0f, 0.0f, -4.0f};
    w.set_vec_param(water_noise_wind_id, &breeze);
    EXPECT_EQ(w.dirty, 1);
    EXPECT_EQ(w.wind_z, -4.0f);
    w.set_param(7, 1.0f);
    EXPECT_EQ(log_count(msg_error, "Unknown dynamic texture parameter 7 (0x7)"), 1);
    w.set_vec_param(17, &breeze);
    EXPECT_EQ(log_count(msg_error, "Unknown dynamic texture parameter 17 (0x11)"), 1);
    w.set_param(water_noise_amplitude_id, 2e-6f);
    EXPECT_EQ(w.amplitude, 2e-6f);
}

TEST_F(water_noise_test_t, the_back_end_gets_the_descriptor_and_the_image)
{
    // The hook is a plain function pointer, so its lambda can capture nothing and reaches these
    // variables only because they are static.
    static u32 seen[25];
    static c_item_t* seen_image = nullptr;
    static std::string seen_name;
    static shader_gfx_hooks_t hooks{};
    hooks.texobj_create = [](const char* name, const u32* descriptor, c_item_t* image) -> c_item_t* {
        seen_name = name;
        std::memcpy(seen, descriptor, sizeof seen);
        seen_image = image;
        return nullptr;
    };
    // The hooks must be set before the texture is made, because its constructor is what calls
    // texobj_create.
    shader_gfx_set(&hooks);
    water_noise_t w(64, 64, "/procedural/water_noise.tobj");
    EXPECT_EQ(seen_name, "/procedural/water_noise.tobj");
    EXPECT_EQ(seen_image, w.image);
    // Words 6 and 7 are the width and height; comparing all 25 words also pins those that must
    // stay 0.
    const u32 want[25] = {0, 0, 0, 0, 0, 0, 64, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 1, 1, 0};
    EXPECT_EQ(std::memcmp(seen, want, sizeof want), 0);
}

TEST_F(water_noise_test_t, sizes_that_are_not_powers_of_two_are_refused)
{
    water_noise_t w(48, 64, "/procedural/bad.tobj");
    EXPECT_EQ(log_count(msg_error, "[water_noise_t] size 48 x 64 refused (powers of two from 2 to 64)"), 1);
    // The constructor still returns an object after refusing the size, one with neither spectrum
    // nor texels, and update() has to cope with that.
    EXPECT_EQ(w.spectrum, nullptr);
    w.update(1.0f);   // does nothing
    EXPECT_EQ(w.texels(), nullptr);
}

}  // namespace
