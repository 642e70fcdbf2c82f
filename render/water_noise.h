// The water-noise texture: surface normals of an animated ocean-wave height field, made by
// animating a wave spectrum in the frequency domain and bringing it back with an inverse FFT.
// 64 x 64 texels with a full mip chain, rewritten for every frame's time, but only when the texture
// is drawn or its texels are read: a frame that draws no water pays nothing for it.
#pragma once

#include "render/dyn_texture.h"
#include "tolv/c_item.h"
#include "tolv/randomizer.h"

// One entry of the wave spectrum, one per texel.
struct water_spectrum_t {
    f32 h0_re, h0_im;     // initial amplitude at this wave vector
    f32 kx, ky;           // wave vector, radians per world unit
    f32 xi_re, xi_im;     // random complex amplitude, drawn once at construction
    f32 k_len;            // |k|
};

constexpr u32 water_noise_max_side = 64;          // texels; the transform buffer lives on the stack
constexpr u32 water_noise_header_size = 48;       // bytes before the texels in the pixel image
constexpr u32 water_noise_seed = 1;               // the waves are the same on every run
constexpr u32 water_noise_amplitude_id = 1;       // set_param ids
constexpr u32 water_noise_patch_size_id = 2;
constexpr u32 water_noise_wind_id = 0;            // set_vec_param id: x and z of the vector

class water_noise_t : public dyn_texture_t {
public:
    u32 width = 0, height = 0;                // texel grid, powers of two up to 64
    u32 width_log2 = 0, height_log2 = 0;
    u32 levels = 0;                           // mip levels: max(width_log2, height_log2) + 1
    c_item_t* texture = nullptr;              // the texture object; counted, null without a back end
    c_item_t* image = nullptr;                // the pixel image item; counted
    f32 wind_x = 20.0f, wind_z = 40.0f;       // wind on the horizontal plane [not both 0]
    f32 amplitude = 1e-6f;                    // spectrum amplitude A
    f32 patch_size = 50.0f;                   // side of the simulated patch, world units [> 0]
    u8 dirty = 1;                             // the spectrum must be rebuilt before the next update
    u8 stale = 0;                             // the texels are behind pending_time
    f32 pending_time = 0.0f;                  // the time of the last update, seconds
    water_spectrum_t* spectrum = nullptr;     // width x height entries; owned (mem_sys_alloc)
    randomizer_t random{water_noise_seed};    // the 15-bit generator the amplitudes come from

    // Builds the spectrum, the pixel image and the texture object named name. Sizes that are not
    // powers of two from 2 to 64 are refused with a message: the texture then stays empty and
    // update does nothing.
    water_noise_t(u32 width, u32 height, const char* name);
    ~water_noise_t() override;
    water_noise_t(const water_noise_t&) = delete;
    water_noise_t& operator=(const water_noise_t&) = delete;

    // Number of texels of all levels.
    u32 pixel_count() const;
    // The texels of the first level (then the smaller ones), 4 bytes each, for the time of the
    // last update (written now if they are behind it); null when empty.
    const u8* texels();

    // Takes the time, rebuilding the spectrum if a parameter changed; the texels follow when the
    // texture is drawn or they are read.
    void update(f32 time) override;
    void drawing(const c_item_t* texture_object) override;
    // id 1 amplitude, id 2 patch size; every call marks the spectrum dirty.
    void set_param(u32 id, f32 value) override;
    // id 0 wind (x and z); a wind of (0, 0) is refused and the old one kept.
    void set_vec_param(u32 id, const vec3* value) override;

private:
    f32 gaussian();
    void build_spectrum();
    void write_texels(f32 time);   // the transform for the time and its normals into the image
    f32 wave_spectrum(f32 kx, f32 ky) const;
};
