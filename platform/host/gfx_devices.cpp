// The host's graphics device model, headless: registered drivers with their devices, each device
// with its video modes, rendering paths, pixel formats and capability settings; the device and
// mode state that the game's video start-up drives; frame buffers bound to windows; and the log
// of every call (gfx_devices.h).
//
// Rules the model keeps, as a real display driver would:
// - gfx_device_init needs gfx_init_devices first; modes, pixel formats and frame buffers need an
//   initialised device.
// - gfx_mode_init: index -1 keeps the desktop mode (in a window or fullscreen); any other index
//   must name a mode of the device. In a window the refresh rate is the desktop's and is not
//   looked at; a device without window support refuses windows. Fullscreen, the refresh rate
//   must be 0 (the mode's own) or the mode's rate.
// - gfx_pixelformat_choose takes the first format with exactly the requested colour bits, at
//   least the requested depth bits and every requested flag.
// - Handles are checked against the model, so a stale or foreign pointer is refused, never read.
#include "platform/host/gfx_devices.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/gl_renderer.h"
#include "platform/host/host.h"

namespace {

constexpr i32 setting_text_max = 64;   // characters a setting's text keeps, terminator included

struct setting_rec_t {
    gfx_device_setting_t pub;   // what the game sees; pub.next links the device's list
    std::string name;           // pub.name points here
    std::string value;          // current text
    std::string fallback;       // default text
    bool read_only = false;     // set_text refuses every text
    bool ranged = false;        // value must lie in [min, max]
    i32 min = 0;
    i32 max = 0;
};

struct device_rec_t {
    gfx_device_t pub{};                                 // what the game sees
    std::vector<gfx_mode_t> modes;                      // in index order
    std::vector<i32> paths;                             // rendering paths, in offer order
    std::vector<gfx_pixelformat_t> formats;             // in preference order; id = index + 1
    std::vector<std::unique_ptr<setting_rec_t>> settings; // linked through pub.next in this order
    bool windowed = true;                               // can run in a window
    bool initialised = false;                           // gfx_device_init ran, no shutdown since
    bool mode_set = false;                              // gfx_mode_init succeeded, no shutdown since
    i32 mode_index = -1;                                // the set mode; -1 the desktop mode
    i32 mode_refresh = 0;                               // Hz of the set mode
    bool mode_fullscreen = false;
    f32 gamma = 1.0f;                                   // last gfx_set_gamma
    i32 flushes = 0;                                    // gfx_hw_flush calls taken
    bool gl = false;                                    // the GL device: draws for real
};

}  // namespace

struct gfx_driver_t {
    std::string name;                                   // as registered
    std::vector<std::unique_ptr<device_rec_t>> devices; // in index order
};

struct gfx_fbuffer_t {
    i32 id;                      // creation order since the last reset, from 1
    device_rec_t* device;        // borrowed from the model
    oswindow_t* window;          // borrowed; checked before every use
    gfx_pixelformat_t format;    // as passed at creation
};

