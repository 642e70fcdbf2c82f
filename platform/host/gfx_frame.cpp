// The recording graphics back end: what a frame does to the render context (begin and end of
// the frame and of an update, masks, clears, viewports, matrices, lights and draws) goes into
// the call log of the device model, so that a test reads what a frame drew and in what order.
// Off-screen drawables (the reflection cube) have their own contexts, labelled "dr<n>".
// Draws count their triangles and material changes for gfx_query.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/host/gfx_devices.h"
#include "platform/host/gl_renderer.h"
#include "platform/host/sdl_events.h"
#include "platform/host/host.h"
#include "tolv/gfx_view.h"
#include "tolv/texobj.h"
#include "tolv/ui_view.h"

struct gfx_drawable_t {
    i32 id;              // creation order since the last reset, from 1
    i32 kind;            // 1 cube, 0 flat texture
    i32 size;            // edge in pixels, from the texture's descriptor or 128
    i32 updating;        // target of the update in progress, -1 for none
};

namespace {

struct frame_state_t {
    std::vector<std::unique_ptr<gfx_drawable_t>> drawables;
    i32 next_drawable = 1;
    i32 frames = 0;               // gfx_end_frame calls
    i32 in_frame = 0;             // gfx_begin_frame without its end
    i32 cache_depth = 0;          // gfx_cache_push without its pop
    u32 triangles = 0;            // since gfx_reset_stats
    u32 materials = 0;
    f32 clear_colour[3] = {};     // the frame buffer's last colour clear (red, green, blue)
    gfx_capture_fn capture = nullptr;   // asked for by gfx_screen_capture, run at gfx_try_capture
    std::vector<ui_draw_item_t> ui_items;   // the last UI draw; capacity kept from frame to frame
    std::vector<std::array<char, pml_src_size>> ui_srcs;   // the images' paths, one per item
    // The streams bound since the last draw, copied (the binder's records may be gone by the
    // draw; the data they point at is valid until it). Of the vertex stream, only the words a
    // draw reads back are copied (host_gfx_note_vertex_stream); the others stay 0.
    std::array<uintptr_t, gfx_vertex_stream_words> vertex_words{};
    bool vertex_bound = false;
    uintptr_t primitive = gfx_prim_triangles;   // of the index stream
    const u16* index_data = nullptr;            // its u16 indices, or null
    std::vector<host_gfx_mesh_t> meshes;        // triangle draws with positions since the clear
    bool in_scene = false;                      // a UI view renders its 3D pass
    f32 frame_view[16] = {};                    // the window's last view matrix in this frame
    bool frame_view_set = false;
    f32 drawn_view[16] = {};                    // that of the last frame that loaded one
    bool drawn_view_set = false;
};
frame_state_t state;

constexpr i32 default_drawable_size = 128;   // pixels per face

gfx_drawable_t* find_drawable(const void* pointer)
{
    for (auto& d : state.drawables)
        if (d.get() == pointer) return d.get();
    return nullptr;
}

// Label of a render context: a drawable's context is the drawable itself.
struct label_t {
    char text[24];
};
label_t context_label(const void* context)
{
    label_t l{};
    if (const gfx_drawable_t* d = find_drawable(context)) std::snprintf(l.text, sizeof l.text, "dr%d", d->id);
    else host_gfx_fbuffer_label(static_cast<const gfx_fbuffer_t*>(context), l.text, sizeof l.text);
    return l;
}

// The label for a line of the call log: empty, and nothing formatted, while the log takes nothing.
label_t logged_label(const void* context)
{
    return host_gfx_logs_calls() ? context_label(context) : label_t{};
}

}  // namespace

void host_gfx_context_label(const void* context, char* out, size_t size)
{
    std::snprintf(out, size, "%s", context_label(context).text);
}

void host_gfx_frame_reset()
{
    state.drawables.clear();
    state = frame_state_t{};
}

