/*
 * Builds one particle system per placed emitter, steps it with the entity's frame time and hands
 * its geometry to the world's render queue. Init stage 0 creates the system in host memory;
 * handler and draw skip their particle work while the pointer is null, so they may run before that
 * stage or after destroy. The editor functions need no system: they work from position, rotation
 * and displacement alone.
 */
#include "world/entities/particle_wrapper.h"

#include <new>

#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "render/render.h"
#include "tolv/edit_draw_list.h"
#include "tolv/entity_proc.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"
#include "world/world.h"

// Entries link to the next by index, so one inserted in the middle means renumbering the links
// after it.
const evalue_def_t particle_wrapper_t::defs[] = {
    {"visible_radius", nullptr, ev_float, 0, sizeof(f32), ev_field<&particle_wrapper_t::visible_radius>, nullptr,
     nullptr, &defs[1]},
    {"def_name", nullptr, ev_string, 0, sizeof(particle_wrapper_t::def_name), ev_field<&particle_wrapper_t::def_name>,
     nullptr, nullptr, &defs[2]},
    {"rotate_speed_acc", nullptr, ev_bool, 0, sizeof(bool), ev_field<&particle_wrapper_t::rotate_speed_acc>, nullptr,
     nullptr, &defs[3]},
    {"use_partlab_displacement", nullptr, ev_bool, 0, sizeof(bool),
     ev_field<&particle_wrapper_t::use_partlab_displacement>, nullptr, nullptr, &defs[4]},
    {"displacement", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&particle_wrapper_t::displacement>, nullptr, nullptr,
     &defs[5]},
    {"rotation", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&particle_wrapper_t::rotation>, nullptr, nullptr,
     object_e::defs},
};

const entity_stages_t particle_wrapper_t::init_stages = {3, {-10, 0, 10}};

particle_wrapper_t::~particle_wrapper_t() { free_system(); }

void particle_wrapper_t::free_system()
{
    if (!system) return;
    // The object was built by placement new in host memory, so its destructor is called by hand
    // and the memory goes back to the host, not to delete.
    system->~particle_system_t();
    host->mem_sys_free(system);
    system = nullptr;
}

i32 particle_wrapper_t::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    // A system that already exists is kept: building a second one would overwrite the only pointer
    // to the first.
    if (base != 0 || stage != 0 || system) return base;
    void* memory = host->mem_sys_alloc(sizeof(particle_system_t));
    if (!memory) {
        error("cannot allocate the particle system (%u bytes)", static_cast<u32>(sizeof(particle_system_t)));
        return -1;
    }
    system = ::new (memory) particle_system_t();
    (void)system->load(def_name);   // a definition that does not load is reported; nothing emits
    // Done after load, so that the entity's placement and overrides win over anything the
    // definition set.
    system->position = position;
    system->orientation.set_ypr(rotation);
    if (rotate_speed_acc) {
        system->flow_speed = normal_rotate(system->flow_speed, rotation);
        system->flow_acc = normal_rotate(system->flow_acc, rotation);
    }
    // The matrix is derived from the orientation, so this has to follow set_ypr.
    system->orientation.get_matrix(&system->orientation_matrix);
    if (!use_partlab_displacement) system->displacement = displacement;
    return 0;
}

void particle_wrapper_t::destroy(i32 stage)
{
    // free_system nulls the pointer, so the destructor's later call finds nothing to free.
    if (stage == 0) free_system();
    object_e::destroy(stage);
}

void particle_wrapper_t::handler()
{
    object_e::handler();
    if (system && proc) system->update(static_cast<f32>(proc->timer.get_delta()));
}

void particle_wrapper_t::draw()
{
    const f32 centre[3] = {position.x, position.y, position.z};
    if (!system || !gfx_sphere_visible(centre, visible_radius)) return;
    r_proto_t* proto = system->draw();
    if (!proto) return;
    // The release below runs with or without a world to queue into, so that the reference draw
    // received is given up on both paths.
    if (game_world_t* world = game_world_of(proc)) (void)world->queue_proto(proto);
    (void)gfx_proto_release(proto);
}

void particle_wrapper_t::volume_frame(mat4* out) const
{
    // Rotation first, then the position into row 3: a corner is turned about the emitter before it
    // is moved.
    matrix_set_rotate(rotation, out);
    out->m[3][0] = position.x;
    out->m[3][1] = position.y;
    out->m[3][2] = position.z;
}

bool particle_wrapper_t::edit_get_range(vec3* min, vec3* max) const
{
    if (!min || !max) return false;
    mat4 frame;
    volume_frame(&frame);
    const vec3 half = displacement * 0.5f;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the signs: i = 5 (binary 101) gives (+x, -y, +z). Corner 0 seeds both
        // bounds, so they need no starting values.
        const vec3 corner(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
        const vec3 at = mult_point(frame, corner);
        *min = i == 0 ? at : vec3::min(*min, at);
        *max = i == 0 ? at : vec3::max(*max, at);
    }
    return true;
}

void particle_wrapper_t::edit_draw(i32, edit_draw_list_t* list)
{
    if (!list) return;
    mat4 frame;
    volume_frame(&frame);
    const vec3 half = displacement * 0.5f;
    (void)list->add_box(-half, half, 0xFFFFFFFFu, &frame);   // a refusal is reported by the list
}
