// The editor camera; registered as "actors.edit_starter". It looks straight down from a height
// above the ground that its zoom level sets, pans over the level within the level's bounds, opens
// the editor's main window at its first draw, and maps between the screen and the world for the
// editor: points to screen pixels of the UI reference screen, and screen pixels to the ground.
#pragma once

#include "module/base/object_e.h"

struct c_item_t;

constexpr u32 edit_zoom_levels = 4;
constexpr f32 edit_zoom_heights[edit_zoom_levels] = {1000.0f, 2500.0f, 5000.0f, 12500.0f};   // world units above the ground
constexpr f32 edit_pan_speeds[edit_zoom_levels] = {5000.0f, 12500.0f, 25000.0f, 35000.0f};   // world units a second
constexpr f32 edit_pan_dead = 0.0001f;   // least pan input that moves the camera
constexpr f32 edit_pan_step = 0.1f;      // s: longest frame time a pan step takes
constexpr f32 edit_far_margin = 50.0f;   // world units the far clip reaches past the level's bottom

class edit_starter_t : public object_e {
public:
    u32 zoom = 0;                 // zoom level [0, edit_zoom_levels)
    vec3 bounds_min;              // the level's bounds, world units; read from the level's map
    vec3 bounds_max;              //   (bounds_known false until it has one)
    f32 pan_x = 0.0f;             // pan input along x, set by the editor screen [-1, 1]
    f32 pan_z = 0.0f;             // pan input along z
    bool window_opened = false;   // the editor window was opened (at the first draw)
    mat4 view_projection = mat4::identity();   // world to clip space of the current view
    mat4 inverse_projection = mat4::identity();// clip space back to the camera's frame
    mat4 camera_rotation = mat4::identity();   // the camera's frame turned into the world
    bool view_dirty = true;       // the matrices are rebuilt at the next draw
    bool bounds_known = false;    // bounds_min and bounds_max hold the level's bounds
    c_item_t* window = nullptr;   // borrowed from the bridge's window list: the editor window, or null

    // Init stages -10 and 0.
    static const entity_stages_t init_stages;

    edit_starter_t();

    const char* get_default_name() const override { return "edit_starter"; }
    // Pans by the pan inputs: min(frame time, edit_pan_step) x the zoom level's pan speed.
    void handler() override;
    // Stage 0: the pointer shows and the scene is ready; the scene is seen from here.
    i32 init(i32 stage) override;
    // Stage 0 gives the camera back.
    void destroy(i32 stage) override;
    // Opens the editor window at the first draw; after the view changed, rebuilds the matrices
    // and has the editor screen lay out its labels and map marker again.
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // Its position, looking straight down.
    void get_camera(placement_t* out) const override;

    // The zoom level, at most edit_zoom_levels - 1. A change moves the scene's far clip and
    // places the camera again; the same level again does nothing.
    void set_zoom(u32 level);
    // Holds x and z within the level's bounds and stands the camera the zoom level's height
    // above the ground below it.
    void place_camera();
    // The pixel of the UI reference screen (x right, y up) where a world point appears; false,
    // outputs untouched, for a point that is not in front of the camera.
    [[nodiscard]] bool project_point(const vec3& point, f32* x, f32* y) const;
    // project_point for count points: x and y of each output are its pixel, z its distance ahead
    // of the camera (0 or less: not in front; its pixel is then (0, 0)).
    void project_points(const vec3* in, vec3* out, u32 count) const;
    // The ground under a pixel of the UI reference screen: the ray from the camera through it,
    // down to the level's bottom, traced against the level. False when it hits nothing.
    [[nodiscard]] bool pick_ground(f32 x, f32 y, vec3* out) const;
    // The world point distance units from the camera along the ray through a pixel of the UI
    // reference screen: where a line drawn into the scene shows at that pixel. False, out
    // untouched, before the view has its matrices.
    [[nodiscard]] bool unproject_point(f32 x, f32 y, f32 distance, vec3* out) const;

private:
    // The unit direction from the camera through a pixel of the UI reference screen.
    bool ray_through(f32 x, f32 y, vec3* direction) const;
    // Reads the level's bounds from the level's map; false without one.
    bool refresh_bounds();
    void rebuild_view();
};