namespace {

struct model_t {
    std::vector<std::unique_ptr<gfx_driver_t>> drivers;  // in registration order
    std::vector<std::unique_ptr<gfx_fbuffer_t>> fbuffers; // live frame buffers
    std::vector<std::string> calls;                      // the call log
    bool frames_only = false;    // host_gfx_log_frames_only
    bool log_calls = true;       // host_gfx_log_calls
    bool matrix_axes = false;    // host_gfx_log_matrix_axes
    bool started = false;        // gfx_init_devices ran, no gfx_shutdown_devices since
    bool active = true;          // gfx_set_active
    i32 next_fbuffer = 1;
    i32 fail[4] = {};            // host_gfx_fail_t -> calls still to fail
    i32 rendering_path = 0;      // path of the last gfx_begin_update; 0 before the first
    gl_output_t gl_output = gl_output_t::automatic;   // where the GL device draws
    gfx_mode_t desktop{1920, 1080, 32, 60};   // what gfx_desktop_res answers; width 0: unknown
};

model_t model;

const gfx_pixelformat_t default_formats[] = {
    {32, 24, gfx_pf_game_flags, 0},
    {16, 24, gfx_pf_game_flags, 0},
    {16, 16, gfx_pf_game_flags, 0},
};

bool take_failure(host_gfx_fail_t kind)
{
    i32& left = model.fail[static_cast<int>(kind)];
    if (left <= 0) return false;
    --left;
    return true;
}

gfx_driver_t* find_driver(const gfx_driver_t* driver)
{
    for (auto& d : model.drivers) {
        if (d.get() == driver) return d.get();
    }
    return nullptr;
}

device_rec_t* find_device(const gfx_device_t* device)
{
    if (!device) return nullptr;
    for (auto& d : model.drivers) {
        for (auto& dev : d->devices) {
            if (&dev->pub == device) return dev.get();
        }
    }
    return nullptr;
}

gfx_fbuffer_t* find_fbuffer(const gfx_fbuffer_t* fbuffer)
{
    for (auto& f : model.fbuffers) {
        if (f.get() == fbuffer) return f.get();
    }
    return nullptr;
}

const char* device_label(const gfx_device_t* device)
{
    const device_rec_t* rec = find_device(device);
    return rec ? rec->pub.name : (device ? "?" : "0");
}

void fbuffer_label(const gfx_fbuffer_t* fbuffer, char* out, size_t size)
{
    const gfx_fbuffer_t* f = find_fbuffer(fbuffer);
    if (f) std::snprintf(out, size, "fb%d", f->id);
    else std::snprintf(out, size, "%s", fbuffer ? "?" : "0");
}

i32 copy_text(const std::string& text, char* buffer, i32 size)
{
    if (!buffer || size < 1) return -1;
    const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<i32>(n);
}

setting_rec_t* setting_of(const gfx_device_setting_t* setting)
{
    // Found by address, so a pointer that is no setting of the model is refused, never read.
    for (auto& d : model.drivers) {
        for (auto& dev : d->devices) {
            for (auto& s : dev->settings) {
                if (&s->pub == setting) return s.get();
            }
        }
    }
    return nullptr;
}

i32 setting_get_text(const gfx_device_setting_t* setting, char* buffer, i32 size, i32)
{
    const setting_rec_t* s = setting_of(setting);
    if (!s) return copy_text("", buffer, size);
    return copy_text(s->value, buffer, size);
}

i32 setting_get_default_text(const gfx_device_setting_t* setting, char* buffer, i32 size)
{
    const setting_rec_t* s = setting_of(setting);
    return copy_text(s ? s->fallback : std::string(), buffer, size);
}

i32 setting_get_min_text(const gfx_device_setting_t* setting, char* buffer, i32 size)
{
    const setting_rec_t* s = setting_of(setting);
    return copy_text(s ? std::to_string(s->min) : std::string(), buffer, size);
}

i32 setting_get_max_text(const gfx_device_setting_t* setting, char* buffer, i32 size)
{
    const setting_rec_t* s = setting_of(setting);
    return copy_text(s ? std::to_string(s->max) : std::string(), buffer, size);
}

// An integer text: optional sign, then 1 to 9 digits, nothing else.
bool parse_int(const char* text, i32* out)
{
    if (!text) return false;
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    i32 value = 0;
    i32 digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        if (digits == 9) return false;
        value = value * 10 + (*p - '0');
    }
    if (digits == 0 || *p) return false;
    *out = negative ? -value : value;
    return true;
}

bool setting_set_text(gfx_device_setting_t* setting, const char* text)
{
    setting_rec_t* s = setting_of(setting);
    host_gfx_record("set_text(%s, \"%s\")", s ? s->name.c_str() : "?", text ? text : "");
    i32 value = 0;
    if (!s || s->read_only || !parse_int(text, &value)) return false;
    if (s->ranged && (value < s->min || value > s->max)) return false;
    s->value = std::to_string(value);
    return true;
}

