// PNG output read back with libpng: size, pixel layout, row order and refusals.
#include <png.h>

#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "tolv/png_compress.h"

namespace {

class png_compress_test_t : public host_fixture_t {
protected:
    // Writes through a VFS file as the screenshot command does; false when png_compress refused.
    bool write_png(const char* path, i32 w, i32 h, const std::vector<u8>& pixels, i32 format, i32 bits = 8)
    {
        const i32 file = tw__vfs_open(path, vfs_wronly | vfs_creat | vfs_trunc, 0666);
        EXPECT_GE(file, 0);
        const bool ok = png_compress(file, w, h, pixels.data(), format, bits, path);
        tw_vfs_close(file);
        return ok;
    }

    // Decodes a file with libpng into 8-bit RGBA.
    bool read_rgba(const char* path, png_image* image, std::vector<u8>* rgba)
    {
        const std::string bytes = read_file(path);
        *image = png_image{};
        image->version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(image, bytes.data(), bytes.size())) return false;
        image->format = PNG_FORMAT_RGBA;
        rgba->assign(PNG_IMAGE_SIZE(*image), 0);
        return png_image_finish_read(image, nullptr, rgba->data(), 0, nullptr) != 0;
    }
};

TEST_F(png_compress_test_t, pictures_read_back_pixel_for_pixel)
{
    // 3 x 2 picture: top row red, green, blue; bottom row white, black, grey.
    const std::vector<u8> top_down_rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
    const std::vector<u8> want_rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                       255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 255};
    std::vector<u8> bottom_up_rgba(want_rgba.begin() + 12, want_rgba.end());
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    bottom_up_rgba.insert(bottom_up_rgba.end(), want_rgba.begin(), want_rgba.begin() + 12);
    TW_GCC_BOUNDS_WARNINGS_ON
    bottom_up_rgba[3] = 10;   // alpha of the bottom row's first pixel
    std::vector<u8> want_with_alpha = want_rgba;
    want_with_alpha[12 + 3] = 10;

    struct row_t { const char* name; const std::vector<u8>* pixels; i32 format; const std::vector<u8>* want; };
    const row_t rows[] = {
        {"rgb_top_down", &top_down_rgb, png_rgb, &want_rgba},
        {"rgba_bottom_up", &bottom_up_rgba, png_rgba | png_bottom_up, &want_with_alpha},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(write_png("/shot.png", 3, 2, *r.pixels, r.format));
        EXPECT_EQ(read_file("/shot.png").substr(1, 3), "PNG");
        png_image image;
        std::vector<u8> rgba;
        ASSERT_TRUE(read_rgba("/shot.png", &image, &rgba)) << image.message;
        EXPECT_EQ(image.width, 3u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(rgba, *r.want);
    }
}

// Every refusal is one message naming the file (its path, or the handle when the caller gives
// none) and the reason.
TEST_F(png_compress_test_t, bad_arguments_are_refused_with_a_message)
{
    const std::vector<u8> pixel = {1, 2, 3, 4};
    EXPECT_FALSE(write_png("/a.png", 0, 1, pixel, png_rgb));
    EXPECT_EQ(log_count(msg_error, "[png] cannot write /a.png (a 0x1 picture; a side may have 1 to 16384 pixels)"), 1);
    EXPECT_FALSE(write_png("/a.png", 1, 1, pixel, png_rgb, 16));
    EXPECT_EQ(log_count(msg_error, "[png] cannot write /a.png (unsupported pixel format 1 with 16 bits)"), 1);
    EXPECT_FALSE(write_png("/a.png", 1, 1, pixel, 9));
    EXPECT_FALSE(png_compress(-1, 1, 1, pixel.data(), png_rgb, 8));
    EXPECT_EQ(log_count(msg_error, "[png] no file to write to"), 1);
    // A closed handle: the write fails inside libpng and is reported, not crashed on.
    const i32 file = tw__vfs_open("/b.png", vfs_wronly | vfs_creat | vfs_trunc, 0666);
    tw_vfs_close(file);
    host_messages_reset();
    EXPECT_FALSE(png_compress(file, 1, 1, pixel.data(), png_rgb, 8));
    EXPECT_EQ(log_lines().size(), 1u);
    EXPECT_EQ(log_count(msg_error, "[png] cannot write VFS file " + std::to_string(file) + " (Bad file descriptor)"), 1);
}

}  // namespace
