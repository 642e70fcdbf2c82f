#include "module/entry/screenshot.h"

#include <cerrno>
#include <cstdio>

#include "module/base/host_table.h"
#include "tolv/png_compress.h"
#include "tolv/vfs.h"

namespace {

constexpr i32 create_new = vfs_wronly | vfs_creat | vfs_trunc | vfs_excl;   // 0x701: never overwrite
constexpr i32 file_mode = 0666;

// Opens the first free numbered file; its name goes to name. -1 when every number is taken or a
// file cannot be made for another reason than an existing one (both reported).
i32 open_next(char* name, u32 size)
{
    for (i32 n = 0; n < screenshot_max_files; ++n) {
        std::snprintf(name, size, "/screenshots/tarnwold_%05d.png", n);
        const i32 file = host->_vfs_open(name, create_new, file_mode);
        if (file >= 0) return file;
        if (last_error_number() != EEXIST) {
            host->error("[screenshot] cannot create %s (%s)", name, last_error_text());
            return -1;
        }
    }
    host->error("screenshot directory full!");
    return -1;
}

void capture_done(const screen_capture_t* capture)
{
    (void)take_screenshot(capture);   // refusals are reported where they happen
}

}  // namespace

bool take_screenshot(const screen_capture_t* capture)
{
    if (!capture || !capture->pixels) {
        host->error("[screenshot] no captured picture");
        return false;
    }
    char name[64];
    const i32 file = open_next(name, sizeof name);
    if (file < 0) return false;
    // png_compress names the file and the reason of its own refusal.
    const bool written = png_compress(file, capture->width, capture->height, capture->pixels, png_rgb, 8, name);
    const bool closed = host->vfs_close(file) == 0;
    if (written && !closed) host->error("[screenshot] cannot write %s (%s)", name, last_error_text());
    if (!written || !closed) {
        // A broken picture would take the number of the next good one.
        (void)host->vfs_unlink(name);
        return false;
    }
    host->message("screen shot: %s", name);
    // Released: the host deletes the click once it has played.
    const intptr_t click = host->_snd_new("/sounds/ui/cameraclick.ogg", snd_released, snd_no_owner);
    if (click) host->snd_play(click);
    return true;
}

void screenshot_command()
{
    host->gfx_screen_capture(&capture_done);
}