// Modes of the devices the host offers; both render paths 1 and 3.
const gfx_mode_t headless_modes[] = {{640, 480, 16, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}, {1280, 720, 32, 60}};
// The UI's font holds a strike for each of the GL device's modes (TW_FONT_SCREENS in CMakeLists.txt).
const gfx_mode_t gl_modes[] = {{640, 480, 32, 60},  {800, 600, 32, 60},   {1024, 768, 32, 60},
                               {1280, 720, 32, 60}, {1280, 1024, 32, 60}, {1920, 1080, 32, 60}};
const i32 device_paths[] = {1, 3};

template <size_t n> void add_modes_and_paths(gfx_device_t* dev, const gfx_mode_t (&modes)[n])
{
    for (const gfx_mode_t& m : modes) host_gfx_add_mode(dev, m.width, m.height, m.bits, m.refresh);
    host_gfx_set_paths(dev, device_paths, 2);
}

void add_default_model()
{
    gfx_driver_t* gl = tw_gfx_driver_register("gl");
    gfx_device_t* dev = host_gfx_add_device(gl, "headless", "Headless rendering device");
    add_modes_and_paths(dev, headless_modes);
    host_gfx_add_setting(dev, "device_switch", "0", false, false, 0, -1);
    host_gfx_add_setting(dev, "tex_depth", "0", false, false, 0, 2);
    host_gfx_add_setting(dev, "tex_detail", "0", false, false, 0, 2);
    host_gfx_add_setting(dev, "tex_filter_min", "1", false, false, 0, 1);
    host_gfx_add_setting(dev, "tex_filter_mag", "1", false, false, 0, 1);
    host_gfx_add_setting(dev, "tex_filter_mip", "0", false, false, 0, 1);
    host_gfx_add_setting(dev, "anisotropy", "1", false, false, 1, 16);
    host_gfx_add_setting(dev, "driver_version", "headless 1", true, true, 0, -1);
    model.calls.clear();
}

}  // namespace

// ---- Configuration and inspection (gfx_devices.h) -------------------------------------------

void host_gfx_reset()
{
    gl_renderer().close();
    host_gfx_frame_reset();
    model.fbuffers.clear();
    model.drivers.clear();
    model.calls.clear();
    model.frames_only = false;
    model.log_calls = true;
    model.matrix_axes = false;
    model.started = false;
    model.active = true;
    model.next_fbuffer = 1;
    model.rendering_path = 0;
    model.gl_output = gl_output_t::automatic;
    model.desktop = gfx_mode_t{1920, 1080, 32, 60};
    for (i32& f : model.fail) f = 0;
    add_default_model();
}

void host_gfx_clear_model()
{
    gl_renderer().close();
    model.drivers.clear();
}

// The GL device: the headless device's modes, paths 1 and 3 (path 3 drawn with the ARB fragment
// programs), the game's pixel formats, windows allowed, and its own capability settings.
gfx_device_t* host_gfx_add_gl_device()
{
    gfx_driver_t* gl = nullptr;
    for (auto& d : model.drivers)
        if (strcasecmp(d->name.c_str(), "gl") == 0) gl = d.get();
    if (!gl) gl = tw_gfx_driver_register("gl");
    gfx_device_t* dev = host_gfx_add_device(gl, "mesa", "OpenGL on Mesa");
    if (!dev) return nullptr;
    find_device(dev)->gl = true;
    add_modes_and_paths(dev, gl_modes);
    host_gfx_add_setting(dev, "tex_filter_min", "1", false, false, 0, 1);
    host_gfx_add_setting(dev, "tex_filter_mag", "1", false, false, 0, 1);
    host_gfx_add_setting(dev, "driver_version", "mesa 1", true, true, 0, -1);
    return dev;
}

