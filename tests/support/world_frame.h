// One whole frame of a running world drawn from a fixed camera: the frame and the update begun,
// the viewport and the clear colour set, the camera at the position looking along the world's +z
// with y up (90 degrees across: its own -z turned half round about y, so its right is the world's
// -x), then the world's draw pass and queue pass, as the world's own scene draw
// runs them. The tests and the benchmark of the GL device draw the demo map with it.
#pragma once

#include "module/game_world_proc.h"
#include "platform/host/host.h"
#include "tolv/gfx_view.h"

inline void draw_world_frame(game_world_proc* world, gfx_device_t* device, gfx_fbuffer_t* fb, const f32* position,
                             const f32* clear, i32 width, i32 height)
{
    gfx_camera_reset();
    const gfx_view_t view{1.0f, 1000.0f, 90.0f, 0, 0, width, height};
    (void)gfx_view_push(&view);
    const f32 camera[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, position[0], position[1], position[2], 1};
    gfx_camera_load(camera);
    tw_gfx_begin_frame(device);
    tw_gfx_begin_update(fb, 3);
    tw_gfx_viewport(fb, 0, 0, width, height);
    tw_gfx_depth_mask(fb, true);
    tw_gfx_color_mask(fb, true, true, true, true);
    tw_gfx_clear_color(fb, clear[0], clear[1], clear[2], 1.0f);
    tw_gfx_clear(fb, 1, 1, 1, 0);
    tw_gfx_matrix_load(fb, gfx_matrix_view, camera);
    world->draw_entities();
    world->queue_pass(fb);
    tw_gfx_end_update(fb);
    tw_gfx_end_frame(device);
    (void)gfx_view_pop();
}
