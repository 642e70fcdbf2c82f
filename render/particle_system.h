// A particle emitter: reads one particle definition, emits camera-facing quads from a point at
// a steady rate, moves, grows, spins, fades and colours them over their life, and builds two
// triangles per live particle into the arrays the vertex packet of the render prototype its
// owner queues reads.
#pragma once

#include "tolv/bmem_manager.h"
#include "tolv/c_item.h"
#include "tolv/randomizer.h"
#include "tolv/render_queue.h"
#include "tolv/vdatalist.h"
#include "tolv/vmath.h"

class def_pool_t;

// One live particle: a record of the system's block pool (the list's links sit in front of it).
struct particle_t {
    f32 life;               // seconds left
    f32 angle;              // degrees
    f32 spin;               // degrees per second
    f32 scale_x, scale_y;   // size scales, 1 at birth plus the spread
    vec3 velocity;          // world units per second
    vec3 acceleration;      // world units per second²
    vec3 position;          // world space
    f32 alpha;              // 0..1
    u32 colour;             // alpha in the top byte, 0xRRGGBB below
};

constexpr i32 particle_vertices = 6;              // two triangles per particle
constexpr u32 particle_storage_bytes = 144;       // per particle: 6 x (12 position + 8 uv + 4 colour)
constexpr i32 particle_max_count = 4096;          // largest max_count a definition may ask for
constexpr i32 particle_palette_keys = 5;
constexpr f32 particle_never = 1e13f;             // seconds: a timer that does not run out
constexpr const char* particle_instance = "particle";   // the shader instance the prototype starts with

class particle_system_t {
public:
    u32 vertex_count = 0;                    // vertices built by the last draw (6 per particle)
    void* storage = nullptr;                 // max_count x 144 bytes; owned (mem_sys_alloc)
    vec3* positions = nullptr;               // 6 per particle, in storage
    f32* texcoords = nullptr;                // 6 pairs per particle, in storage
    u32* colours = nullptr;                  // 6 per particle, in storage
    i32 pal_key_pos[particle_palette_keys] = {0, 0, 0, 0, 255};   // 0 = birth, 255 = death [0, 255]
    u32 pal_key_color[particle_palette_keys] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    u32 palette[256] = {};                   // colour by remaining life: 255 at birth, 0 at death
    i32 max_count = 0;                       // most particles alive at once [0, 4096]
    bool list_order_up = false;              // new particles go to the end of the list
    bool blend_alpha = false;                // alpha decays by alpha_blend_coef per second
    bool emitting = true;                    // owners switch it
    f32 live_time = 3.0f;                    // seconds [> 0]
    f32 scale_acc = 0.0f;                    // growth of both scales per second
    f32 rotation = 0.0f;                     // a particle spins at up to rotation / live_time degrees per second
    f32 alpha_blend_coef = 0.03f;            // alpha factor per second with blend_alpha
    f32 base_alpha = 1.0f;                   // alpha at birth
    vec3 flow_speed{1.0f, 10.0f, 1.0f};      // initial velocity, emitter space
    vec3 flow_acc{0.0f, 10.0f, 0.0f};        // acceleration, emitter space
    f32 size_x = 16.0f, size_y = 16.0f;      // half width and height at scale 1
    f32 size_var_x = 0.0f, size_var_y = 0.0f;// spread of the size scales
    vec3 displacement{15.0f, 0.0f, 15.0f};   // spread of the birth position per axis, emitter space
    u32 tint = 0xFFFFFFFF;                   // every vertex colour is scaled by it (owners set it)
    bmem_manager_t pool;                     // particle records, 64 a block
    vdatalist_t particles;                   // the live particles over the pool
    randomizer_t random;                     // sizes, acceleration spread and spin
    vec3 position{0.0f, 0.0f, 0.0f};         // emitter, world space (owners set it)
    quat_t orientation;                      // emitter orientation (owners set it)
    vec3 drift{0.0f, 0.0f, 0.0f};            // emitter drift, world units per second: added to
                                             //   every live particle's motion (owners set it,
                                             //   the wind for an animal's dust)
    mat4 orientation_matrix = mat4::identity(); // rotation used for emission (owners set it)
    c_item_t* material = nullptr;            // the definition's material; counted
    r_proto_t* proto = nullptr;              // the prototype the vertices are drawn with; counted.
                                             //   Owners may give it another particle instance.
    f32 emit_timer = particle_never;         // seconds until the next emission
    f32 emit_interval = particle_never;      // seconds between emissions
    f32 inv_live_time = 1.0f / 3.0f;         // 1 / live_time

    particle_system_t();
    virtual ~particle_system_t();
    particle_system_t(const particle_system_t&) = delete;
    particle_system_t& operator=(const particle_system_t&) = delete;

    // Loads a particle definition file (".def") through the cache. A file that does not load
    // leaves the system as it was; false then.
    bool load(const char* path);
    // Empties the system and reads the object "particle" of a definition pool. Without that
    // object the system stays empty and emits nothing. Bad values are clamped or refused with
    // "[particle_system_t] ..." messages. False when the system cannot emit afterwards.
    bool read_def(const def_pool_t* pool, const char* path);

    // Ages, moves and fades every particle and emits new ones by the timer (dt in seconds).
    virtual void update(f32 dt);
    // Builds the vertices of every live particle in the world, each quad facing the camera: its
    // centre goes through world x view from the render back end into the camera's frame, its half
    // axes lie along the camera's right and up there, and the corners return to the world by the
    // camera's placement (the view's inverse), so the prototype draws with no world matrix. Either
    // matrix is the identity without the back end's hook. Returns the prototype that draws them,
    // with a reference for the caller to queue it and drop; null when none is alive.
    virtual r_proto_t* draw();

    // Rebuilds the palette from the keys.
    void build_palette();

private:
    // Gives the prototype its vertex packet over the storage arrays, once: with a back end that
    // hands out packets, at construction or else at the first load that allocates storage.
    void bind_packet();
    void clear();
    void set_emission_timing();
    void emit();
    f32 gaussian() const;
};