void host_gl_set_output(gl_output_t output)
{
    model.gl_output = output;
}

bool host_gl_read_frame(const u8** pixels, i32* width, i32* height)
{
    gl_renderer_t& gl = gl_renderer();
    *pixels = nullptr;
    *width = *height = 0;
    if (!gl.read_frame()) return false;
    *pixels = gl.capture.data();
    *width = gl.context.width;
    *height = gl.context.height;
    return true;
}

bool host_gl_open()
{
    return gl_renderer().is_open();
}

bool host_gl_in_window()
{
    return gl_renderer().is_open() && gl_renderer().context.in_window();
}

gfx_device_t* host_gfx_add_device(gfx_driver_t* driver, const char* name, const char* description)
{
    gfx_driver_t* d = find_driver(driver);
    if (!d || !name) return nullptr;
    auto dev = std::make_unique<device_rec_t>();
    std::snprintf(dev->pub.name, sizeof dev->pub.name, "%s", name);
    std::snprintf(dev->pub.description, sizeof dev->pub.description, "%s", description ? description : "");
    dev->formats.assign(std::begin(default_formats), std::end(default_formats));
    for (size_t i = 0; i < dev->formats.size(); ++i) dev->formats[i].id = static_cast<i32>(i) + 1;
    d->devices.push_back(std::move(dev));
    return &d->devices.back()->pub;
}

bool host_gfx_add_mode(gfx_device_t* device, i32 width, i32 height, i32 bits, i32 refresh)
{
    device_rec_t* dev = find_device(device);
    if (!dev) return false;
    dev->modes.push_back({width, height, bits, refresh});
    return true;
}

bool host_gfx_set_paths(gfx_device_t* device, const i32* paths, i32 count)
{
    device_rec_t* dev = find_device(device);
    if (!dev || count < 0 || (count > 0 && !paths)) return false;
    dev->paths.assign(paths, paths + count);
    return true;
}

bool host_gfx_set_formats(gfx_device_t* device, const gfx_pixelformat_t* formats, i32 count)
{
    device_rec_t* dev = find_device(device);
    if (!dev || count < 0 || (count > 0 && !formats)) return false;
    dev->formats.assign(formats, formats + count);
    for (size_t i = 0; i < dev->formats.size(); ++i) dev->formats[i].id = static_cast<i32>(i) + 1;
    return true;
}

bool host_gfx_set_windowed(gfx_device_t* device, bool allowed)
{
    device_rec_t* dev = find_device(device);
    if (!dev) return false;
    dev->windowed = allowed;
    return true;
}

gfx_device_setting_t* host_gfx_add_setting(gfx_device_t* device, const char* name, const char* value,
                                           bool not_stored, bool read_only, i32 min, i32 max)
{
    device_rec_t* dev = find_device(device);
    if (!dev || !name) return nullptr;
    auto s = std::make_unique<setting_rec_t>();
    s->name = name;
    s->value = value ? value : "";
    if (s->value.size() > setting_text_max - 1) s->value.resize(setting_text_max - 1);
    s->fallback = s->value;
    s->read_only = read_only;
    s->ranged = min <= max;
    s->min = min;
    s->max = max;
    s->pub.name = s->name.c_str();
    s->pub.not_stored = not_stored ? 1 : 0;
    s->pub.next = nullptr;
    s->pub.get_text = &setting_get_text;
    s->pub.get_default_text = &setting_get_default_text;
    s->pub.set_text = &setting_set_text;
    s->pub.get_min_text = s->ranged ? &setting_get_min_text : nullptr;
    s->pub.get_max_text = s->ranged ? &setting_get_max_text : nullptr;
    if (!dev->settings.empty()) dev->settings.back()->pub.next = &s->pub;
    dev->settings.push_back(std::move(s));
    return &dev->settings.back()->pub;
}