// The UI's quads are copied, with the paths of their images: the views' buffers they point into
// change at the next frame.
void host_gfx_draw_ui(gfx_fbuffer_t* context, const ui_draw_list_t* list)
{
    const u32 count = list ? list->count : 0;
    state.ui_items.assign(list ? list->items : nullptr, list ? list->items + count : nullptr);
    state.ui_srcs.resize(count);
    for (u32 i = 0; i < count; ++i) {
        ui_draw_item_t& item = state.ui_items[i];
        if (!item.src) continue;
        std::snprintf(state.ui_srcs[i].data(), pml_src_size, "%s", item.src);
        item.src = state.ui_srcs[i].data();
    }
    // The views' 3D passes render between the quads before and after them; the log shows the
    // quads drawn before each pass, the pass and what its view rendered, then the rest.
    const label_t label = logged_label(context);
    gl_renderer_t* gl = gl_renderer_for(context);
    u32 drawn = 0;
    for (u32 p = 0; list && p < list->pass_count; ++p) {
        const ui_view_pass_t& pass = list->passes[p];
        if (pass.first_quad > drawn) host_gfx_record("draw_ui(%s, %u)", label.text, pass.first_quad - drawn);
        if (gl) gl->draw_ui_quads(list->items, drawn, pass.first_quad);
        drawn = pass.first_quad;
        if (host_gfx_logs_calls())
            host_gfx_record("draw_ui_scene(%s, %u)", label.text, pass.view->id);
        state.in_scene = true;
        pass.view->draw_scene(context);
        state.in_scene = false;
        if (host_gfx_logs_calls())
            host_gfx_record("draw_ui_scene_end(%s, %u)", label.text, pass.view->id);
    }
    if (drawn == 0 || count > drawn) host_gfx_record("draw_ui(%s, %u)", label.text, count - drawn);
    if (gl && list) gl->draw_ui_quads(list->items, drawn, count);
}

i32 host_gfx_ui_count()
{
    return static_cast<i32>(state.ui_items.size());
}

const ui_draw_item_t* host_gfx_ui_item(i32 index)
{
    return index >= 0 && index < host_gfx_ui_count() ? &state.ui_items[static_cast<size_t>(index)] : nullptr;
}

u32 host_gfx_ui_text(u32 view_id, char* out, u32 size)
{
    u32 length = 0;
    i32 line = -1;
    auto put = [&](char c) {
        if (out && length + 1 < size) out[length] = c;
        ++length;
    };
    for (const ui_draw_item_t& item : state.ui_items) {
        if (item.view_id != view_id || item.quad.glyph < 0) continue;
        if (line >= 0 && item.quad.line != line) put('\n');
        line = item.quad.line;
        put(static_cast<char>(item.quad.glyph));
    }
    if (out && size > 0) out[length < size ? length : size - 1] = '\0';
    return length;
}

i32 host_gfx_frames()
{
    return state.frames;
}

i32 host_gfx_live_drawables()
{
    return static_cast<i32>(state.drawables.size());
}

u32 host_gfx_stat(i32 statistic)
{
    if (statistic == gfx_stat_triangles) return state.triangles;
    if (statistic == gfx_stat_materials) return state.materials;
    return 0;
}

bool host_gfx_view_position(f32* out)
{
    if (!state.drawn_view_set) return false;
    mat4 m;
    std::memcpy(&m.m[0][0], state.drawn_view, sizeof state.drawn_view);
    placement_t at{};
    placement_from_matrix(&m, &at);
    vec3 angles;
    at.rotation.get_ypr(&angles);
    const f32 values[6] = {at.position.x, at.position.y, at.position.z, angles.x, angles.y, angles.z};
    std::memcpy(out, values, sizeof values);
    return true;
}

i32 host_gfx_find_call(const char* prefix, i32 from)
{
    // strncmp stops at the end of a call shorter than the prefix.
    const size_t n = std::strlen(prefix);
    for (i32 i = from < 0 ? 0 : from; i < host_gfx_call_count(); ++i)
        if (std::strncmp(host_gfx_call(i), prefix, n) == 0) return i;
    return -1;
}

void tw_gfx_begin_frame(gfx_device_t* device)
{
    if (state.in_frame == 0 && host_gfx_logs_frames_only()) host_gfx_clear_calls();
    ++state.in_frame;
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_begin_frame(%s)", device ? device->name : "0");
    if (gl_renderer().is_open()) gl_renderer().begin_frame();
}

