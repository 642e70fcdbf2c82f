#include "rules/targets/bounce_target.h"

f32 bounce_target_t::step_clock = 0.0f;

const evalue_def_t bounce_target_t::defs[] = {
    {"gravity", "490.50003", ev_float, 0, sizeof(f32), ev_field<&bounce_target_t::gravity>, nullptr, nullptr,
     object_e::defs},
};

const entity_stages_t bounce_target_t::init_stages = {3, {-10, 0, 10}};

bounce_target_t::bounce_target_t() = default;
bounce_target_t::~bounce_target_t() = default;

i32 bounce_target_t::init(i32 stage) { return target_t::init(stage); }
void bounce_target_t::destroy(i32 stage) { target_t::destroy(stage); }
void bounce_target_t::handler() { target_t::handler(); }
void bounce_target_t::draw() { target_t::draw(); }
bool bounce_target_t::launch(const vec3*, const vec3*) { return false; }
bool bounce_target_t::ray_test(const vec3*, const vec3*, part_hit_t*, vec3*) { return false; }
void bounce_target_t::projectile_hit(const part_hit_t*, projectile_t*, const vec3*, const vec3*, const vec3*) {}
bool bounce_target_t::is_active() const { return runs.first() != nullptr; }
void bounce_target_t::clear_hits() { runs.clear(); }
void bounce_target_t::step_piece(bounce_piece_t*, f32) {}
void bounce_target_t::enter_piece_state(bounce_piece_t*) {}
void bounce_target_t::fly(bounce_piece_t*, f32) {}
