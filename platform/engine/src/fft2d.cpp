// 2D FFT on FFTW (single precision). Plans are made once per size and direction, for unaligned
// in-place data, and kept, so the per-frame transform of the water allocates nothing.
#include "tolv/fft2d.h"

#include <fftw3.h>

#include "engine_mem.h"

namespace {

struct plan_slot_t {
    i32 height_log2;   // size the plan transforms
    i32 width_log2;
    i32 direction;     // FFTW_FORWARD or FFTW_BACKWARD
    fftwf_plan plan;   // owned; null marks a free slot
};

constexpr i32 max_plans = 16;   // sizes and directions kept; more are planned for each call
plan_slot_t plans[max_plans];

fftwf_plan make_plan(i32 rows, i32 columns, int sign)
{
    // Planning with FFTW_ESTIMATE leaves the array untouched, so any buffer serves here.
    const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    fftwf_complex* scratch = fftwf_alloc_complex(count);
    if (!scratch) return nullptr;
    fftwf_plan p = fftwf_plan_dft_2d(rows, columns, scratch, scratch, sign, FFTW_ESTIMATE | FFTW_UNALIGNED);
    fftwf_free(scratch);
    return p;
}

}  // namespace

bool fft2d(f32* buffer, i32 height_log2, i32 width_log2, i32 direction)
{
    if (!buffer || height_log2 < 0 || width_log2 < 0 || height_log2 > fft2d_max_log2 || width_log2 > fft2d_max_log2) {
        engine_error("[fft2d] cannot transform 2^%d x 2^%d values", height_log2, width_log2);
        return false;
    }
    const int sign = direction == fft2d_inverse ? FFTW_BACKWARD : FFTW_FORWARD;
    auto* data = reinterpret_cast<fftwf_complex*>(buffer);
    plan_slot_t* free_slot = nullptr;
    for (plan_slot_t& s : plans) {
        if (!s.plan) {
            if (!free_slot) free_slot = &s;
            continue;
        }
        if (s.height_log2 == height_log2 && s.width_log2 == width_log2 && s.direction == sign) {
            fftwf_execute_dft(s.plan, data, data);
            return true;
        }
    }
    fftwf_plan p = make_plan(1 << height_log2, 1 << width_log2, sign);
    if (!p) {
        engine_error("[fft2d] cannot plan 2^%d x 2^%d values", height_log2, width_log2);
        return false;
    }
    fftwf_execute_dft(p, data, data);
    if (free_slot) *free_slot = plan_slot_t{height_log2, width_log2, sign, p};
    else fftwf_destroy_plan(p);
    return true;
}