void tw_gfx_end_frame(gfx_device_t* device)
{
    if (state.in_frame > 0) --state.in_frame;
    ++state.frames;
    if (state.frame_view_set) {
        std::memcpy(state.drawn_view, state.frame_view, sizeof state.drawn_view);
        state.drawn_view_set = true;
        state.frame_view_set = false;
    }
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_end_frame(%s)", device ? device->name : "0");
}

void tw_gfx_swapbuffers(gfx_fbuffer_t* fbuffer)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_swapbuffers(%s)", logged_label(fbuffer).text);
    if (gl_renderer_t* gl = gl_renderer_for(fbuffer)) {
        gl->swap();
        if (gl->context.in_window()) sdl_events_pump(gl->context.width, gl->context.height);
    }
}

// The recorded frame as a picture: the window's size in the colour it was cleared to.
void tw_gfx_try_capture(gfx_fbuffer_t* fbuffer)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_try_capture(%s)", logged_label(fbuffer).text);
    if (!state.capture) return;
    const gfx_capture_fn callback = state.capture;
    state.capture = nullptr;
    i32 width = 0;
    i32 height = 0;
    if (!tw_gfx_get_window_size(fbuffer, &width, &height) || width <= 0 || height <= 0) {
        tw_error("[gfx] nothing to capture");
        return;
    }
    if (gl_renderer_t* gl = gl_renderer_for(fbuffer); gl && gl->read_frame()) {
        const gfx_capture_t frame = {gl->context.width, gl->context.height, gl->capture.data()};
        callback(&frame);
        return;
    }
    std::vector<u8> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const f32 c = state.clear_colour[i % 3];
        pixels[i] = static_cast<u8>(c <= 0.0f ? 0 : c >= 1.0f ? 255 : static_cast<i32>(c * 255.0f + 0.5f));
    }
    const gfx_capture_t picture = {width, height, pixels.data()};
    callback(&picture);
}

void tw_gfx_screen_capture(gfx_capture_fn callback)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_screen_capture()");
    state.capture = callback;
}

f64 tw_gfx_get_time()
{
    return tw_sys_get_time();
}

void tw_gfx_begin_update(gfx_fbuffer_t* context, i32 path)
{
    host_gfx_note_path(path);
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_begin_update(%s, %d)", logged_label(context).text, path);
}

void tw_gfx_end_update(gfx_fbuffer_t* context)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_end_update(%s)", logged_label(context).text);
}

void tw_gfx_color_mask(gfx_fbuffer_t* context, bool red, bool green, bool blue, bool alpha)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_color_mask(%s, %d, %d, %d, %d)", logged_label(context).text, red, green, blue, alpha);
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->color_mask(red, green, blue, alpha);
}

void tw_gfx_depth_mask(gfx_fbuffer_t* context, bool write)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_depth_mask(%s, %d)", logged_label(context).text, write);
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->depth_mask(write);
}

void tw_gfx_clear_color(gfx_fbuffer_t* context, f32 red, f32 green, f32 blue, f32 alpha)
{
    if (!find_drawable(context)) {
        state.clear_colour[0] = red;
        state.clear_colour[1] = green;
        state.clear_colour[2] = blue;
    }
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->clear_color(red, green, blue, alpha);
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_clear_color(%s, %.2f, %.2f, %.2f, %.2f)", logged_label(context).text, red, green, blue,
                        alpha);
}

void tw_gfx_clear(gfx_fbuffer_t* context, i32 colour, i32 depth, i32 stencil, i32 reserved)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_clear(%s, %d, %d, %d, %d)", logged_label(context).text, colour, depth, stencil, reserved);
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->clear(colour != 0, depth != 0, stencil != 0);
}

void tw_gfx_light(gfx_fbuffer_t* context, i32 index, const r_light_t* light)
{
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->light(index, light);
    if (!light) {
        if (host_gfx_logs_calls())
            host_gfx_record("gfx_light(%s, %d, 0)", logged_label(context).text, index);
        return;
    }
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_light(%s, %d, %.3f %.3f %.3f / %.3f %.3f %.3f)", logged_label(context).text, index,
                        light->diffuse[0], light->diffuse[1], light->diffuse[2], light->ambient[0], light->ambient[1],
                        light->ambient[2]);
}

