/*
 * Rebuilds a hit's point and direction from the current corners of its triangle, then draws bits
 * there. Both values are in the model's frame, so the model's matrix must already be pushed when
 * mark_hole runs; it pops what it pushes.
 */
#include "ai/body/body_holes.h"

#include <cmath>

#include "environment/environment.h"
#include "module/base/host_table.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"

namespace {

bool finite(const vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// A kept contact comes from a file or from an earlier pose: its indices are checked before any
// vertex is read.
bool contact_on_model(psm_t* psm, const part_hit_t& contact, vec3* point, vec3* direction)
{
    if (!psm || contact.part >= psm->part_count) return false;
    // Must run before the corners are chosen below, since a deformed part's current vertices may
    // be stale.
    if (psm->parts[contact.part].flags & psm_part_deformed) (void)host->psm_update_gdata(psm, contact.part);
    const psm_part_t& part = psm->parts[contact.part];
    const vec3* corners = part.current ? part.current : part.corners;
    if (!corners) return false;
    for (u32 v : contact.vertex)
        if (v >= part.vertex_count) return false;
    const vec3& a = corners[contact.vertex[0]];
    const vec3& b = corners[contact.vertex[1]];
    const vec3& c = corners[contact.vertex[2]];
    // The first corner takes the remaining weight: uv2 of 0.25 and 0.5 leaves it 0.25.
    const f32 wb = contact.uv2[0], wc = contact.uv2[1];
    const vec3 at = a * (1.0f - wb - wc) + b * wb + c * wc;
    vec3 normal = (b - a).cross(c - a);
    // A collapsed triangle has no usable normal, and a NaN length fails this test too, so the
    // recorded normal stands in. Otherwise the new normal is flipped to the recorded one's side,
    // whatever the corner order.
    if (!(normal.normalize() > 0.0f)) normal = contact.normal;
    else if (normal.dot(contact.normal) < 0.0f) normal = -normal;
    // Checked before the outputs are written, so a false result leaves them untouched.
    if (!finite(at) || !finite(normal)) return false;
    *point = at;
    *direction = contact.entry ? -normal : normal;
    return true;
}

void mark_hole(bits_server_t* bits, const vec3& point, const vec3& direction, const quat_t& model_turn, i32 model_bit,
               i32 hole_bit, f32 spin)
{
    if (!bits) return;
    mat4 move = mat4::identity();
    move.m[3][0] = point.x;
    move.m[3][1] = point.y;
    move.m[3][2] = point.z;
    if (!gfx_push_mult(&move.m[0][0], nullptr)) return;
    if (model_bit >= 0) {
        mat4 turn;
        model_turn.get_matrix(&turn);
        // The turn is popped before the decal is placed, so it affects only the model bit.
        if (gfx_push_mult(&turn.m[0][0], nullptr)) {
            bits->draw_bit_model(model_bit);
            (void)gfx_pop();
        }
    }
    if (hole_bit >= 0) bits->place_static(hole_bit, &direction, spin);
    (void)gfx_pop();
}
