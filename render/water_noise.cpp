// The water-noise texture: statistical wave spectrum, inverse FFT, normals into a mip chain.
#include "render/water_noise.h"

#include <cmath>
#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "render/shader_gfx.h"
#include "tolv/fft2d.h"

namespace {

constexpr f32 two_pi = 6.2831855f;
constexpr f32 gravity = 9.81f;                 // m/s²
constexpr f32 inv_gravity = 0.101936795f;      // 1 / gravity
constexpr f32 angle_per_step = 0.00019175345f; // 2 pi / 32768: one step of the 15-bit generator
constexpr f32 unit_per_step = 6.103702e-5f;    // 2 / 32767: the generator's range onto [0, 2]
constexpr u32 image_flags = 0x12;              // the pixel image item's type bits
constexpr u32 reupload_flag = 8;               // the renderer uploads the item again

// For a power of two this is its base-2 logarithm, so 64 gives 6. The test of v itself ends the
// loop for 0, which gives 0.
u32 lowest_bit(u32 v)
{
    u32 n = 0;
    while (v && !(v & 1u)) {
        v >>= 1;
        ++n;
    }
    return n;
}

// A power of two has a single bit set, so v & (v - 1) clears it: 64 & 63 is 0 and passes, 48 & 47
// is 32 and fails. The upper bound protects the fixed-size buffer in write_texels.
bool side_ok(u32 side)
{
    return side >= 2 && side <= water_noise_max_side && (side & (side - 1)) == 0;
}

// Maps -1..1 onto 0..255 and truncates: 0 becomes 127.5 and is stored as 127, 1 becomes 255. These
// are the bytes the flat last level is filled with.
u8 normal_byte(f32 c)
{
    f32 v = c * 0.5f + 0.5f;
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<u8>(v * 255.0f);
}

// Normalizes (a, 1, b) with the upward axis in the second byte. The root is at least 1, so the
// division holds for flat water too.
void put_normal(u8* texel, f32 a, f32 b)
{
    const f32 inv = 1.0f / std::sqrt(a * a + b * b + 1.0f);
    texel[0] = normal_byte(a * inv);
    texel[1] = normal_byte(inv);
    texel[2] = normal_byte(b * inv);
    texel[3] = 255;
}

}  // namespace

water_noise_t::water_noise_t(u32 w, u32 h, const char* name)
{
    // Refusal comes before any member is set, so the null spectrum and image keep update from
    // doing work.
    if (!side_ok(w) || !side_ok(h)) {
        host->error("[water_noise_t] size %u x %u refused (powers of two from 2 to %u)", w, h, water_noise_max_side);
        return;
    }
    width = w;
    height = h;
    width_log2 = lowest_bit(w);
    height_log2 = lowest_bit(h);
    levels = (width_log2 > height_log2 ? width_log2 : height_log2) + 1;
    spectrum = static_cast<water_spectrum_t*>(host->mem_sys_alloc(sizeof(water_spectrum_t) * w * h));
    if (!spectrum) {
        host->error("[water_noise_t] no memory for the %u x %u spectrum", w, h);
        return;
    }
    for (u32 i = 0; i < w * h; ++i) {
        spectrum[i] = water_spectrum_t{};
        // The angle is drawn before the Gaussian length, and the Gaussian takes a varying number
        // of draws, so changing this order changes all the waves of the fixed seed.
        const f32 theta = static_cast<f32>(random.rand15()) * angle_per_step;
        const f32 g = gaussian();
        spectrum[i].xi_re = g * std::cos(theta);
        spectrum[i].xi_im = g * std::sin(theta);
    }
    build_spectrum();

    // The pixel image: a 48-byte header, then 4-byte texels of every level, largest first.
    image = host->mm_sys_get_new_anitem(nullptr, nullptr);
    u8* data = image ? static_cast<u8*>(host->ci_alloc_mem_fix(image, water_noise_header_size + 4 * pixel_count())) : nullptr;
    if (!data) {
        host->error("[water_noise_t] no pixel image for %s", name ? name : "?");
        // Dropping the item and clearing the pointer leaves one empty state for update, texels and
        // the destructor to test; the spectrum stays owned until destruction.
        if (image) (void)host->ci_dec_refs(image);
        image = nullptr;
        return;
    }
    image->flags |= image_flags;
    const u16 w16 = static_cast<u16>(w), h16 = static_cast<u16>(h), levels16 = static_cast<u16>(levels);
    const u32 format = 2;
    u8* first_texel = data + water_noise_header_size;
    std::memcpy(data + 0, &w16, 2);
    std::memcpy(data + 2, &h16, 2);
    std::memcpy(data + 12, &levels16, 2);
    std::memcpy(data + 16, &format, 4);
    std::memcpy(data + 32, &first_texel, sizeof first_texel);
    cache_item_unlock(image);   // the lock ci_alloc_mem_fix left

    u32 descriptor[25] = {};
    descriptor[6] = w;
    descriptor[7] = h;
    descriptor[20] = descriptor[21] = 2;
    descriptor[22] = descriptor[23] = 1;
    if (shader_gfx->texobj_create) texture = shader_gfx->texobj_create(name, descriptor, image);
}