gfx_device_t* host_gfx_find_device(const char* driver, const char* device)
{
    if (!driver || !device) return nullptr;
    for (auto& d : model.drivers) {
        if (strcasecmp(d->name.c_str(), driver) != 0) continue;
        for (auto& dev : d->devices) {
            if (strcasecmp(dev->pub.name, device) == 0) return &dev->pub;
        }
    }
    return nullptr;
}

void host_gfx_fail_next(host_gfx_fail_t kind, i32 count)
{
    model.fail[static_cast<int>(kind)] = count > 0 ? count : 0;
}

bool host_gfx_device_initialised(const gfx_device_t* device)
{
    const device_rec_t* dev = find_device(device);
    return dev && dev->initialised;
}

bool host_gfx_current_mode(const gfx_device_t* device, i32* index, i32* refresh, bool* fullscreen)
{
    const device_rec_t* dev = find_device(device);
    if (!dev || !dev->mode_set) return false;
    if (index) *index = dev->mode_index;
    if (refresh) *refresh = dev->mode_refresh;
    if (fullscreen) *fullscreen = dev->mode_fullscreen;
    return true;
}

i32 host_gfx_live_fbuffers()
{
    return static_cast<i32>(model.fbuffers.size());
}

void host_gfx_set_desktop(i32 width, i32 height, i32 bits)
{
    model.desktop = gfx_mode_t{width, height, bits, 60};
}

i32 host_gfx_flushes(const gfx_device_t* device)
{
    const device_rec_t* dev = find_device(device);
    return dev ? dev->flushes : 0;
}

bool tw_gfx_desktop_res(i32* width, i32* height, i32* bits)
{
    const bool known = model.desktop.width > 0;
    if (width) *width = known ? model.desktop.width : 0;
    if (height) *height = known ? model.desktop.height : 0;
    if (bits) *bits = known ? model.desktop.bits : 0;
    return known;
}

// The settings the device has now become its state: the recording device only counts the call;
// the GL device filters its textures as "tex_filter_min" and "tex_filter_mag" say.
bool tw_gfx_hw_flush(gfx_device_t* device)
{
    device_rec_t* dev = find_device(device);
    host_gfx_record("gfx_hw_flush(%s)", device_label(device));
    if (!dev || !dev->initialised) return false;
    ++dev->flushes;
    if (!dev->gl || !gl_renderer().is_open()) return true;
    auto linear = [dev](const char* name) {
        for (const auto& s : dev->settings)
            if (s->name == name) return s->value != "0";
        return true;
    };
    gl_renderer().textures.set_filtering(linear("tex_filter_min"), linear("tex_filter_mag"));
    return true;
}

f32 host_gfx_gamma(const gfx_device_t* device)
{
    const device_rec_t* dev = find_device(device);
    return dev ? dev->gamma : 0.0f;
}

i32 host_gfx_call_count()
{
    return static_cast<i32>(model.calls.size());
}

const char* host_gfx_call(i32 index)
{
    if (index < 0 || index >= host_gfx_call_count()) return "";
    return model.calls[static_cast<size_t>(index)].c_str();
}

void host_gfx_clear_calls()
{
    model.calls.clear();
    host_gfx_clear_meshes();
}

void host_gfx_log_frames_only(bool on)
{
    model.frames_only = on;
}

bool host_gfx_logs_frames_only()
{
    return model.frames_only;
}

void host_gfx_log_calls(bool on)
{
    model.log_calls = on;
}

bool host_gfx_logs_calls()
{
    return model.log_calls;
}

void host_gfx_log_matrix_axes(bool on)
{
    model.matrix_axes = on;
}

bool host_gfx_logs_matrix_axes()
{
    return model.matrix_axes;
}

void host_gfx_record(const char* format, ...)
{
    if (!model.log_calls) return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    model.calls.emplace_back(line);
}

// ---- Host functions -------------------------------------------------------------------------

