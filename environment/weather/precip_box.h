// What rain and snow share: a box of particles that travels with the camera, pushed forward along
// the view, whose particles live in box-relative coordinates and move by their fall velocity plus
// the wind minus the box's own movement, so that they stay put in the world; a particle that
// leaves the box re-enters on the opposite side, one that comes into the nearest no-weather area
// goes back to the top. The particles are drawn through one render prototype with one vertex
// packet over arrays settled at init.
#pragma once

#include "tolv/entity.h"
#include "tolv/vmath.h"

struct c_item_t;
struct r_packet_t;
struct r_proto_t;
class no_weather_area_t;

constexpr u32 precip_name_size = 64;                 // bytes of "material_name", terminator included
constexpr f32 precip_off_intensity = 0.01f;          // an intensity not above this switches the box off
constexpr const char* precip_instance = "particle";  // shader instance of the prototype

// What a frame of the box reads of the environment and the camera.
struct precip_frame_t {
    vec3 wind;                         // current wind direction x wind speed, units per second
    const no_weather_area_t* area;     // the environment's current no-weather area, or null
    vec3 centre;                       // box centre this frame, world units
    vec3 ahead;                        // the world point one unit in front of the camera
    vec3 eye;                          // the camera's origin in the world
    mat4 camera;                       // camera to world: rotation rows, then the origin
};

class precip_box_t : public entity_t {
public:
    char material_name[precip_name_size] = {};   // empty: the "not found" material; "material_name"
    vec3 bounding_range;                         // half extents of the box, world units; "bounding_range"
    vec3 direction{-90.0f, 0.0f, 0.0f};          // fall direction as pitch, yaw, roll until init,
                                                 //   the unit vector after; "direction"
    f32 falling_speed = 0.0f;                    // units per second; "falling_speed"
    bool active = false;                         // drawn and moved while set
    bool first_frame = false;                    // the next drawn frame takes the centre as it is
    f32 intensity = 0.0f;                        // [0, 1], 0 while inactive
    u32 active_count = 0;                        // particles drawn now
    u32 colour = 0xFFFFFFFFu;                    // vertex colour, 0xAARRGGBB (env_colour_word)
    vec3 last_centre;                            // box centre of the last drawn frame
    c_item_t* material = nullptr;                // counted
    r_proto_t* proto = nullptr;                  // counted; the prototype queued each frame
    r_packet_t* packet = nullptr;                // counted; reads the arrays below while its
                                                 //   owner is this entity
    vec3* positions = nullptr;                   // vertex positions [vertex_capacity], in storage
    f32* texcoords = nullptr;                    // (u, v) per vertex, in storage
    u32* colours = nullptr;                      // colour per vertex, in storage
    u32 vertex_capacity = 0;                     // vertices the arrays hold
    u32 vertex_count = 0;                        // vertices the packet answers this frame
    void* storage = nullptr;                     // owned (host memory): the arrays and the
                                                 //   derived class's particle records

    // A box of the given half extents whose particles fall at speed units per second.
    precip_box_t(const vec3& range, f32 speed);
    ~precip_box_t() override;
    precip_box_t(const precip_box_t&) = delete;
    precip_box_t& operator=(const precip_box_t&) = delete;

    // Intensity from the weather [0, 1]; called by the environment.
    virtual void set_intensity(f32 value) = 0;
    // The vertex colour, four bytes r, g, b, a; called by the lighting while the intensity is
    // above 0.
    void set_color(const u8* rgba);

    // Wraps each axis of a box-relative point back into [-range, range]: a point that left the
    // box re-enters on the opposite side, however far it went; a point on a face stays.
    static void wrap(vec3* p, const vec3& range);
    // A random point of the box, uniform on each axis.
    static vec3 inside_box(const vec3& range);
    // A random point on the top of the box (y = range y).
    static vec3 top_of_box(const vec3& range);
    // Box centre from the camera: ahead + (ahead - eye) x range, component by component.
    static vec3 box_centre(const vec3& eye, const vec3& ahead, const vec3& range);

    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    // Places the box at the camera, moves the particles (unless the world is frozen), builds the
    // vertices and queues the prototype. Nothing without an environment.
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &stages; }
    const entity_stages_t* get_destroy_list() const override { return &stages; }

    // Moves the active particles by the box movement and the frame's fall and wind.
    virtual void update(const vec3& movement, f32 dt, const precip_frame_t& frame) = 0;
    // Builds the vertices of the active particles and says the matrix they are drawn with.
    virtual void build_vertices(const precip_frame_t& frame, mat4* world) = 0;

    static const entity_stages_t stages;   // init and destroy at stage 0

protected:
    // The shared part of init stage 0: the material, the arrays of vertices (with extra bytes of
    // the derived class's own records after them), the fall direction and the prototype.
    // False with a message when memory is short; extra is then null.
    bool setup(u32 vertices, u32 extra_bytes, void** extra);
    // What the frame reads of the environment: false when there is none.
    bool read_environment(precip_frame_t* frame) const;
    void release();
};
