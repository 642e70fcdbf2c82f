/*
 * Draws a map folder's meshes shifted along with the camera: init opens the chunks, and each draw
 * derives one offset that both the view test and the queued placement use.
 */
#include "world/map/world_sky.h"

#include "module/base/game_world.h"
#include "tolv/gfx_view.h"
#include "world/world.h"

namespace {

// The view test of a mesh moved by the sky's offset.
bool sky_sees(void* ctx, const vec3& centre, float radius, float)
{
    // The view distance is ignored, so no sky mesh is dropped here for being far away.
    const vec3& offset = *static_cast<const vec3*>(ctx);
    const f32 at[3] = {centre.x + offset.x, centre.y + offset.y, centre.z + offset.z};
    return gfx_sphere_visible(at, radius);
}

}  // namespace

i32 world_sky_t::init(i32 stage)
{
    // Bypasses world_map_e::init, which would also set up a visibility tree and collision.
    const i32 base = object_e::init(stage);
    if (base != 0 || stage != -10) return base;
    if (!chunks.open(path)) {
        error("cannot open the sky's map folder \"%s\"", path);
        return -1;
    }
    if (game_world_t* world = item ? game_world_of(proc) : nullptr) world->hold_item(item);
    return 0;
}

void world_sky_t::destroy(i32 stage)
{
    game_world_t* world = stage == 0 && item ? game_world_of(proc) : nullptr;
    if (world) world->drop_item(item);
    world_map_e::destroy(stage);
}

void world_sky_t::draw()
{
    const f32* camera = gfx_camera_matrix();
    offset = vec3(camera[12] - position.x, camera[13] - position.y, camera[14] - position.z);
    // Indices 0, 5, 10 and 15 form the diagonal, so this resets to identity before the translation
    // goes in.
    for (i32 i = 0; i < 16; ++i) placement[i] = i % 5 == 0 ? 1.0f : 0.0f;
    placement[12] = offset.x;
    placement[13] = offset.y;
    placement[14] = offset.z;
    draw_world = placement;
    draw_chunks(offset, &sky_sees, &offset);
}