// Besides the statistics, the recording device answers the capability queries: four texture
// units (0) and every capability byte (3, 5, 8) set.
u32 tw_gfx_query(const gfx_fbuffer_t*, i32 statistic)
{
    if (statistic == gfx_query_texture_units) return 4;
    if (statistic == 3 || statistic == 5 || statistic == 8) return 1;
    return host_gfx_stat(statistic);
}

void tw_gfx_reset_stats()
{
    state.triangles = 0;
    state.materials = 0;
}

namespace {

// Copies the data, stride and format words of one fibre of a bound stream.
inline void keep_fibre(uintptr_t* words, const uintptr_t* stream, i32 code)
{
    const i32 at = gfx_stream_header_words + code * gfx_fibre_words + gfx_fibre_data_word;
    words[at] = stream[at];
    words[at + 1] = stream[at + 1];
    words[at + 2] = stream[at + 2];
}

}  // namespace

// Of the bound stream, the header and the fibres a draw reads back are kept: the line points and
// colour, the mesh copy's positions, colours and both texture coordinates.
void host_gfx_note_vertex_stream(const uintptr_t* stream)
{
    state.vertex_bound = stream != nullptr;
    if (!stream) return;
    uintptr_t* words = state.vertex_words.data();
    words[0] = stream[0];
    words[1] = stream[1];
    keep_fibre(words, stream, gfx_fibre_position);
    keep_fibre(words, stream, gfx_fibre_colour);
    keep_fibre(words, stream, gfx_fibre_texcoord0);
    keep_fibre(words, stream, gfx_fibre_texcoord1);
}

void host_gfx_note_index_stream(const uintptr_t* stream)
{
    state.primitive = stream ? stream[gfx_index_primitive_word] : gfx_prim_triangles;
    state.index_data = stream ? reinterpret_cast<const u16*>(stream[gfx_index_data_word]) : nullptr;
}

i32 host_gfx_mesh_count()
{
    return static_cast<i32>(state.meshes.size());
}

const host_gfx_mesh_t* host_gfx_mesh(i32 index)
{
    return index >= 0 && index < host_gfx_mesh_count() ? &state.meshes[static_cast<size_t>(index)] : nullptr;
}

void host_gfx_clear_meshes()
{
    state.meshes.clear();
}

namespace {

// A line draw: its colour and points from the bound vertex stream, appended to the log line.
bool record_lines(const char* context, uintptr_t primitive, i32 vertices, i32 indices)
{
    if (!host_gfx_logs_calls()) return true;
    const uintptr_t* stream = state.vertex_bound ? state.vertex_words.data() : nullptr;
    const bool strip = primitive == gfx_prim_line_strip;
    const bool readable = stream && stream[0] >= static_cast<uintptr_t>(vertices) &&
                          (stream[1] & (1u << gfx_fibre_position)) && (stream[1] & (1u << gfx_fibre_colour));
    if (!readable || indices > vertices) {
        tw_error("[gfx] line draw refused (%d vertices, %d indices)", vertices, indices);
        return false;
    }
    if (!host_gfx_logs_calls()) return true;
    const uintptr_t* position = stream + gfx_stream_header_words + gfx_fibre_position * gfx_fibre_words;
    const uintptr_t* colour = stream + gfx_stream_header_words + gfx_fibre_colour * gfx_fibre_words;
    const auto* points = reinterpret_cast<const u8*>(position[gfx_fibre_data_word]);
    const auto* colour_word = reinterpret_cast<const u32*>(colour[gfx_fibre_data_word]);
    const size_t stride = position[gfx_fibre_stride_word];
    char text[256];
    int used = std::snprintf(text, sizeof text, "gfx_draw(%s, %d, %d, %s 0x%08x:", context, vertices, indices,
                             strip ? "line_strip" : "lines", colour_word ? *colour_word : 0u);
    for (i32 i = 0; i < indices && points && used > 0 && static_cast<size_t>(used) < sizeof text; ++i) {
        f32 p[3];
        std::memcpy(p, points + static_cast<size_t>(i) * stride, sizeof p);
        used += std::snprintf(text + used, sizeof text - static_cast<size_t>(used), "%s %.2f %.2f %.2f", i ? "," : "",
                              static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]));
    }
    if (host_gfx_logs_calls())
        host_gfx_record("%s)", text);
    return true;
}