water_noise_t::~water_noise_t()
{
    item_ref_reset(&texture);
    item_ref_reset(&image);
    if (spectrum) host->mem_sys_free(spectrum);
    spectrum = nullptr;
}

// A side that has shrunk to nothing counts as 1. A 64 x 16 texture has 7 levels: 1024 + 256 + 64 +
// 16 + 4 + 2 + 1 = 1367 texels. The image is allocated from this sum, so write_texels must walk
// the same level sizes.
u32 water_noise_t::pixel_count() const
{
    u32 n = 0;
    for (u32 l = 0; l < levels; ++l) {
        const u32 lw = width >> l, lh = height >> l;
        n += (lw ? lw : 1) * (lh ? lh : 1);
    }
    return n;
}

const u8* water_noise_t::texels()
{
    if (stale) write_texels(pending_time);
    return image && image->data ? static_cast<const u8*>(image->data) + water_noise_header_size : nullptr;
}

// A standard normal value by the polar method over the 15-bit generator: u and v cover [-1, 1]
// in steps of 2/32767, so a pair inside the unit circle comes up within a few draws.
f32 water_noise_t::gaussian()
{
    f32 u, v, s;
    do {
        u = static_cast<f32>(random.rand15()) * unit_per_step - 1.0f;
        v = static_cast<f32>(random.rand15()) * unit_per_step - 1.0f;
        // A pair at the centre is rejected as well, since the logarithm and the division below
        // need s above 0. With s below 1 the logarithm is negative and the root is real.
        s = u * u + v * v;
    } while (s >= 1.0f || s == 0.0f);
    return u * std::sqrt(-2.0f * std::log(s) / s);
}

// The Phillips spectrum with an extra exp(-|k|) that damps short waves. The default wind (20, 40)
// gives v2 = 2000 and l of about 204. d * d / (v2 * k2) is the squared cosine between wind and
// wave, so waves across the wind vanish. The zero vector is answered early, and v2 must not be 0,
// which set_vec_param ensures.
f32 water_noise_t::wave_spectrum(f32 kx, f32 ky) const
{
    const f32 k2 = kx * kx + ky * ky;
    if (k2 == 0.0f) return 0.0f;
    const f32 v2 = wind_x * wind_x + wind_z * wind_z;
    const f32 l = v2 * inv_gravity;
    const f32 d = wind_x * kx + wind_z * ky;
    return amplitude * std::exp(-1.0f / (l * l * k2)) / (k2 * k2) * (d * d) / (v2 * k2) * std::exp(-std::sqrt(k2));
}

// Index width / 2 holds the zero wave vector; with side 64 and patch 50, x = 0 gives kx of about
// -4.02. The stored random amplitudes are reused, so a parameter change reshapes the same waves
// without new draws.
void water_noise_t::build_spectrum()
{
    for (u32 y = 0; y < height; ++y) {
        for (u32 x = 0; x < width; ++x) {
            water_spectrum_t& e = spectrum[y * width + x];
            e.kx = (static_cast<f32>(x) - static_cast<f32>(width / 2)) * two_pi / patch_size;
            e.ky = (static_cast<f32>(y) - static_cast<f32>(height / 2)) * two_pi / patch_size;
            e.k_len = std::sqrt(e.kx * e.kx + e.ky * e.ky);
            const f32 root = std::sqrt(wave_spectrum(e.kx, e.ky)) * 0.70710677f;
            e.h0_re = e.xi_re * root;
            e.h0_im = e.xi_im * root;
        }
    }
    dirty = 0;
}

void water_noise_t::update(f32 time)
{
    if (!spectrum || !image) return;
    if (dirty) build_spectrum();
    // Only the time is kept here, so several updates before a draw cost one transform.
    pending_time = time;
    stale = 1;
}

void water_noise_t::drawing(const c_item_t* texture_object)
{
    if (stale && texture_object == texture) write_texels(pending_time);
}

