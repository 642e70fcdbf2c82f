// Rendered mark-up: quads and image paths in host memory, grown while rendering.
#include <cmath>
#include <cstring>

#include "engine_mem.h"
#include "tolv/pml.h"
#include "tolv/vtext.h"

namespace {

template <typename T>
bool grow(T** block, u32* capacity, u32 needed, const char* what)
{
    if (needed <= *capacity) return true;
    const u32 grown = engine_grown(*capacity, needed, 16);
    if (!engine_resize(block, capacity, grown)) {
        engine_error("[pml_buffer_t] no memory for %u %s", grown, what);
        return false;
    }
    return true;
}

void unite(ui_rect_t* bounds, const ui_rect_t& box, bool first)
{
    if (first) {
        *bounds = box;
        return;
    }
    if (box.left < bounds->left) bounds->left = box.left;
    if (box.right > bounds->right) bounds->right = box.right;
    if (box.top > bounds->top) bounds->top = box.top;
    if (box.bottom < bounds->bottom) bounds->bottom = box.bottom;
}

}  // namespace

pml_buffer_t::~pml_buffer_t()
{
    engine_free(quads);
    engine_free(images);
}

void pml_buffer_t::clear()
{
    count = 0;
    image_count = 0;
    bounds = ui_rect_t{};
    lines = 0;
}

bool pml_buffer_t::push(const pml_quad_t& quad)
{
    if (!grow(&quads, &capacity, count + 1, "quads")) return false;
    unite(&bounds, quad.box, count == 0);
    quads[count++] = quad;
    if (static_cast<u32>(quad.line) + 1 > lines) lines = quad.line + 1u;
    return true;
}

i32 pml_buffer_t::push_image(const char* src)
{
    for (u32 i = 0; i < image_count; ++i)
        if (std::strcmp(images[i].src, src) == 0) return static_cast<i32>(i);
    if (!grow(&images, &image_capacity, image_count + 1, "images")) return -1;
    *v_stpncpy(images[image_count].src, src, pml_src_size - 1) = '\0';
    return static_cast<i32>(image_count++);
}

bool pml_buffer_t::append(const pml_buffer_t& other)
{
    const u32 line_base = lines;
    for (u32 i = 0; i < other.count; ++i) {
        pml_quad_t q = other.quads[i];
        if (q.image >= 0) {
            q.image = push_image(other.images[q.image].src);
            if (q.image < 0) return false;
        }
        q.line = static_cast<u16>(q.line + line_base);
        if (!push(q)) return false;
    }
    return true;
}

void pml_buffer_t::offset(f32 dx, f32 dy)
{
    for (u32 i = 0; i < count; ++i) quads[i].box.offset(dx, dy);
    if (count > 0) bounds.offset(dx, dy);
}

void pml_buffer_t::hide_outside(const ui_rect_t& keep)
{
    for (u32 i = 0; i < count; ++i) {
        const ui_rect_t& b = quads[i].box;
        if (b.left < keep.left || b.right > keep.right || b.bottom < keep.bottom || b.top > keep.top) quads[i].hidden = 1;
    }
}

u32 pml_buffer_t::text(char* out, u32 size) const
{
    u32 length = 0;
    i32 line = -1;
    auto put = [&](char c) {
        if (out && length + 1 < size) out[length] = c;
        ++length;
    };
    for (u32 i = 0; i < count; ++i) {
        const pml_quad_t& q = quads[i];
        if (q.glyph < 0 || q.hidden) continue;
        if (line >= 0 && q.line != line) put('\n');
        line = q.line;
        put(static_cast<char>(q.glyph));
    }
    if (out && size > 0) out[length < size ? length : size - 1] = '\0';
    return length;
}

u32 pml_buffer_t::glyph_count() const
{
    u32 n = 0;
    for (u32 i = 0; i < count; ++i)
        if (quads[i].glyph >= 0) ++n;
    return n;
}

const pml_quad_t* pml_buffer_t::glyph(u32 n) const
{
    for (u32 i = 0; i < count; ++i)
        if (quads[i].glyph >= 0 && n-- == 0) return &quads[i];
    return nullptr;
}

i32 pml_buffer_t::glyph_at(f32 x, f32 y) const
{
    i32 best = -1;
    f32 best_dy = 0.0f;
    f32 best_dx = 0.0f;
    i32 n = -1;
    for (u32 i = 0; i < count; ++i) {
        const pml_quad_t& q = quads[i];
        if (q.glyph < 0) continue;
        ++n;
        if (q.box.contains(x, y)) return n;
        const f32 cy = (q.box.top + q.box.bottom) * 0.5f;
        const f32 cx = (q.box.left + q.box.right) * 0.5f;
        const f32 dy = std::fabs(cy - y);
        const f32 dx = std::fabs(cx - x);
        if (best < 0 || dy < best_dy - 0.5f || (std::fabs(dy - best_dy) <= 0.5f && dx < best_dx)) {
            best = n;
            best_dy = dy;
            best_dx = dx;
        }
    }
    return best;
}