// The descriptor of a fibre of the bound vertex stream when it is present with data of the format
// (one value a vertex), else null.
const uintptr_t* bound_fibre(i32 code, uintptr_t format)
{
    const uintptr_t* words = state.vertex_words.data();
    const uintptr_t* fibre = words + gfx_stream_header_words + code * gfx_fibre_words;
    const bool present = (words[1] & (1u << code)) && fibre[gfx_fibre_data_word] != 0 &&
                         fibre[gfx_fibre_format_word] == format && fibre[gfx_fibre_stride_word] != 0;
    return present ? fibre : nullptr;
}

template <typename T> void copy_fibre(const uintptr_t* fibre, i32 vertices, u32 per_vertex, std::vector<T>* out)
{
    if (!fibre) return;
    const auto* data = reinterpret_cast<const u8*>(fibre[gfx_fibre_data_word]);
    const size_t stride = fibre[gfx_fibre_stride_word];
    out->resize(static_cast<size_t>(vertices) * per_vertex);
    for (i32 i = 0; i < vertices; ++i)
        std::memcpy(out->data() + static_cast<size_t>(i) * per_vertex, data + static_cast<size_t>(i) * stride,
                    sizeof(T) * per_vertex);
}

// A triangle draw whose bound stream carries positions for every vertex keeps a copy of what it
// drew for host_gfx_mesh.
void record_mesh(i32 vertices, i32 indices)
{
    if (!host_gfx_logs_calls()) return;
    const uintptr_t* position = state.vertex_bound ? bound_fibre(gfx_fibre_position, gfx_format_float3) : nullptr;
    if (!position || state.vertex_words[0] < static_cast<uintptr_t>(vertices)) return;
    host_gfx_mesh_t mesh;
    mesh.call = host_gfx_call_count();
    copy_fibre(position, vertices, 3, &mesh.positions);
    copy_fibre(bound_fibre(gfx_fibre_texcoord0, gfx_format_float2), vertices, 2, &mesh.texcoords);
    copy_fibre(bound_fibre(gfx_fibre_texcoord1, gfx_format_float2), vertices, 2, &mesh.texcoords1);
    copy_fibre(bound_fibre(gfx_fibre_colour, gfx_format_colour), vertices, 1, &mesh.colours);
    if (state.index_data) mesh.indices.assign(state.index_data, state.index_data + indices);
    state.meshes.push_back(std::move(mesh));
}

}  // namespace

void tw_gfx_draw(gfx_fbuffer_t* context, i32 vertices, i32 indices)
{
    // The binds are used up by this draw.
    const uintptr_t primitive = state.primitive;
    state.primitive = gfx_prim_triangles;
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->draw(vertices, indices);
    if (vertices < 0 || indices < 0 || primitive > gfx_prim_line_strip) {
        tw_error("[gfx] draw refused (%d vertices, %d indices)", vertices, indices);
    } else if (primitive != gfx_prim_triangles) {
        if (record_lines(logged_label(context).text, primitive, vertices, indices)) ++state.materials;
    } else {
        record_mesh(vertices, indices);
        ++state.materials;
        state.triangles += static_cast<u32>(indices / 3);
        if (host_gfx_logs_calls())
            host_gfx_record("gfx_draw(%s, %d, %d)", logged_label(context).text, vertices, indices);
    }
    state.vertex_bound = false;
    state.index_data = nullptr;
}

gfx_drawable_t* tw_gfx_drawable_create(gfx_device_t* device, i32 kind, c_item_t* texture)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_drawable_create(%s, %d)", device ? device->name : "0", kind);
    if (!device || !texture || !texture->data) return nullptr;
    // The texture object's descriptor gives the edge (word 6); 0 takes the default.
    const u32 edge = static_cast<const u32*>(texture->data)[texobj_width_word];
    const i32 size = edge > 0 && edge <= 4096 ? static_cast<i32>(edge) : default_drawable_size;
    auto d = std::make_unique<gfx_drawable_t>(gfx_drawable_t{state.next_drawable++, kind, size, -1});
    if (kind == 1 && gl_renderer().is_open()) gl_renderer().cube_create(d.get(), texture, size);
    state.drawables.push_back(std::move(d));
    return state.drawables.back().get();
}

