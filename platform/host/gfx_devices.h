// The headless graphics device model and the operating-system windows of the host, as tests
// configure and inspect them: drivers, devices, their modes, rendering paths, pixel formats and
// capability settings, failures of the next calls, and the log of every graphics and window call.
// Nothing here is visible to the game module.
//
// After host_reset_all the model holds one driver "gl" with one device "headless" (description
// "Headless rendering device"): modes 640x480x16, 800x600x32, 1024x768x32 and 1280x720x32, all
// at 60 Hz; rendering paths 1 and 3; pixel formats 32/24, 16/24 and 16/16 (colour/depth bits)
// with every gfx_pf_* flag; windows allowed; and the capability settings listed in
// gfx_devices.cpp. The desktop is 1920 x 1080 with 32 bits. The application is active, the
// graphics are active, no window exists.
#pragma once

#include <vector>

#include "platform/host/host.h"
#include "tolv/ui_draw.h"

// Model. Devices added to a driver come with no modes, no paths, the three default pixel
// formats, windows allowed and no settings.
TOLV_API void host_gfx_clear_model();   // no driver at all (initialised devices are dropped)
TOLV_API gfx_device_t* host_gfx_add_device(gfx_driver_t* driver, const char* name, const char* description);
TOLV_API bool host_gfx_add_mode(gfx_device_t* device, i32 width, i32 height, i32 bits, i32 refresh);
TOLV_API bool host_gfx_set_paths(gfx_device_t* device, const i32* paths, i32 count);
TOLV_API bool host_gfx_set_formats(gfx_device_t* device, const gfx_pixelformat_t* formats, i32 count);
// Whether the device can run in a window; without, only fullscreen modes can be set.
TOLV_API bool host_gfx_set_windowed(gfx_device_t* device, bool allowed);
// A capability setting with an integer value (ranged when min <= max) or, with read_only, a
// text that set_text refuses. Null for a device not in the model.
TOLV_API gfx_device_setting_t* host_gfx_add_setting(gfx_device_t* device, const char* name, const char* value,
                                                    bool not_stored, bool read_only, i32 min, i32 max);
// The device of a driver by names (without regard to case), or null.
TOLV_API gfx_device_t* host_gfx_find_device(const char* driver, const char* device);

// The GL device (platform/host/gl_renderer.h): device "mesa" of driver "gl", added beside the
// headless one (the program adds it; tests add it when they draw for real). Its frame buffer
// opens an OpenGL context: offscreen on EGL's surfaceless platform, or in an SDL2 window when a
// display exists (gl_output_t::automatic), as host_gl_set_output says (reset: automatic).
enum class gl_output_t : u8;
TOLV_API gfx_device_t* host_gfx_add_gl_device();
TOLV_API void host_gl_set_output(gl_output_t output);
TOLV_API bool host_gl_open();        // the GL device has a frame buffer
TOLV_API bool host_gl_in_window();   // ... and shows it in a window
// Reads the GL device's frame back: 3 bytes a pixel, top row first, valid until the next read;
// false when the device has no frame buffer.
TOLV_API bool host_gl_read_frame(const u8** pixels, i32* width, i32* height);

// Failures of the next calls of one kind: the next count calls fail as a refusing device would.
enum class host_gfx_fail_t { device_init, mode_init, pixelformat, fbuffer };
TOLV_API void host_gfx_fail_next(host_gfx_fail_t kind, i32 count);

// State.
TOLV_API bool host_gfx_device_initialised(const gfx_device_t* device);
// The mode set on the device: false when none; index -1 is the desktop mode.
TOLV_API bool host_gfx_current_mode(const gfx_device_t* device, i32* index, i32* refresh, bool* fullscreen);
TOLV_API i32 host_gfx_live_fbuffers();
TOLV_API f32 host_gfx_gamma(const gfx_device_t* device);   // 1.0 until gfx_set_gamma
// The desktop mode gfx_desktop_res answers (reset: 1920 x 1080, 32 bits); a width of 0 makes it
// answer false, as a host that cannot tell.
TOLV_API void host_gfx_set_desktop(i32 width, i32 height, i32 bits);
// gfx_hw_flush calls that a device took since the last reset.
TOLV_API i32 host_gfx_flushes(const gfx_device_t* device);

// Windows.
TOLV_API void host_oswindow_set_application_active(bool active);
TOLV_API i32 host_oswindow_count(i32 kind);   // live windows of a kind; -1 counts every kind
TOLV_API bool host_oswindow_visible(const oswindow_t* window);
TOLV_API i32 host_oswindow_hold_depth();      // oswindow_hold_reactions(true) not yet released
TOLV_API void host_oswindow_fail_next(i32 count);   // the next count oswindow_create calls fail
TOLV_API const char* host_oswindow_title();   // the title oswindow_init gave ("" before)
// Client size of a live window; false (0 x 0) for any other pointer.
TOLV_API bool host_oswindow_size(const oswindow_t* window, i32* width, i32* height);
// A short stable name of a window for the call log: "#<n>" by creation order since the last
// reset, "0" for null, "?" for a pointer that is no live window.
TOLV_API const char* host_oswindow_label(const oswindow_t* window);

