/*
 * Casts a seeded spray of decals at its own init stage, projecting the script through the entity
 * block cache along randomly turned directions. Until that stage project_direction is a point in
 * the level, as the editor sets it; the stage turns it into an offset from the position, and both
 * the aim angles and the reach come from that offset.
 */
#include "world/entities/decal_placer.h"

#include "module/base/game_world.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/randomizer.h"
#include "world/world.h"

const evalue_def_t decal_placer_t::defs[] = {
    {"decal_script", nullptr, ev_string, 0, sizeof(decal_placer_t::decal_script), ev_field<&decal_placer_t::decal_script>,
     nullptr, nullptr, &defs[1]},
    {"decal_count", nullptr, ev_int, 0, sizeof(i32), ev_field<&decal_placer_t::decal_count>, nullptr, nullptr, &defs[2]},
    {"rand_seed", nullptr, ev_int, 0, sizeof(i32), ev_field<&decal_placer_t::rand_seed>, nullptr, nullptr, &defs[3]},
    {"fluctuation", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&decal_placer_t::fluctuation>, nullptr, nullptr,
     &defs[4]},
    {"project_direction", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&decal_placer_t::project_direction>, nullptr,
     nullptr, object_e::defs},
};

const entity_stages_t decal_placer_t::init_stages = {3, {-10, 10, decal_placer_stage}};

void decal_placer_t::edit_set_initial()
{
    object_e::edit_set_initial();
    project_direction = position + vec3{0.0f, -10.0f, 0.0f};
}

i32 decal_placer_t::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    if (base != 0 || stage != decal_placer_stage) return base;
    // Overwrites the exposed value in place, so a second pass through this stage would subtract
    // the position again.
    project_direction = project_direction - position;
    const vec3 d = project_direction;
    game_world_t* running = game_world_of(proc);
    const eblock_world_t world{proc, running ? running->serial_number() : -1, running ? running->physics() : nullptr};
    (void)eblock_cache_init(-1);
    randomizer_t random(static_cast<u32>(rand_seed));
    const vec3 angles = cartes_2_ypr(d);
    const f32 length = d.length();
    for (i32 i = 0; i < decal_count; ++i) {
        // The draw order is part of the result: r3 turns x and r1 turns z, so reordering would
        // move the marks of an existing seed. With fluctuation.x at 10, an r3 of 0.75 adds 2 *
        // 0.25 * 10 = 5 degrees.
        const f32 r1 = random.rand(), r2 = random.rand(), r3 = random.rand();
        const vec3 turned{angles.x + 2.0f * (r3 - 0.5f) * fluctuation.x, angles.y + 2.0f * (r2 - 0.5f) * fluctuation.y,
                          angles.z + 2.0f * (r1 - 0.5f) * fluctuation.z};
        vec3 towards = ypr_2_cartes(turned);
        (void)towards.normalize();
        const vec3 target = position + towards * length;
        const decal_desc_t desc;
        (void)eblock_cache_project(&world, &position, &target, nullptr, decal_script, &desc, true, -1.0f);
    }
    (void)eblock_cache_release();
    return 0;
}
