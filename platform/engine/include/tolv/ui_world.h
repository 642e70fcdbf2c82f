// Windows drawn into the world: a window shown with ui_show_world is neither processed nor drawn
// with the 2D windows; its owner advances it (ui_wadvance3d) and maps its quads onto a
// parallelogram of the world (ui_wdraw3d), into a world queue that the scene renders with its
// depth, so that a label floats at its place among the models.
#pragma once

#include "tolv/types.h"
#include "tolv/ui_draw.h"
#include "tolv/vmath.h"

struct c_item_t;

// One quad of a 3D window placed in the world.
struct ui_world_quad_t {
    ui_draw_item_t item;   // the quad as its view drew it, colour tinted; src borrowed like a
                           //   frame's draw list (valid until the window draws again)
    vec3 corners[4];       // world units: the texture's top-left, top-right, bottom-right,
                           //   bottom-left corner
};

// The quads the 3D windows of one frame put into the world, sized once and cleared every frame.
class TOLV_API ui_world_queue_t {
public:
    ui_world_quad_t* quads = nullptr;   // owned (host memory)
    u32 count = 0;
    u32 capacity = 0;
    u32 dropped = 0;                    // quads that did not fit this frame
    ui_draw_list_t scratch;             // one window's quads while they are mapped

    ui_world_queue_t() = default;
    ui_world_queue_t(const ui_world_queue_t&) = delete;
    ui_world_queue_t& operator=(const ui_world_queue_t&) = delete;
    ~ui_world_queue_t();

    // Sizes the queue once for that many quads; false when out of memory.
    [[nodiscard]] bool reserve(u32 quad_capacity);
    void clear()
    {
        count = 0;
        dropped = 0;
    }
};

// Runs a 3D window's per-frame operations (its handler's, then every view's), which the 2D
// window frame leaves to the window's owner. False for an item that is no inserted window or a
// window not shown with ui_show_world.
TOLV_API bool ui_wadvance3d(c_item_t* window);

// Draws a 3D window into the queue: the bounds of its views are mapped onto the parallelogram
// spanned by axis_x (the bounds' left to right) and axis_y (bottom to top), centred on position
// when centred is set, else with its bottom-left corner there. Every quad's colour is tinted by
// colour (AARRGGBB: alpha and each channel multiply). Returns the quads added; quads beyond the
// queue's capacity are counted in its dropped. 0 for an item that is no window shown with
// ui_show_world, an empty window or a null queue.
TOLV_API u32 ui_wdraw3d(c_item_t* window, ui_world_queue_t* queue, const vec3& position, const vec3& axis_x,
                        const vec3& axis_y, bool centred, u32 colour);
