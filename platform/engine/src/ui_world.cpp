#include "tolv/ui_world.h"

#include "engine_mem.h"
#include "tolv/ui_window.h"

namespace {

constexpr u32 scratch_quads = 256;   // a 3D window's quads in one draw; more grow the scratch

// The window of an item when it is shown in the world.
ui_window_t* world_window(const c_item_t* item)
{
    ui_window_t* w = ui_window_of(item);
    return w && w->visible && (w->show_flags & ui_show_world) ? w : nullptr;
}

// A channel of a colour word times the same channel of the tint, both 0 to 255.
u32 tint_channel(u32 colour, u32 tint, u32 shift)
{
    const u32 a = (colour >> shift) & 0xffu;
    const u32 b = (tint >> shift) & 0xffu;
    return ((a * b + 127u) / 255u) << shift;
}

u32 tinted(u32 colour, u32 tint)
{
    return tint_channel(colour, tint, 24) | tint_channel(colour, tint, 16) | tint_channel(colour, tint, 8) |
           tint_channel(colour, tint, 0);
}

}  // namespace

ui_world_queue_t::~ui_world_queue_t()
{
    engine_free(quads);
}

bool ui_world_queue_t::reserve(u32 quad_capacity)
{
    if (quad_capacity <= capacity) return true;
    if (!engine_resize(&quads, &capacity, quad_capacity)) {
        engine_error("[ui_world_queue_t] no memory for %u quads", quad_capacity);
        return false;
    }
    scratch.growable = true;
    return scratch.reserve(scratch_quads);
}

bool ui_wadvance3d(c_item_t* window)
{
    ui_window_t* w = world_window(window);
    if (!w) return false;
    w->process();
    return true;
}

u32 ui_wdraw3d(c_item_t* window, ui_world_queue_t* queue, const vec3& position, const vec3& axis_x,
               const vec3& axis_y, bool centred, u32 colour)
{
    ui_window_t* w = world_window(window);
    if (!w || !queue) return 0;
    queue->scratch.growable = true;
    queue->scratch.clear();
    w->draw(&queue->scratch);
    const ui_rect_t area = w->bounds();
    const f32 width = area.right - area.left;
    const f32 height = area.top - area.bottom;
    if (width <= 0.0f || height <= 0.0f) return 0;
    const vec3 origin = centred ? position - axis_x * 0.5f - axis_y * 0.5f : position;
    // A point of the window's area in the world: its fractions across and up the bounds.
    auto place = [&](f32 x, f32 y) {
        return origin + axis_x * ((x - area.left) / width) + axis_y * ((y - area.bottom) / height);
    };
    u32 added = 0;
    for (u32 i = 0; i < queue->scratch.count; ++i) {
        const ui_draw_item_t& item = queue->scratch.items[i];
        if (item.quad.hidden) continue;
        if (queue->count == queue->capacity) {
            ++queue->dropped;
            continue;
        }
        ui_world_quad_t& out = queue->quads[queue->count++];
        out.item = item;
        out.item.quad.color = tinted(item.quad.color, colour);
        const ui_rect_t& box = item.quad.box;
        const f32 x[4] = {box.left, box.right, box.right, box.left};
        const f32 y[4] = {box.top, box.top, box.bottom, box.bottom};
        for (i32 k = 0; k < 4; ++k)
            out.corners[k] = item.turned ? place(item.corner_x[k], item.corner_y[k]) : place(x[k], y[k]);
        ++added;
    }
    return added;
}
