/*
 * Implements an editor polygon whose corners are edited one at a time and whose direction of
 * travel is derived from them. Creating, dropping or changing a corner ends in a recount of the
 * winding, which drawing compares with "inside" to choose the side its ticks point to. At stage 10
 * the polygon computes its winding and then joins the bridge's list. Winding looks at x and z
 * only; height matters to dropping, bounds and drawing.
 */
#include "ai/navigation/ai_polygon.h"

#include <strings.h>

#include <cmath>

#include "module/module.h"
#include "tolv/edit_draw_list.h"

namespace {

// Outline colours by kind, from "normal" on.
constexpr u32 kind_colours[] = {0xFFFFFFFFu, 0xFF0000FFu, 0xFFFF0000u, 0xFFAAAAAAu, 0xFFEEEEEEu};

// Corners beyond this are drawn without ticks rather than building an unbounded list on the stack.
constexpr u32 drawn_corner_limit = 256;

// Signed angle between two horizontal directions: acos of the normalised dot product, with
// the sign of the 2D cross product (x, z). Zero for an edge without horizontal length.
f32 signed_turn(const vec3& in, const vec3& out)
{
    // The root of the product of both squared lengths gives the product of the lengths with a
    // single square root.
    const f32 lengths = std::sqrt((in.x * in.x + in.z * in.z) * (out.x * out.x + out.z * out.z));
    if (!(lengths > 0.0f)) return 0.0f;
    // Rounding can push the quotient slightly beyond 1 or -1, where acos gives NaN and would spoil
    // the whole sum.
    const f32 c = std::fmin(std::fmax((in.x * out.x + in.z * out.z) / lengths, -1.0f), 1.0f);
    const f32 cross = in.x * out.z - in.z * out.x;
    const f32 a = std::acos(c);
    // From (1, 0) to (0, 1) in x and z the cross product is 1, so the turn is plus a quarter
    // circle; the reverse order gives minus.
    return cross < 0.0f ? -a : a;
}

}  // namespace

const evalue_enum_t ai_polygon_t::kinds[] = {
    {"normal", ai_polygon_normal},     {"forbidden", ai_polygon_forbidden}, {"water", ai_polygon_water},
    {"mountain", ai_polygon_mountain}, {"points", ai_polygon_points},       {nullptr, 0},
};

const evalue_def_t ai_polygon_t::defs[] = {
    {"point_pos", nullptr, ev_vec3, ev_array, sizeof(vec3), ev_field<&ai_polygon_t::point_pos>, nullptr, nullptr,
     &defs[1]},
    {"type", "forbidden", ev_enum, 0, sizeof(i32), ev_field<&ai_polygon_t::type>, nullptr, ai_polygon_t::kinds,
     &defs[2]},
    {"inside", "true", ev_bool, 0, sizeof(bool), ev_field<&ai_polygon_t::inside>, nullptr, nullptr, &defs[3]},
    {"drop", "true", ev_bool, 0, sizeof(bool), ev_field<&ai_polygon_t::drop>, nullptr, nullptr, object_e::defs},
};

ai_polygon_t::ai_polygon_t()
{
    flags &= static_cast<u8>(~entity_on_draw_list);
}

i32 ai_polygon_t::init(i32 stage)
{
    const i32 result = object_e::init(stage);
    if (result != 0 || stage != 10) return result;
    // Computed before the polygon is handed to the bridge, so it is registered with a current
    // winding.
    winding = compute_winding();
    if (game_bridge_t* bridge = game_world_bridge(proc)) (void)bridge->add_ai_polygon(item);
    return 0;
}

u32 ai_polygon_t::colour() const
{
    // The range check keeps the index inside the colour table; any other type value gets one fixed
    // entry.
    return type >= ai_polygon_normal && type <= ai_polygon_points ? kind_colours[type - ai_polygon_normal]
                                                                  : kind_colours[ai_polygon_forbidden - 1];
}

u8 ai_polygon_t::compute_winding() const
{
    const u32 n = corner_count();
    f32 sum = 0.0f;
    // Sums the turn at each corner, wrapping at both ends. The square (0,0), (1,0), (1,1), (0,1)
    // in x and z turns four times by plus 90 degrees and gives 0; walked backwards it sums to -360
    // degrees and gives 1. With no corners or one the sum is 0, so the result is 0.
    for (u32 i = 0; i < n; ++i) {
        const vec3& here = corner(i);
        const vec3 in = here - corner((i + n - 1) % n);
        const vec3 out = corner((i + 1) % n) - here;
        sum += signed_turn(in, out);
    }
    return sum < 0.0f ? 1 : 0;
}

