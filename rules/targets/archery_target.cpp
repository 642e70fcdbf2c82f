#include "rules/targets/archery_target.h"

const evalue_def_t archery_target_t::defs[] = {
    {"rotation", "1 0 0", ev_vec3, 0, sizeof(vec3), ev_field<&object_e::direction>, nullptr, nullptr, object_e::defs},
};

const entity_stages_t archery_target_t::init_stages = {4, {-10, 0, 10, 11}};

archery_target_t::archery_target_t()
{
    direction = vec3(1.0f, 0.0f, 0.0f);
}

archery_target_t::~archery_target_t()
{
    target_free_model(&model);
}

i32 archery_target_t::init(i32 stage) { return target_t::init(stage); }
void archery_target_t::destroy(i32 stage) { target_t::destroy(stage); }
void archery_target_t::handler() { target_t::handler(); }
void archery_target_t::draw() { target_t::draw(); }
bool archery_target_t::edit_get_range(vec3* min, vec3* max) const { return target_t::edit_get_range(min, max); }
void archery_target_t::edit_draw(i32 edit_state, edit_draw_list_t* list) { target_t::edit_draw(edit_state, list); }
bool archery_target_t::ray_test(const vec3*, const vec3*, part_hit_t*, vec3*) { return false; }
void archery_target_t::projectile_hit(const part_hit_t*, projectile_t*, const vec3*, const vec3*, const vec3*) {}
void archery_target_t::clear_hits() { hits.reset(); }
void archery_target_t::set_level(u32) {}
void archery_target_t::draw_marker(const vec3*, u32) {}
void archery_target_t::draw_closeup(void*) {}
void archery_target_t::choose_spot() {}
void archery_target_t::rectangle_corners(vec3 out[4]) const
{
    for (int i = 0; i < 4; ++i) out[i] = position;
}
void archery_target_t::dress_parts(c_item_t*, i32) {}
void archery_target_t::run_beeps() {}
void archery_target_t::run_fade(f32) {}
void archery_target_t::run_flash(f32) {}
