// The frame's draw list: a fixed block of quads filled by the views and read by the back end.
#include "tolv/ui_draw.h"

#include "engine_mem.h"
#include "tolv/pml_clip.h"

ui_draw_list_t::~ui_draw_list_t()
{
    engine_free(items);
}

// Only ever grows the block; a smaller request succeeds and changes nothing.
bool ui_draw_list_t::reserve(u32 quads)
{
    if (quads <= capacity) return true;
    if (!engine_resize(&items, &capacity, quads)) {
        engine_error("[ui_draw_list_t] no memory for %u quads", quads);
        return false;
    }
    return true;
}

// Copies the visible quads, moved by dx and dy; the buffer itself stays as it was. Hidden quads
// take no slot and are not counted as dropped.
void ui_draw_list_t::add_buffer(const pml_buffer_t& buffer, f32 dx, f32 dy, u32 view_id, i32 window_layer)
{
    if (growable && count + buffer.count > capacity)
        (void)reserve(engine_grown(capacity, count + buffer.count, 64));   // what still does not fit is counted below
    for (u32 i = 0; i < buffer.count; ++i) {
        const pml_quad_t& q = buffer.quads[i];
        if (q.hidden) continue;
        if (count == capacity) {
            ++dropped;
            continue;
        }
        ui_draw_item_t& item = items[count++];
        item.quad = q;
        item.quad.box.offset(dx, dy);
        // A negative index means the quad has no image. Only the pointer is stored, so the source
        // text must outlive its use in the list.
        item.src = q.image >= 0 ? buffer.images[q.image].src : nullptr;
        item.view_id = view_id;
        item.window_layer = window_layer;
        item.turned = false;
    }
}

// Grows the list whether or not growable is set, and adds nothing if that fails, so the buffer
// goes in without drops or not at all. Room is asked for hidden quads too.
bool ui_draw_list_t::append_buffer(const pml_buffer_t& buffer, f32 dx, f32 dy, u32 view_id, i32 window_layer)
{
    const u32 needed = count + buffer.count;
    if (needed > capacity && !reserve(engine_grown(capacity, needed, 64))) return false;
    add_buffer(buffer, dx, dy, view_id, window_layer);
    return true;
}

// Clips the items from first onward to rect and closes the gaps in place, keeping their order;
// earlier items are not touched. The y axis points up, so top is the larger value.
void ui_draw_scissor(ui_draw_list_t* list, u32 first, const ui_rect_t& rect)
{
    ui_draw_item_t* items = list->items;
    ui_view_pass_t* passes = list->passes;
    const u32 pass_count = list->pass_count;
    const u32 count = list->count;
    // The 3D passes after first keep their place among the items that stay.
    u32 pass_first[ui_max_view_passes];
    for (u32 p = 0; p < pass_count; ++p) pass_first[p] = passes[p].first_quad;
    u32 kept = first;
    for (u32 i = first; i < count; ++i) {
        // A pass moves to the slot its item would get. With first 2, item 2 dropped and item 3
        // kept, a pass at 4 moves to 3.
        for (u32 p = 0; p < pass_count; ++p)
            if (pass_first[p] == i) passes[p].first_quad = kept;
        ui_draw_item_t& item = items[i];
        const ui_rect_t& b = item.quad.box;
        // A turned quad is kept whole if its bounding box lies inside rect, otherwise dropped; the
        // others are cut to fit.
        const bool keep = item.turned ? b.left >= rect.left && b.right <= rect.right && b.top <= rect.top && b.bottom >= rect.bottom
                                      : pml_clip_quad(&item.quad, rect);
        if (!keep) continue;
        if (kept != i) items[kept] = item;
        ++kept;
    }
    // A pass added after the last quad matches no index in the loop above, so it moves to the new
    // end.
    for (u32 p = 0; p < pass_count; ++p)
        if (pass_first[p] >= count) passes[p].first_quad = kept;
    list->count = kept;
}

// The current item count marks the pass's place in the order: after 5 items it stores 5, ahead of
// the next quad added.
void ui_draw_list_t::add_pass(ui_view_t* view)
{
    if (pass_count == ui_max_view_passes) {
        ++dropped;
        return;
    }
    passes[pass_count++] = {view, count};
}

// Copies items only, not the other list's passes, and does not grow. With room for 2 of 5 items,
// dropped rises by 3.
void ui_draw_list_t::add_list(const ui_draw_list_t& other)
{
    for (u32 i = 0; i < other.count; ++i) {
        if (count == capacity) {
            dropped += other.count - i;
            return;
        }
        items[count++] = other.items[i];
    }
}

void ui_draw_list_t::add_turned(const f32 x[4], const f32 y[4], const char* src, u32 color, u32 view_id, i32 window_layer)
{
    if (count == capacity) {
        ++dropped;
        return;
    }
    ui_draw_item_t& item = items[count++];
    item = ui_draw_item_t{};
    // The box starts as a point at corner 0 and widens to hold all four corners; ui_draw_scissor
    // tests this box.
    item.quad.box = {x[0], x[0], y[0], y[0]};
    for (int i = 0; i < 4; ++i) {
        item.corner_x[i] = x[i];
        item.corner_y[i] = y[i];
        if (x[i] < item.quad.box.left) item.quad.box.left = x[i];
        if (x[i] > item.quad.box.right) item.quad.box.right = x[i];
        if (y[i] > item.quad.box.top) item.quad.box.top = y[i];
        if (y[i] < item.quad.box.bottom) item.quad.box.bottom = y[i];
    }
    item.quad.color = color;
    // A negative glyph keeps text_of from reading this quad as a character.
    item.quad.glyph = -1;
    item.quad.image = -1;
    item.quad.uv[2] = 1.0f;
    item.quad.uv[3] = 1.0f;
    item.src = src;
    item.view_id = view_id;
    item.window_layer = window_layer;
    item.turned = true;
}

// Returns the full length without the closing zero, even when out is null or too small: "hello"
// with size 4 stores "hel" and returns 5.
u32 ui_draw_list_t::text_of(u32 view_id, char* out, u32 size) const
{
    u32 length = 0;
    i32 line = -1;
    for (u32 i = 0; i < count; ++i) {
        const ui_draw_item_t& item = items[i];
        if (item.view_id != view_id || item.quad.glyph < 0) continue;
        // A newline goes in only between glyphs of different lines, so none comes before the first
        // glyph or after the last.
        if (line >= 0 && item.quad.line != line) {
            if (out && length + 1 < size) out[length] = '\n';
            ++length;
        }
        line = item.quad.line;
        if (out && length + 1 < size) out[length] = static_cast<char>(item.quad.glyph);
        ++length;
    }
    if (out && size > 0) out[length < size ? length : size - 1] = '\0';
    return length;
}

u32 ui_draw_list_t::count_of(u32 view_id) const
{
    u32 n = 0;
    for (u32 i = 0; i < count; ++i)
        if (items[i].view_id == view_id) ++n;
    return n;
}
