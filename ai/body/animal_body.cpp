#include "ai/body/animal.h"

#include "module/base/game_world.h"

void animal_t::pre_draw() {}

void animal_t::draw() {}

bool animal_t::drop()
{
    return false;
}

void animal_t::set_view_state(i32 state)
{
    (void)state;
}

void animal_t::update_model(game_world_t* world)
{
    (void)world;
}

void animal_t::move_breath_and_dust() {}

void animal_t::apply_dust_rule() {}

void animal_t::update_particles(f32 dt)
{
    (void)dt;
}

void animal_t::draw_particles() {}

void animal_t::play_step() {}

void animal_t::play_fall() {}

void animal_t::play_call() {}

void animal_t::lay_spoor() {}

void animal_t::lay_blood(i32 index)
{
    (void)index;
}

void animal_t::set_carcass(bool on)
{
    (void)on;
}

vec3 animal_t::draw_hole(const animal_hole_t* hole, c_item_t* hole_model, const vec3* origin, bits_server_t* bits)
{
    (void)hole_model;
    (void)origin;
    (void)bits;
    return hole ? hole->entrance : vec3(0.0f, 0.0f, 0.0f);
}

void animal_t::play_sound(i32 slot)
{
    (void)slot;
}
