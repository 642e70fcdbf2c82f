// The game booted on the shipped data with the GL device drawing offscreen (Mesa's llvmpipe on
// EGL's surfaceless platform), for tests that read a level's frames as a player sees them: the
// video mode chosen, a level entered by its console command, and each frame read back as pixels
// (3 bytes a pixel, the top row first). TW_FRAME_DUMP=<folder> keeps each frame read as a PNG
// for a look. A machine without the surfaceless platform skips these tests with the reason.
#pragma once

#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "module/game_world_proc.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/gl_context.h"
#include "tests/module/entry/client_fixture.h"

class gl_level_test_t : public game_client_test_t {
protected:
    // Boots with the GL device offscreen at the mode ("320x240x32x0") and enters the level the
    // command starts (null: the front end, its loading frames and fade run); the world, or null
    // (the test skipped without EGL).
    game_world_proc* open_gl_level(const char* mode, const char* command)
    {
        EXPECT_NE(host_gfx_add_gl_device(), nullptr);
        host_gl_set_output(gl_output_t::offscreen);
        EXPECT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
        exec("set r_device mesa");
        exec(std::string("set r_mode ") + mode);
        exec("set r_fullscreen 0");
        boot();
        run_frames(2);
        if (!host_gl_open() && log_count_containing(msg_error, "[gl] EGL") > 0) {
            skipped_no_egl = true;
            return nullptr;
        }
        EXPECT_TRUE(host_gl_open());
        exec("set g_bullet_time 0");
        if (!command) {
            run_frames(5 + 30);   // the starter's loading frames, the fade in from black
            return world();
        }
        return enter_level(command);
    }

    // The last picture after the next frames; false when none could be read. Kept under name
    // when TW_FRAME_DUMP names a folder.
    bool read_gl_frame(int frames, const std::string& name, std::vector<u8>* pixels, int* width, int* height)
    {
        run_frames(frames);
        const u8* read = nullptr;
        if (!host_gl_read_frame(&read, width, height) || !read) return false;
        pixels->assign(read, read + static_cast<size_t>(*width) * *height * 3);
        if (const char* folder = std::getenv("TW_FRAME_DUMP")) {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            image.width = static_cast<png_uint_32>(*width);
            image.height = static_cast<png_uint_32>(*height);
            image.format = PNG_FORMAT_RGB;
            const std::string path = std::string(folder) + "/" + name + ".png";
            (void)png_image_write_to_file(&image, path.c_str(), 0, pixels->data(), 0, nullptr);
        }
        return true;
    }

    // The picture of the next frame, which must be of the size given; always that many pixels
    // (black where none could be read).
    std::vector<u8> sized_gl_frame(const std::string& name, int width, int height)
    {
        std::vector<u8> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(read_gl_frame(1, name, &pixels, &w, &h));
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        pixels.resize(static_cast<size_t>(width) * height * 3);
        return pixels;
    }

    bool skipped_no_egl = false;   // open_gl_level found no EGL surfaceless platform
};
