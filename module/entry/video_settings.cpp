#include "module/entry/video_settings.h"

#include "module/base/shared_helpers.h"
#include "tolv/vtext.h"

namespace {

constexpr i32 default_width = 640;     // pixels
constexpr i32 default_height = 480;    // pixels
constexpr i32 default_bits = 16;       // bits per pixel
constexpr i32 default_refresh = 60;    // Hz
constexpr i32 mode_parts = 4;          // width, height, bits, refresh rate

}  // namespace

void video_settings::set(const char* driver_name, const char* device_name, const char* mode, bool want_fullscreen)
{
    strncpy_term(driver, driver_name, name_size);
    strncpy_term(device, device_name, name_size);
    fullscreen = want_fullscreen;
    i32* const fields[mode_parts] = {&width, &height, &bits, &refresh};
    const i32 defaults[mode_parts] = {default_width, default_height, default_bits, default_refresh};
    for (i32 i = 0; i < mode_parts; ++i) *fields[i] = defaults[i];

    // An empty part ("1024x" or "x768") would read as 0 pixels; it keeps its default instead.
    arg_t parts;
    const i32 count = parts.separate(mode, 'x');
    for (i32 i = 0; i < count && i < mode_parts; ++i) {
        if (parts.argv[i][0] != '\0') *fields[i] = v_atoi(parts.argv[i]);
    }
}
