#include "tolv/edit_draw_list.h"

#include "engine_mem.h"

namespace {

constexpr u32 least_cmds = 16;     // first size of the command buffer
constexpr u32 least_points = 64;   // first size of the point buffer
constexpr u32 most_points = 0x1000000u;   // one list's points [16 M]; more is a fault of the caller

const char* kind_name(edit_draw_kind_t kind)
{
    switch (kind) {
    case edit_draw_kind_t::lines: return "lines";
    case edit_draw_kind_t::strip: return "strip";
    case edit_draw_kind_t::markers: return "markers";
    }
    return "unknown";
}

// Whether count points make a command of the kind.
bool count_fits(edit_draw_kind_t kind, u32 count)
{
    switch (kind) {
    case edit_draw_kind_t::lines: return count >= 2 && count % 2 == 0;
    case edit_draw_kind_t::strip: return count >= 2;
    case edit_draw_kind_t::markers: return count >= 1;
    }
    return false;
}

// Grows a buffer to hold at least need records: doubled from least, so a list filled the same
// way every frame settles after a few frames. False when memory is short (the old buffer stays).
template <typename T>
bool grow(T** buffer, u32* capacity, u32 need, u32 least)
{
    return need <= *capacity || engine_resize(buffer, capacity, engine_grown(*capacity, need, least));
}

}  // namespace

edit_draw_list_t::~edit_draw_list_t()
{
    release();
}

bool edit_draw_list_t::reserve(u32 cmd_room, u32 point_room)
{
    if (point_room > most_points) {
        engine_error("[edit_draw_list_t] cannot hold %u points (at most %u)", point_room, most_points);
        return false;
    }
    if (!grow(&cmds, &cmd_capacity, cmd_room, least_cmds)) {
        engine_error("[edit_draw_list_t] no memory for %u commands", cmd_room);
        return false;
    }
    if (!grow(&points, &point_capacity, point_room, least_points)) {
        engine_error("[edit_draw_list_t] no memory for %u points", point_room);
        return false;
    }
    return true;
}

bool edit_draw_list_t::add(edit_draw_kind_t kind, const vec3* given, u32 count, u32 colour, const mat4* matrix)
{
    if (!given || !count_fits(kind, count)) {
        engine_error("[edit_draw_list_t] %u points make no %s command", given ? count : 0, kind_name(kind));
        return false;
    }
    if (count > most_points - point_count) {
        engine_error("[edit_draw_list_t] cannot hold %u points (at most %u)", point_count + count, most_points);
        return false;
    }
    if (!reserve(cmd_count + 1, point_count + count)) return false;
    vec3* out = points + point_count;
    if (matrix) _mult_point_matrix_fast(matrix, given, sizeof(vec3), out, sizeof(vec3), count);
    else
        for (u32 i = 0; i < count; ++i) out[i] = given[i];
    cmds[cmd_count++] = {kind, colour, point_count, count};
    point_count += count;
    return true;
}

bool edit_draw_list_t::add_box(const vec3& lo, const vec3& hi, u32 colour, const mat4* matrix)
{
    // The corners of a face in turn: (lo.x, lo.z), (hi.x, lo.z), (hi.x, hi.z), (lo.x, hi.z).
    const f32 xs[4] = {lo.x, hi.x, hi.x, lo.x};
    const f32 zs[4] = {lo.z, lo.z, hi.z, hi.z};
    vec3 edges[24];
    for (int i = 0; i < 4; ++i) {
        const int next = (i + 1) % 4;
        edges[2 * i] = vec3(xs[i], lo.y, zs[i]);
        edges[2 * i + 1] = vec3(xs[next], lo.y, zs[next]);
        edges[8 + 2 * i] = vec3(xs[i], hi.y, zs[i]);
        edges[8 + 2 * i + 1] = vec3(xs[next], hi.y, zs[next]);
        edges[16 + 2 * i] = vec3(xs[i], lo.y, zs[i]);
        edges[16 + 2 * i + 1] = vec3(xs[i], hi.y, zs[i]);
    }
    return add(edit_draw_kind_t::lines, edges, 24, colour, matrix);
}

void edit_draw_list_t::clear()
{
    cmd_count = 0;
    point_count = 0;
}

void edit_draw_list_t::release()
{
    engine_free(cmds);
    engine_free(points);
    cmds = nullptr;
    points = nullptr;
    cmd_count = cmd_capacity = point_count = point_capacity = 0;
}