gfx_driver_t* tw_gfx_driver_register(const char* name)
{
    host_gfx_record("gfx_driver_register(%s)", name ? name : "0");
    if (!name || !*name) return nullptr;
    for (auto& d : model.drivers) {
        if (strcasecmp(d->name.c_str(), name) == 0) {
            tw_error("[gfx] a rendering driver '%s' is registered already", name);
            return nullptr;
        }
    }
    auto d = std::make_unique<gfx_driver_t>();
    d->name = name;
    model.drivers.push_back(std::move(d));
    return model.drivers.back().get();
}

// Refused while one of the driver's devices is initialised; its device handles die with it.
bool tw_gfx_driver_unregister(gfx_driver_t* driver)
{
    gfx_driver_t* d = find_driver(driver);
    host_gfx_record("gfx_driver_unregister(%s)", d ? d->name.c_str() : "?");
    if (!d) return false;
    for (auto& dev : d->devices) {
        if (dev->initialised) return false;
    }
    for (auto it = model.drivers.begin(); it != model.drivers.end(); ++it) {
        if (it->get() == d) {
            model.drivers.erase(it);
            break;
        }
    }
    return true;
}

i32 tw_gfx_driver_count()
{
    host_gfx_record("gfx_driver_count()");
    return static_cast<i32>(model.drivers.size());
}

gfx_driver_t* tw_gfx_driver_get(i32 index)
{
    host_gfx_record("gfx_driver_get(%d)", index);
    if (index < 0 || index >= static_cast<i32>(model.drivers.size())) return nullptr;
    return model.drivers[static_cast<size_t>(index)].get();
}

const char* tw_gfx_driver_name(const gfx_driver_t* driver)
{
    const gfx_driver_t* d = find_driver(driver);
    host_gfx_record("gfx_driver_name(%s)", d ? d->name.c_str() : "?");
    return d ? d->name.c_str() : nullptr;
}

i32 tw_gfx_device_count(const gfx_driver_t* driver)
{
    const gfx_driver_t* d = find_driver(driver);
    host_gfx_record("gfx_device_count(%s)", d ? d->name.c_str() : "?");
    return d ? static_cast<i32>(d->devices.size()) : 0;
}

gfx_device_t* tw_gfx_device_get(const gfx_driver_t* driver, i32 index)
{
    const gfx_driver_t* d = find_driver(driver);
    host_gfx_record("gfx_device_get(%s, %d)", d ? d->name.c_str() : "?", index);
    if (!d || index < 0 || index >= static_cast<i32>(d->devices.size())) return nullptr;
    return &d->devices[static_cast<size_t>(index)]->pub;
}

bool tw_gfx_init_devices()
{
    host_gfx_record("gfx_init_devices()");
    model.started = true;
    return true;
}

// Shuts every initialised device down (its mode first).
void tw_gfx_shutdown_devices()
{
    host_gfx_record("gfx_shutdown_devices()");
    gl_renderer().close();
    for (auto& d : model.drivers) {
        for (auto& dev : d->devices) {
            dev->mode_set = false;
            dev->initialised = false;
        }
    }
    model.started = false;
}

bool tw_gfx_device_init(gfx_device_t* device)
{
    device_rec_t* dev = find_device(device);
    host_gfx_record("gfx_device_init(%s)", device_label(device));
    if (!dev || !model.started || take_failure(host_gfx_fail_t::device_init)) return false;
    dev->initialised = true;
    return true;
}

void tw_gfx_device_shutdown(gfx_device_t* device)
{
    device_rec_t* dev = find_device(device);
    host_gfx_record("gfx_device_shutdown(%s)", device_label(device));
    if (!dev) return;
    if (dev->gl) gl_renderer().close();
    dev->mode_set = false;
    dev->initialised = false;
}

gfx_device_setting_t* tw_gfx_device_get_hw_state(gfx_device_t* device)
{
    device_rec_t* dev = find_device(device);
    host_gfx_record("gfx_device_get_hw_state(%s)", device_label(device));
    if (!dev || dev->settings.empty()) return nullptr;
    return &dev->settings.front()->pub;
}

