// Rendered mark-up: quads and image paths in host memory, grown while rendering.
#include <cmath>
#include <cstring>

#include "engine_mem.h"
#include "tolv/pml.h"
#include "tolv/pml_clip.h"
#include "tolv/vtext.h"

namespace {

// Makes room for needed elements, counted in total and not as an addition. Callers raise their own
// count only after this succeeds, so a failure leaves the count valid.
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

// Widens bounds to take in box; y grows upwards, so the larger top and the smaller bottom win. The
// first box must replace the bounds, because the zeroed rectangle would otherwise pull in the
// origin: a box from 10 to 20 would give 0 to 20.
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

// Keeps both blocks and their capacities, so the next rendering can fill them again without
// allocating; release gives them back.
void pml_buffer_t::clear()
{
    count = 0;
    image_count = 0;
    bounds = ui_rect_t{};
    lines = 0;
}

void pml_buffer_t::release()
{
    clear();
    engine_free(quads);
    engine_free(images);
    quads = nullptr;
    images = nullptr;
    capacity = 0;
    image_capacity = 0;
}

bool pml_buffer_t::push(const pml_quad_t& quad)
{
    if (!grow(&quads, &capacity, count + 1, "quads")) return false;
    unite(&bounds, quad.box, count == 0);
    quads[count++] = quad;
    if (static_cast<u32>(quad.line) + 1 > lines) lines = quad.line + 1u;
    return true;
}

// Returns the index that quads store in their image field, or -1 without memory. A path already
// held is reused, so many quads can share one entry.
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
            // The index refers to the other buffer's image table and must be translated into this
            // one's. The change is made on the copy q, so other stays as it was.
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
    // Empty bounds stay at zero, ready for the first push to replace them.
    if (count > 0) bounds.offset(dx, dy);
}

// Quads that fall away are marked hidden, not removed, so glyph numbers stay the same. The bounds
// are not recomputed.
void pml_buffer_t::clip(const ui_rect_t& area)
{
    for (u32 i = 0; i < count; ++i)
        if (!pml_clip_quad(&quads[i], area)) quads[i].hidden = 1;
}

// Returns the full length without the closing zero, even when out is null or too small, so a first
// call can measure. With size 4 and the text "hello", out gets "hel" and the result is 5.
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
        // One newline per change of line, none before the first glyph; lines without visible
        // glyphs leave no blank line behind.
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

// Counts glyph quads only, hidden ones included, which is the same numbering that glyph_at
// returns. The test on n runs only for glyphs, so images do not use up a number.
const pml_quad_t* pml_buffer_t::glyph(u32 n) const
{
    for (u32 i = 0; i < count; ++i)
        if (quads[i].glyph >= 0 && n-- == 0) return &quads[i];
    return nullptr;
}

// Glyph boxes are ink boxes, whose middles differ from glyph to glyph ('o', 'l' and ',' on one
// line), so the nearest line is chosen by the rows a line's glyphs cover together: a run of
// glyphs of one line number, which the layout emits in order.
i32 pml_buffer_t::glyph_at(f32 x, f32 y) const
{
    i32 n = -1;
    i32 run_first = -1;          // first glyph (counted among glyphs) of the nearest run
    i32 run_line = -1;
    f32 run_distance = 0.0f;
    i32 current_first = -1;
    i32 current_line = -1;
    f32 top = 0.0f;
    f32 bottom = 0.0f;
    const auto close_run = [&]() {
        if (current_first < 0) return;
        // Zero when y lies within the rows of the run, otherwise the gap to its nearer edge.
        const f32 d = y > top ? y - top : y < bottom ? bottom - y : 0.0f;
        // A later run must be nearer by more than half a unit to win, so near ties stay with the
        // earlier line: 2.6 does not replace 3.0, but 2.4 does.
        if (run_first < 0 || d < run_distance - 0.5f) {
            run_first = current_first;
            run_line = current_line;
            run_distance = d;
        }
    };
    for (u32 i = 0; i < count; ++i) {
        const pml_quad_t& q = quads[i];
        if (q.glyph < 0) continue;
        ++n;
        // A box that holds the point wins at once, whatever the line distances found so far.
        if (q.box.contains(x, y)) return n;
        if (current_first < 0 || q.line != current_line) {
            close_run();
            current_first = n;
            current_line = q.line;
            top = q.box.top;
            bottom = q.box.bottom;
        } else {
            if (q.box.top > top) top = q.box.top;
            if (q.box.bottom < bottom) bottom = q.box.bottom;
        }
    }
    // No change of line follows the last run, so it has to be closed here to be considered.
    close_run();
    if (run_first < 0) return -1;
    // The glyph of that run whose middle is nearest in x.
    i32 best = -1;
    f32 best_dx = 0.0f;
    n = -1;
    for (u32 i = 0; i < count; ++i) {
        const pml_quad_t& q = quads[i];
        if (q.glyph < 0) continue;
        ++n;
        if (n < run_first) continue;
        // The run ends at the first glyph of another line.
        if (q.line != run_line) break;
        const f32 dx = std::fabs((q.box.left + q.box.right) * 0.5f - x);
        // The strict comparison keeps the earlier glyph when two middles are equally far from x.
        if (best < 0 || dx < best_dx) {
            best = n;
            best_dx = dx;
        }
    }
    return best;
}
