#include "module/base/object_e.h"

const evalue_def_t object_e::defs[] = {
    {"useable", nullptr, ev_bool, 0, sizeof(bool), ev_field<&object_e::useable>, nullptr, nullptr, &defs[1]},
    {"rotation", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&object_e::direction>, nullptr, nullptr, &defs[2]},
    {"position", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&object_e::position>, nullptr, nullptr, &defs[3]},
    // entity_t exposes no values of its own, so the chain ends here.
    {"volume", "1.0", ev_float, 0, sizeof(f32), ev_field<&object_e::volume>, nullptr, nullptr, nullptr},
};

const entity_stages_t object_e::init_stages = {2, {-10, 10}};

object_e::object_e()
{
    eflags |= object_eflag_spatial;
    parent_types |= object_parent_type;
    flags |= entity_on_draw_list;   // the world calls draw of every spatial entity each frame
}

// Stage -10 runs before any entity of the block reaches stage 0, so prev_position holds the
// spawn position (script values applied) before the first handler can move the entity.
i32 object_e::init(i32 stage)
{
    if (stage == -10) prev_position = position;
    return entity_t::init(stage);
}

void object_e::get_placement(placement_t* out) const
{
    if (!out) return;
    out->position = position;
    out->scale = 1.0f;
    out->rotation.set_ypr(angles);
}

// The parent is the outer frame that the position and angles are given in (a carrier's, say),
// so it acts after the entity's own transform (axial_t::mult_i): an entity at (10, 0, 0) under
// a parent at (100, 0, 0) lands at (110, 0, 0), and the parent's turn carries the offset along.
void object_e::build_transform(mat4* matrix, mat4* inverse)
{
    axial_t xf;
    xf.identity();
    xf.translate(position);
    xf.rotate(angles);
    if (parent_pending) {
        xf.mult_i(parent_transform);
        parent_transform.identity();
        parent_pending = false;
    }
    if (matrix) *matrix = xf.m;
    if (inverse) *inverse = xf.inv;
}

void object_e::set_parent_transform(const axial_t* pair)
{
    if (pair) {
        parent_transform = *pair;
        parent_pending = true;
    } else {
        parent_transform.identity();
        parent_pending = false;
    }
}