i32 tw_gfx_mode_count(const gfx_device_t* device)
{
    const device_rec_t* dev = find_device(device);
    host_gfx_record("gfx_mode_count(%s)", device_label(device));
    return dev ? static_cast<i32>(dev->modes.size()) : 0;
}

bool tw_gfx_mode_get(const gfx_device_t* device, i32 index, gfx_mode_t* mode)
{
    const device_rec_t* dev = find_device(device);
    host_gfx_record("gfx_mode_get(%s, %d)", device_label(device), index);
    if (mode) *mode = gfx_mode_t{};
    if (!dev || !mode || index < 0 || index >= static_cast<i32>(dev->modes.size())) return false;
    *mode = dev->modes[static_cast<size_t>(index)];
    return true;
}

bool tw_gfx_mode_init(gfx_device_t* device, i32 index, i32 refresh, bool fullscreen)
{
    device_rec_t* dev = find_device(device);
    host_gfx_record("gfx_mode_init(%s, %d, %d, %d)", device_label(device), index, refresh, fullscreen ? 1 : 0);
    if (!dev || !dev->initialised || take_failure(host_gfx_fail_t::mode_init)) return false;
    const i32 count = static_cast<i32>(dev->modes.size());
    if (index < -1 || index >= count) return false;
    if (!fullscreen && !dev->windowed) return false;
    i32 rate = 60;   // the desktop's
    if (index >= 0) {
        const gfx_mode_t& m = dev->modes[static_cast<size_t>(index)];
        if (fullscreen && refresh != 0 && refresh != m.refresh) return false;
        rate = fullscreen ? m.refresh : rate;
    }
    dev->mode_set = true;
    dev->mode_index = index;
    dev->mode_refresh = rate;
    dev->mode_fullscreen = fullscreen;
    return true;
}

void tw_gfx_mode_shutdown(gfx_device_t* device)
{
    device_rec_t* dev = find_device(device);
    host_gfx_record("gfx_mode_shutdown(%s)", device_label(device));
    if (dev) dev->mode_set = false;
}

bool tw_gfx_pixelformat_choose(gfx_device_t* device, const gfx_pixelformat_t* request, gfx_pixelformat_t* chosen)
{
    device_rec_t* dev = find_device(device);
    host_gfx_record("gfx_pixelformat_choose(%s, %d/%d, 0x%x)", device_label(device), request ? request->color_bits : 0,
                    request ? request->depth_bits : 0, request ? request->flags : 0u);
    if (chosen) *chosen = gfx_pixelformat_t{};
    if (!dev || !dev->initialised || !request || !chosen || take_failure(host_gfx_fail_t::pixelformat)) return false;
    for (const gfx_pixelformat_t& f : dev->formats) {
        if (f.color_bits == request->color_bits && f.depth_bits >= request->depth_bits &&
            (f.flags & request->flags) == request->flags) {
            *chosen = f;
            return true;
        }
    }
    return false;
}

gfx_fbuffer_t* tw_gfx_fbuffer_create(gfx_device_t* device, oswindow_t* window, const gfx_pixelformat_t* format)
{
    device_rec_t* dev = find_device(device);
    host_gfx_record("gfx_fbuffer_create(%s, %s, %d/%d)", device_label(device), host_oswindow_label(window),
                    format ? format->color_bits : 0, format ? format->depth_bits : 0);
    i32 width = 0;
    i32 height = 0;
    if (!dev || !dev->initialised || !dev->mode_set || !format || !host_oswindow_size(window, &width, &height) ||
        take_failure(host_gfx_fail_t::fbuffer))
        return nullptr;
    auto f = std::make_unique<gfx_fbuffer_t>(gfx_fbuffer_t{model.next_fbuffer++, dev, window, *format});
    // The GL device draws one frame buffer, in a window of the window's size, titled as the
    // windows are and full screen when the mode is.
    if (dev->gl && !gl_renderer().open(model.gl_output, host_oswindow_title(), width, height, dev->mode_fullscreen,
                                       f.get())) {
        tw_error("[gfx] the GL device gives no frame buffer");
        return nullptr;
    }
    model.fbuffers.push_back(std::move(f));
    return model.fbuffers.back().get();
}

