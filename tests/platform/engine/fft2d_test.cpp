// 2D FFT against a direct DFT, in both directions, with the unscaled convention.
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "testkit/testkit.h"
#include "tolv/fft2d.h"

namespace {

class fft2d_test_t : public host_fixture_t {};

using cplx = std::complex<double>;

// The defining double sum, in double precision.
std::vector<cplx> direct_dft(const std::vector<cplx>& in, int rows, int columns, int sign)
{
    std::vector<cplx> out(in.size());
    const double two_pi = 6.283185307179586;
    for (int ky = 0; ky < rows; ++ky)
        for (int kx = 0; kx < columns; ++kx) {
            cplx sum = 0;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < columns; ++x) {
                    // The sign picks the direction: -1 is the forward transform, +1 the inverse.
                    // Neither divides by the number of values. Values lie row by row, so y, x is
                    // found at y * columns + x.
                    const double angle = sign * two_pi * (double(ky) * y / rows + double(kx) * x / columns);
                    sum += in[size_t(y * columns + x)] * cplx(std::cos(angle), std::sin(angle));
                }
            out[size_t(ky * columns + kx)] = sum;
        }
    return out;
}

// Sizes are given as powers of two: {1, 3} means 2 rows of 8 columns. The wide and tall cases are
// there because swapped axes could go unnoticed in a square.
struct size_case_t { const char* name; int height_log2, width_log2; };
const size_case_t sizes[] = {
    {"one_value", 0, 0}, {"one_row", 0, 3}, {"one_column", 3, 0}, {"wide", 1, 3}, {"tall", 3, 1}, {"square_16", 4, 4},
};

TEST_F(fft2d_test_t, matches_the_direct_sum_in_both_directions)
{
    // A fixed seed, so a failing value can be reproduced.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (const size_case_t& c : sizes) {
        for (const int direction : {fft2d_forward, fft2d_inverse}) {
            SCOPED_TRACE(std::string(c.name) + (direction == fft2d_inverse ? " inverse" : " forward"));
            const int rows = 1 << c.height_log2, columns = 1 << c.width_log2;
            std::vector<float> buffer(size_t(2 * rows * columns));
            std::vector<cplx> in(size_t(rows * columns));
            for (size_t i = 0; i < in.size(); ++i) {
                buffer[2 * i] = value(rng);
                buffer[2 * i + 1] = value(rng);
                // The input is copied before the call because fft2d overwrites its buffer. Real
                // parts stand at 2 * i and imaginary parts at 2 * i + 1.
                in[i] = cplx(buffer[2 * i], buffer[2 * i + 1]);
            }
            ASSERT_TRUE(fft2d(buffer.data(), c.height_log2, c.width_log2, direction));
            const std::vector<cplx> want = direct_dft(in, rows, columns, direction == fft2d_inverse ? 1 : -1);
            for (size_t i = 0; i < want.size(); ++i) {
                EXPECT_NEAR(buffer[2 * i], want[i].real(), 1e-4) << i;
                EXPECT_NEAR(buffer[2 * i + 1], want[i].imag(), 1e-4) << i;
            }
        }
    }
}

TEST_F(fft2d_test_t, inverse_after_forward_scales_by_the_value_count)
{
    // A buffer that is not 16-byte aligned: plans must not assume the alignment of their first buffer.
    std::vector<float> storage(2 * 64 * 8 + 1);
    // Moves the start by one float, 4 bytes; the extra element in storage makes room for it.
    float* buffer = storage.data() + 1;
    for (int i = 0; i < 2 * 64 * 8; ++i) buffer[i] = float(i % 7) - 3.0f;
    ASSERT_TRUE(fft2d(buffer, 6, 3, fft2d_forward));
    ASSERT_TRUE(fft2d(buffer, 6, 3, fft2d_inverse));
    // With 64 rows of 8 columns and no scaling in either direction, each value comes back 512
    // times as large: the first, -3, as -1536.
    for (int i = 0; i < 2 * 64 * 8; ++i) EXPECT_NEAR(buffer[i], (float(i % 7) - 3.0f) * 512.0f, 1e-2) << i;
}

TEST_F(fft2d_test_t, sizes_out_of_range_are_refused)
{
    float one[2] = {1.0f, 0.0f};
    EXPECT_FALSE(fft2d(one, -1, 0, fft2d_forward));
    EXPECT_FALSE(fft2d(one, 0, fft2d_max_log2 + 1, fft2d_forward));
    EXPECT_FALSE(fft2d(nullptr, 0, 0, fft2d_forward));
    // The message names both exponents as they were passed, here -1 and 0 from the first call.
    EXPECT_EQ(log_count(msg_error, "[fft2d] cannot transform 2^-1 x 2^0 values"), 1);
    // A refused call leaves the buffer as it was.
    EXPECT_EQ(one[0], 1.0f);
}

}  // namespace