bool ai_polygon_t::new_corner(u32 i)
{
    const u32 n = corner_count();
    if (i >= n) return false;
    vec3& c = *point_pos.at<vec3>(i);
    // A lone corner is set off from the entity's position, and a second starts on top of the
    // first. From three on, the corner goes midway between its neighbours; the last one's
    // neighbours are the corner before it and corner 0.
    if (n == 1) c = vec3(position.x + ai_polygon_corner_offset, position.y, position.z + ai_polygon_corner_offset);
    else if (n == 2) c = corner(1 - i);
    else c = (corner((i + n - 1) % n) + corner((i + 1) % n)) * 0.5f;
    return true;
}

bool ai_polygon_t::drop_corner(u32 i, edit_trace_fn trace)
{
    if (i >= corner_count() || !trace) return false;
    vec3& c = *point_pos.at<vec3>(i);
    // The trace runs upwards from below the corner to above it, so ground on either side within
    // reach can be found. Without a hit the corner stays where it was.
    const vec3 from(c.x, c.y - ai_polygon_drop_reach, c.z);
    const vec3 to(c.x, c.y + ai_polygon_drop_reach, c.z);
    vec3 hit;
    if (!trace(&from, &to, &hit)) return false;
    c = vec3(hit.x, hit.y + ai_polygon_drop_lift, hit.z);
    return true;
}

void ai_polygon_t::edit_set_initial()
{
    // The editor has just appended a corner: the newest one.
    if (corner_count() > 0) (void)new_corner(corner_count() - 1);
    winding = compute_winding();
}

void ai_polygon_t::edit_init()
{
    // Recomputed from the corners present now, since the edit callbacks refresh it only when a
    // corner is added or changed.
    winding = compute_winding();
}

bool ai_polygon_t::edit_val_changed(const char* value_name, i32 index, const char*, const char*, edit_trace_fn trace,
                                    edit_move_fn)
{
    if (!value_name || strcasecmp(value_name, "point_pos") != 0) return false;
    // An append reaches here with the new element's index, or -1 for the last one.
    const u32 i = index >= 0 ? static_cast<u32>(index) : corner_count() - 1;
    // The count is tested before the corner is touched because, with no corners, an index of -1
    // would wrap to a huge unsigned value.
    const bool moved = drop && corner_count() > 0 && drop_corner(i, trace);
    // Needed even when nothing was dropped, as the edit itself may have reversed the outline. The
    // return value tells only whether the drop moved the corner.
    winding = compute_winding();
    return moved;
}

bool ai_polygon_t::edit_get_range(vec3* min, vec3* max) const
{
    const u32 n = corner_count();
    // On false the outputs are left untouched.
    if (n == 0 || !min || !max) return false;
    vec3 lo = corner(0), hi = corner(0);
    for (u32 i = 1; i < n; ++i) {
        const vec3& c = corner(i);
        lo = vec3(std::fmin(lo.x, c.x), std::fmin(lo.y, c.y), std::fmin(lo.z, c.z));
        hi = vec3(std::fmax(hi.x, c.x), std::fmax(hi.y, c.y), std::fmax(hi.z, c.z));
    }
    *min = lo;
    *max = hi;
    return true;
}

void ai_polygon_t::edit_draw(i32 edit_state, edit_draw_list_t* list)
{
    const u32 n = corner_count();
    if (!list || n == 0) return;
    // A polygon of the points kind shows only while selected.
    if (type == ai_polygon_points && edit_state != ai_polygon_selected) return;
    const u32 drawn = n < drawn_corner_limit ? n : drawn_corner_limit;
    vec3 outline[drawn_corner_limit + 1];
    for (u32 i = 0; i < drawn; ++i) outline[i] = corner(i);
    // The first corner is repeated so that edge i runs from outline[i] to outline[i + 1] for the
    // closing edge too.
    outline[drawn] = corner(0);
    (void)list->add(edit_draw_kind_t::strip, outline, drawn + 1, colour());
    if (n == 1) return;

    // The unturned tick, (dz, 0, -dx) of its edge, points into an outline of winding 1; it turns
    // round when the winding and "inside" disagree.
    const f32 side = (winding != 0) == inside ? 1.0f : -1.0f;
    // Two points for each of at most 256 edges, so the array cannot overflow.
    vec3 ticks[2 * drawn_corner_limit];
    u32 count = 0;
    for (u32 i = 0; i < drawn; ++i) {
        const vec3& a = outline[i];
        const vec3& b = outline[i + 1];
        const vec3 edge = b - a;
        const f32 length = edge.length();
        const f32 across = std::sqrt(edge.x * edge.x + edge.z * edge.z);
        // An edge of no length, or a purely vertical one, has no sideways direction and would
        // divide by zero.
        if (!(length > 0.0f) || !(across > 0.0f)) continue;
        const vec3 right(edge.z / across, 0.0f, -edge.x / across);
        const vec3 middle = (a + b) * 0.5f;
        ticks[count++] = middle;
        // The direction has length 1, so the tick grows with its edge, whose length includes the
        // height difference.
        ticks[count++] = middle + right * (side * ai_polygon_tick_length * length);
    }
    if (count > 0) (void)list->add(edit_draw_kind_t::lines, ticks, count, colour());
}