void tw_gfx_fbuffer_destroy(gfx_fbuffer_t* fbuffer)
{
    char label[16];
    fbuffer_label(fbuffer, label, sizeof label);
    host_gfx_record("gfx_fbuffer_destroy(%s)", label);
    for (auto it = model.fbuffers.begin(); it != model.fbuffers.end(); ++it) {
        if (it->get() == fbuffer) {
            if (gl_renderer().draws_into(fbuffer)) gl_renderer().close();
            model.fbuffers.erase(it);
            return;
        }
    }
}

void tw_gfx_reset_state(gfx_fbuffer_t* fbuffer)
{
    char label[16];
    fbuffer_label(fbuffer, label, sizeof label);
    host_gfx_record("gfx_reset_state(%s)", label);
}

// The size of the window the frame buffer draws into; false (0 x 0) when either is gone.
bool tw_gfx_get_window_size(const gfx_fbuffer_t* fbuffer, i32* width, i32* height)
{
    if (width) *width = 0;
    if (height) *height = 0;
    const gfx_fbuffer_t* f = find_fbuffer(fbuffer);
    if (!f || !width || !height) return false;
    return host_oswindow_size(f->window, width, height);
}

void tw_gfx_set_active(bool active)
{
    host_gfx_record("gfx_set_active(%d)", active ? 1 : 0);
    model.active = active;
}

bool tw_gfx_is_active()
{
    return model.active;
}

i32 tw_gfx_available_path_count(const gfx_device_t* device)
{
    const device_rec_t* dev = find_device(device);
    return dev ? static_cast<i32>(dev->paths.size()) : 0;
}

i32 tw_gfx_available_path(const gfx_device_t* device, i32 index)
{
    const device_rec_t* dev = find_device(device);
    if (!dev || index < 0 || index >= static_cast<i32>(dev->paths.size())) return 0;
    return dev->paths[static_cast<size_t>(index)];
}

bool tw_gfx_is_path_available(const gfx_device_t* device, i32 path)
{
    const device_rec_t* dev = find_device(device);
    host_gfx_record("gfx_is_path_available(%s, %d)", device_label(device), path);
    if (!dev) return false;
    for (i32 p : dev->paths) {
        if (p == path) return true;
    }
    return false;
}

void host_gfx_note_path(i32 path)
{
    model.rendering_path = path;
}

// The path the host renders with: the path of the last update when the first initialised device
// offers it, else that device's highest path; 0 when no device is initialised.
i32 tw_gfx_get_path()
{
    for (auto& d : model.drivers) {
        for (auto& dev : d->devices) {
            if (!dev->initialised) continue;
            i32 best = 0;
            for (i32 p : dev->paths) {
                if (p == model.rendering_path) return p;
                best = p > best ? p : best;
            }
            return best;
        }
    }
    return 0;
}

bool tw_gfx_set_gamma(gfx_device_t* device, f32 gamma)
{
    device_rec_t* dev = find_device(device);
    host_gfx_record("gfx_set_gamma(%s, %.2f)", device_label(device), static_cast<double>(gamma));
    if (!dev || !(gamma > 0.0f)) return false;
    dev->gamma = gamma;
    if (dev->gl && gl_renderer().is_open()) gl_renderer().set_gamma(gamma);
    return true;
}

void host_gfx_fbuffer_label(const gfx_fbuffer_t* fbuffer, char* out, size_t size)
{
    fbuffer_label(fbuffer, out, size);
}
