// PNG output on libpng, written through the host's VFS.
#include "tolv/png_compress.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

#include "engine_mem.h"
#include "tolv/engine.h"
#include "tolv/file_bytes.h"

namespace {

struct png_target_t {
    i32 file;          // VFS handle written to
    bool failed;       // a write came short
    char reason[128];  // why the picture could not be written: the host's error text of a
                       //   write, or libpng's own; empty while nothing failed
};

void write_bytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* t = static_cast<png_target_t*>(png_get_io_ptr(png));
    const host_api_t* host = tolv_host();
    while (size > 0 && !t->failed) {
        const i32 chunk = size > (1u << 30) ? (1 << 30) : static_cast<i32>(size);
        const i32 wrote = host->vfs_write ? host->vfs_write(t->file, data, chunk) : -1;
        if (wrote <= 0) t->failed = true;
        else {
            data += wrote;
            size -= static_cast<png_size_t>(wrote);
        }
    }
    if (t->failed) png_error(png, file_last_error());
}

void flush_nothing(png_structp) {}

// libpng's errors end the picture; the reason is kept for png_compress's one message.
void report_error(png_structp png, png_const_charp text)
{
    auto* t = static_cast<png_target_t*>(png_get_error_ptr(png));
    if (t && !t->reason[0]) std::snprintf(t->reason, sizeof t->reason, "%s", text ? text : "?");
    png_longjmp(png, 1);
}

void report_warning(png_structp, png_const_charp text)
{
    const host_api_t* host = tolv_host();
    if (host->warning) host->warning("[png] %s", text);
}

// libpng and its zlib take their memory from the host; a block it cannot have ends the picture
// through report_error.
png_voidp alloc_block(png_structp, png_alloc_size_t size)
{
    return engine_alloc(size);
}

void free_block(png_structp, png_voidp block)
{
    engine_free(block);
}

// Everything libpng may jump out of lives here, with no object that needs destroying.
bool write_png(png_target_t* target, i32 width, i32 height, const u8* pixels, i32 channels, bool bottom_up)
{
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, target, &report_error, &report_warning,
                                                nullptr, &alloc_block, &free_block);
    if (!png) {
        std::snprintf(target->reason, sizeof target->reason, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        std::snprintf(target->reason, sizeof target->reason, "out of memory");
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, target, &write_bytes, &flush_nothing);
    const int color = channels == 4 ? PNG_COLOR_TYPE_RGBA : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, color,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
    for (i32 y = 0; y < height; ++y) {
        const i32 row = bottom_up ? height - 1 - y : y;
        png_write_row(png, const_cast<png_bytep>(pixels + stride * static_cast<size_t>(row)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool png_compress(i32 file, i32 width, i32 height, const void* pixels, i32 format, i32 bits, const char* name)
{
    const i32 layout = format & ~png_bottom_up;
    const i32 channels = layout == png_rgb ? 3 : layout == png_rgba ? 4 : layout == png_gray ? 1 : 0;
    if (file < 0) {
        engine_error("[png] no file to write to");
        return false;
    }
    char handle[32];
    std::snprintf(handle, sizeof handle, "VFS file %d", file);
    const char* what = name && name[0] ? name : handle;
    if (!pixels || width <= 0 || height <= 0 || width > png_max_side || height > png_max_side) {
        engine_error("[png] cannot write %s (a %dx%d picture; a side may have 1 to %d pixels)", what, width, height,
                     png_max_side);
        return false;
    }
    if (channels == 0 || bits != 8) {
        engine_error("[png] cannot write %s (unsupported pixel format %d with %d bits)", what, format, bits);
        return false;
    }
    png_target_t target = {file, false, ""};
    if (!write_png(&target, width, height, static_cast<const u8*>(pixels), channels, (format & png_bottom_up) != 0)) {
        engine_error("[png] cannot write %s (%s)", what, target.reason[0] ? target.reason : "?");
        return false;
    }
    return true;
}