// Call log: one line per gfx_ and oswindow_ call of the model, as "name(arguments)" with
// devices and drivers by name, windows by label and frame buffers as "fb<n>", in calling order
// since the last reset. The per-frame queries gfx_is_active, gfx_get_path, gfx_get_window_size
// and gfx_available_path(_count) are not logged.
TOLV_API i32 host_gfx_call_count();
TOLV_API const char* host_gfx_call(i32 index);
TOLV_API void host_gfx_clear_calls();
// With on, each gfx_begin_frame outside a frame first clears the log and the kept triangle draws
// (host_gfx_clear_calls), so the log holds the frame being drawn and what came after it: the
// program's setting, where nothing reads the log and it must not grow with the frames. Off (the
// reset state) the log keeps every call since the last clear, for tests.
TOLV_API void host_gfx_log_frames_only(bool on);
TOLV_API bool host_gfx_logs_frames_only();
// With off, the call log takes nothing: no line is formatted or kept and no triangle draw is
// copied, for benchmarks that time the game's own work on the recording device. On (the reset
// state) every call is logged.
TOLV_API void host_gfx_log_calls(bool on);
TOLV_API bool host_gfx_logs_calls();
// With on, each gfx_matrix_load line also gives the matrix's three axes (rows 0 to 2) after its
// closing parenthesis, " x a b c y a b c z a b c", so tests can tell which way a camera looks.
// Off (the reset state) the line gives the translation alone.
TOLV_API void host_gfx_log_matrix_axes(bool on);
TOLV_API bool host_gfx_logs_matrix_axes();
TOLV_API void host_gfx_record(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Label of a frame buffer as the call log writes it ("fb<n>", "0" for null, "?" for no live one).
// The path of an update begun (gfx_begin_update): gfx_get_path answers it from then on.
TOLV_API void host_gfx_note_path(i32 path);
// The label of any render context: a frame buffer's, or "dr<n>" for a drawable.
TOLV_API void host_gfx_context_label(const void* context, char* out, size_t size);
TOLV_API void host_gfx_fbuffer_label(const gfx_fbuffer_t* fbuffer, char* out, size_t size);

// The recording back end (platform/host/gfx_frame.cpp): frames, their state calls and draws go
// to the call log too. A drawable's context is labelled "dr<n>" in it.
TOLV_API void host_gfx_frame_reset();
TOLV_API i32 host_gfx_frames();                 // gfx_end_frame calls since the last reset
// The camera of the last frame that drew a world: the last view matrix a frame loaded into the
// window's context outside a UI view's 3D pass. Fills out[6] with the position (x, y, z) and the
// angles (pitch, yaw, roll in degrees, as quat_t::get_ypr gives them); false while no frame drew
// one since the last reset. The console's "viewpos" prints it.
TOLV_API bool host_gfx_view_position(f32* out);
TOLV_API i32 host_gfx_live_drawables();
// Statistics gfx_query answers until gfx_reset_stats: triangles and material changes drawn.
TOLV_API u32 host_gfx_stat(i32 statistic);
// Index of the first logged call that begins with prefix at or after from, or -1.
TOLV_API i32 host_gfx_find_call(const char* prefix, i32 from);
// The streams bound last (gfx_vertex_stream, gfx_index_stream), kept for the next gfx_draw. A
// draw with a line primitive bound logs its colour and its points as "x y z" triples (two
// decimals, cut with the log line); a draw without a bind since the last draw draws triangles of
// its counts, as the queues' plain draws do.
TOLV_API void host_gfx_note_vertex_stream(const uintptr_t* stream);
TOLV_API void host_gfx_note_index_stream(const uintptr_t* stream);

// The geometry of a triangle draw whose bound vertex stream carries positions (three floats) for
// every vertex, copied at the draw so that a test reads what was drawn, not only how much. Kept
// until host_gfx_clear_calls.
struct host_gfx_mesh_t {
    i32 call;                     // index of its gfx_draw line in the call log
    std::vector<f32> positions;   // 3 a vertex, as the stream holds them (before the world matrix)
    std::vector<f32> texcoords;   // 2 a vertex from fibre 8 when it holds two floats, else empty
    std::vector<f32> texcoords1;  // 2 a vertex from fibre 9 (light-map coordinates) likewise
    std::vector<u32> colours;     // 1 a vertex from fibre 3 when it holds colours, else empty
    std::vector<u16> indices;     // the index stream's u16 indices when it gives them, else empty
};
TOLV_API i32 host_gfx_mesh_count();
TOLV_API const host_gfx_mesh_t* host_gfx_mesh(i32 index);   // null out of range
TOLV_API void host_gfx_clear_meshes();

// What the UI drew in the last frame it was drawn (the window system's draw list as the UI's
// frame hands it over, logged as "draw_ui(<context>, <quads>)"): the quads in drawing order. An
// image's src points into the record and stays valid until the next UI draw or reset. The views'
// 3D passes run in their places: "draw_ui(<context>, <quads before>)", "draw_ui_scene(<context>,
// <view id>)", what the view rendered (its viewport followed by "gfx_view(<context>, <near>,
// <far>, <fov>)"), "draw_ui_scene_end(<context>, <view id>)", then the quads after.
TOLV_API void host_gfx_draw_ui(gfx_fbuffer_t* context, const ui_draw_list_t* list);
TOLV_API i32 host_gfx_ui_count();
TOLV_API const ui_draw_item_t* host_gfx_ui_item(i32 index);   // null out of range
// The glyphs one view drew in the recorded UI, lines apart by '\n', cut to size - 1; the length.
TOLV_API u32 host_gfx_ui_text(u32 view_id, char* out, u32 size);