void tw_gfx_drawable_destroy(gfx_drawable_t* drawable)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_drawable_destroy(%s)", logged_label(drawable).text);
    gl_renderer().cube_destroy(drawable);
    for (auto it = state.drawables.begin(); it != state.drawables.end(); ++it) {
        if (it->get() == drawable) {
            state.drawables.erase(it);
            return;
        }
    }
}

bool tw_gfx_drawable_get_size(const gfx_drawable_t* drawable, i32* width, i32* height)
{
    const gfx_drawable_t* d = find_drawable(drawable);
    if (width) *width = d ? d->size : 0;
    if (height) *height = d ? d->size : 0;
    return d != nullptr;
}

void tw_gfx_drawable_begin_update(gfx_drawable_t* drawable, i32 target)
{
    if (gfx_drawable_t* d = find_drawable(drawable)) d->updating = target;
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_drawable_begin_update(%s, %d)", logged_label(drawable).text, target);
    if (gl_renderer_t* gl = gl_renderer_for(drawable)) gl->cube_begin(drawable, target - 2);   // faces are 2 to 7
}

void tw_gfx_drawable_end_update(gfx_drawable_t* drawable, i32 target)
{
    if (gfx_drawable_t* d = find_drawable(drawable)) d->updating = -1;
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_drawable_end_update(%s, %d)", logged_label(drawable).text, target);
    if (gl_renderer_t* gl = gl_renderer_for(drawable)) gl->cube_end(drawable);
}

// A drawable is its own render context.
gfx_fbuffer_t* tw_gfx_drawable_context(gfx_drawable_t* drawable)
{
    return find_drawable(drawable) ? reinterpret_cast<gfx_fbuffer_t*>(drawable) : nullptr;
}

void tw_gfx_viewport(gfx_fbuffer_t* context, i32 x, i32 y, i32 width, i32 height)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_viewport(%s, %d, %d, %d, %d)", logged_label(context).text, x, y, width, height);
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->set_viewport(x, y, width, height);
    // A UI view's viewport comes with the view it pushed, which the scene's draws are seen through.
    if (const gfx_view_t* view = gfx_view_get(); state.in_scene && view && gfx_view_depth() > 0)
        if (host_gfx_logs_calls())
            host_gfx_record("gfx_view(%s, %.1f, %.1f, %.1f)", logged_label(context).text, view->near_clip,
                            view->far_clip, view->fov);
}

void tw_gfx_matrix_load(gfx_fbuffer_t* context, i32 matrix, const f32* values)
{
    if (!values) return;
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->matrix_load(matrix, values);
    // The world's camera: the sky's rotation-only load comes first, the scene's camera last; the
    // reflection cube's faces go to drawables and the UI's previews load theirs inside a pass.
    if (matrix == gfx_matrix_view && !state.in_scene && !find_drawable(context)) {
        std::memcpy(state.frame_view, values, sizeof state.frame_view);
        state.frame_view_set = true;
    }
    if (!host_gfx_logs_matrix_axes()) {
        if (host_gfx_logs_calls())
            host_gfx_record("gfx_matrix_load(%s, %d, %.1f %.1f %.1f)", logged_label(context).text, matrix, values[12],
                            values[13], values[14]);
        return;
    }
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_matrix_load(%s, %d, %.1f %.1f %.1f) x %.1f %.1f %.1f y %.1f %.1f %.1f z %.1f %.1f %.1f",
                        logged_label(context).text, matrix, values[12], values[13], values[14], values[0], values[1],
                        values[2], values[4], values[5], values[6], values[8], values[9], values[10]);
}

void tw_gfx_matrix_identity(gfx_fbuffer_t* context, i32 matrix)
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_matrix_identity(%s, %d)", logged_label(context).text, matrix);
    if (gl_renderer_t* gl = gl_renderer_for(context)) gl->matrix_load(matrix, nullptr);
}

void tw_gfx_cache_push()
{
    ++state.cache_depth;
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_cache_push()");
}

void tw_gfx_cache_pop()
{
    if (state.cache_depth == 0) {
        tw_error("[gfx] cache pop without a push");
        return;
    }
    --state.cache_depth;
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_cache_pop()");
}

void tw_gfx_cache_sweep()
{
    if (host_gfx_logs_calls())
        host_gfx_record("gfx_cache_sweep()");
}