void water_noise_t::write_texels(f32 time)
{
    stale = 0;
    // Holds one complex value per texel, 32 KiB at the largest size; raising water_noise_max_side
    // grows this stack frame with its square.
    f32 buffer[2 * water_noise_max_side * water_noise_max_side];
    for (u32 y = 0; y < height; ++y) {
        for (u32 x = 0; x < width; ++x) {
            const water_spectrum_t& e = spectrum[y * width + x];
            // The deep-water relation between wave length and speed: each entry's phase turns by
            // omega * time, so any time is computed directly from h0 with no state carried between
            // frames.
            const f32 omega = std::sqrt(gravity * e.k_len);
            const f32 c = std::cos(omega * time), s = std::sin(omega * time);
            const f32 h_re = e.h0_re * c - e.h0_im * s;
            const f32 h_im = e.h0_re * s + e.h0_im * c;
            // Alternating the sign of the input moves the result by half a side in both
            // directions.
            const f32 sign = ((x + y) & 1u) ? -1.0f : 1.0f;
            f32* out = buffer + 2 * (y * width + x);
            // Packs both slopes into one complex entry, i * kx * h plus i times i * ky * h, so a
            // single inverse transform serves both axes: the real part feeds the first normal
            // component, the imaginary part the third.
            out[0] = -sign * (e.kx * h_im + e.ky * h_re);
            out[1] = sign * (e.kx * h_re - e.ky * h_im);
        }
    }
    if (!fft2d(buffer, static_cast<i32>(height_log2), static_cast<i32>(width_log2), fft2d_inverse)) return;

    // A texture object that does not load still gets its pixels: they live in the image item.
    const bool texture_locked = texture && cache_item_lock(texture);
    u8* base = static_cast<u8*>(cache_item_lock(image));
    if (!base) {
        if (texture_locked) cache_item_unlock(texture);
        return;
    }
    image->flags |= reupload_flag;
    if (texture) texture->flags |= reupload_flag;
    u8* texel = base + water_noise_header_size;
    // Levels 0 .. levels - 2 sample the full-size transform; each halves the sides and scales
    // the slopes by the same factor, so a smaller level shows the same waves seen from farther.
    u32 lw = width, lh = height, step_x = 1, step_y = 1;
    f32 fw = 1.0f, fh = 1.0f;
    for (u32 level = 0; level + 1 < levels; ++level) {
        if (level > 0) {
            // In a texture that is not square the shorter side stops at 1, and its step and slope
            // factor stop with it, while the other side goes on halving.
            if (lw > 1) { lw /= 2; step_x *= 2; fw *= 0.5f; }
            if (lh > 1) { lh /= 2; step_y *= 2; fh *= 0.5f; }
        }
        // Starts near the middle of each block: step 4 samples 1, 5, 9 and so on. Sides of at
        // least 2 make both steps 2 or more from level 1, so the subtraction cannot wrap below 0.
        const u32 x0 = level > 0 ? step_x / 2 - 1 : 0, y0 = level > 0 ? step_y / 2 - 1 : 0;
        for (u32 j = 0; j < lh; ++j) {
            for (u32 i = 0; i < lw; ++i) {
                const u32 x = x0 + i * step_x, y = y0 + j * step_y;
                // Undoes the offset of the spectrum, whose zero vector sits at the middle index
                // instead of at 0; without it neighbouring texels would flip their slopes.
                const f32 sign = ((x + y) & 1u) ? -1.0f : 1.0f;
                const f32* v = buffer + 2 * (y * width + x);
                put_normal(texel, -sign * v[0] * fw, -sign * v[1] * fh);
                texel += 4;
            }
        }
    }
    // The 1 x 1 level is always flat.
    texel[0] = 0x7F;
    texel[1] = 0xFF;
    texel[2] = 0x7F;
    texel[3] = 0xFF;
    cache_item_unlock(image);
    if (texture_locked) cache_item_unlock(texture);
}

void water_noise_t::set_param(u32 id, f32 value)
{
    dirty = 1;
    if (id == water_noise_amplitude_id) {
        amplitude = value;
    } else if (id == water_noise_patch_size_id) {
        // Written as a negated comparison so that NaN is refused too; build_spectrum divides by
        // this value.
        if (!(value > 0.0f)) {
            host->error("[water_noise_t] patch size %g refused (must be above 0)", static_cast<double>(value));
            return;
        }
        patch_size = value;
    } else {
        host->error("Unknown dynamic texture parameter %u (0x%x)", id, id);
    }
}

void water_noise_t::set_vec_param(u32 id, const vec3* value)
{
    dirty = 1;
    if (id != water_noise_wind_id) {
        host->error("Unknown dynamic texture parameter %u (0x%x)", id, id);
        return;
    }
    if (!value) return;
    // The vector's y is ignored, so (0, 5, 0) counts as no wind.
    if (value->x == 0.0f && value->z == 0.0f) {
        host->error("[water_noise_t] a wind of (0, 0) is refused: the wave spectrum needs a direction");
        return;
    }
    wind_x = value->x;
    wind_z = value->z;
}
