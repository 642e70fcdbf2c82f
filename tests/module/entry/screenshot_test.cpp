#include "module/entry/screenshot.h"

#include <png.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tests/support/module_host.h"

namespace {

class screenshot_t_test : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
};

// 3 x 2 pixels, top row first: red green blue / white black grey.
const unsigned char picture[] = {
    255, 0, 0,    0, 255, 0,   0, 0, 255,
    255, 255, 255, 0, 0, 0,    128, 128, 128,
};

TEST_F(screenshot_t_test, takes_the_first_free_number)
{
    write_file("/screenshots/tarnwold_00000.png", "x");
    write_file("/screenshots/tarnwold_00001.png", "x");
    const screen_capture_t capture = {3, 2, picture};
    EXPECT_TRUE(take_screenshot(&capture));
    EXPECT_EQ(log_count(msg_message, "screen shot: /screenshots/tarnwold_00002.png"), 1);
    EXPECT_EQ(read_file("/screenshots/tarnwold_00000.png"), "x");   // never overwritten
    EXPECT_TRUE(file_exists("/screenshots/tarnwold_00002.png"));
    EXPECT_TRUE(take_screenshot(&capture));
    EXPECT_TRUE(file_exists("/screenshots/tarnwold_00003.png"));
}

TEST_F(screenshot_t_test, writes_a_png_that_libpng_reads_back)
{
    write_file("/screenshots/keep", "");
    const screen_capture_t capture = {3, 2, picture};
    ASSERT_TRUE(take_screenshot(&capture));
    const std::string bytes = read_file("/screenshots/tarnwold_00000.png");
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(pixels, std::vector<unsigned char>(picture, picture + sizeof picture));
}

TEST_F(screenshot_t_test, a_failed_compression_leaves_no_file)
{
    write_file("/screenshots/keep", "");
    host_messages_reset();
    struct row_t { const char* name; screen_capture_t capture; };
    const row_t rows[] = {
        {"no_width", {0, 2, picture}},
        {"too_tall", {3, 16385, picture}},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(take_screenshot(&r.capture));
        EXPECT_FALSE(file_exists("/screenshots/tarnwold_00000.png"));
    }
    EXPECT_EQ(log_count(msg_error, "[png] cannot write /screenshots/tarnwold_00000.png (a 0x2 picture; a side may "
                                   "have 1 to 16384 pixels)"),
              1);
    EXPECT_EQ(log_count(msg_error, "[png] cannot write /screenshots/tarnwold_00000.png (a 3x16385 picture; a side "
                                   "may have 1 to 16384 pixels)"),
              1);
    EXPECT_EQ(log_lines().size(), 2u) << "one message a refusal";
}

// A disk that takes no more than a few bytes of the picture (the process's file size limit
// stands for a full disk): the one message names the picture's file and the system's reason,
// and the broken file goes.
TEST_F(screenshot_t_test, a_write_the_disk_refuses_is_named_with_its_file_and_reason)
{
    write_file("/screenshots/keep", "");
    const screen_capture_t capture = {3, 2, picture};
    host_messages_reset();
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    void (*signal_was)(int) = std::signal(SIGXFSZ, SIG_IGN);   // a write past the limit fails instead
    rlimit small = was;
    small.rlim_cur = 40;   // bytes: the signature and a part of the header
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool taken = take_screenshot(&capture);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &was), 0);
    std::signal(SIGXFSZ, signal_was);
    EXPECT_FALSE(taken);
    EXPECT_EQ(log_count(msg_error, "[png] cannot write /screenshots/tarnwold_00000.png (File too large)"), 1);
    EXPECT_EQ(log_lines().size(), 1u) << "one message";
    EXPECT_FALSE(file_exists("/screenshots/tarnwold_00000.png"));
}

TEST_F(screenshot_t_test, stops_at_the_first_error_other_than_an_existing_file)
{
    // No "/screenshots" folder: every name would fail the same way.
    const screen_capture_t capture = {3, 2, picture};
    EXPECT_FALSE(take_screenshot(&capture));
    EXPECT_EQ(log_count_containing(msg_error, "[screenshot] cannot create"), 1);
    EXPECT_EQ(log_count_containing(msg_error, "tarnwold_00000.png"), 1);
    EXPECT_EQ(log_count(msg_error, "screenshot directory full!"), 0);
}

TEST_F(screenshot_t_test, no_capture_is_refused)
{
    EXPECT_FALSE(take_screenshot(nullptr));
    const screen_capture_t empty = {3, 2, nullptr};
    EXPECT_FALSE(take_screenshot(&empty));
    EXPECT_EQ(log_count(msg_error, "[screenshot] no captured picture"), 2);
}

// The camera click is made as a released sound: nothing keeps its handle, so the host deletes
// it once it has played (a tenth of a second here).
TEST_F(screenshot_t_test, the_click_plays_and_the_host_releases_it)
{
    write_file("/screenshots/keep", "");
    write_file("/sounds/ui/cameraclick.ogg", ogg_of_silence(4410));
    const screen_capture_t capture = {3, 2, picture};
    ASSERT_TRUE(take_screenshot(&capture));
    ASSERT_EQ(host_sound_count(), 1);
    run_frames(1);
    EXPECT_EQ(host_sound_count(), 1);   // still playing
    run_frames(6);
    EXPECT_EQ(host_sound_count(), 0);
}

}  // namespace
