// Clipping of laid-out mark-up: the flag a view sets to keep its mark-up inside its rectangle,
// the layout's flag bits, and the cut of one quad or of a run of drawn items (a scissor).
#pragma once

#include "tolv/pml.h"
#include "tolv/types.h"
#include "tolv/ui_types.h"

class ui_draw_list_t;

// Bits of pml_set_bounds' flags.
constexpr u32 pml_bounds_clip = 0x1;      // glyphs and images cut to the area, those wholly outside hidden
constexpr u32 pml_bounds_virtual = 0x2;   // the area is given in virtual (reference) units

// Bit of ui_view_t::options, the view value "clip": the view's mark-up is laid out with
// pml_bounds_clip.
constexpr u8 ui_opt_clip = 0x8;

// The pml_set_bounds flags of a view's options byte.
constexpr u32 pml_bounds_of(u8 options)
{
    return (options & ui_opt_clip) ? pml_bounds_clip : 0u;
}

// Clips one quad to an area: true when a part of it is left, cut to the area (an image's texture
// coordinates with it; a glyph keeps its pen and base line and marks its cut edges, pml_cut_*);
// false for a quad wholly outside. A quad that passes an edge by up to a unit is left whole.
TOLV_API bool pml_clip_quad(pml_quad_t* quad, const ui_rect_t& area);

// A scissor over a draw list's items from first on: what pml_clip_quad keeps of each is kept, the
// rest is taken out of the list (a turned quad stays only when its bounds lie inside); the 3D
// passes keep their places among the items that stay.
TOLV_API void ui_draw_scissor(ui_draw_list_t* list, u32 first, const ui_rect_t& rect);
