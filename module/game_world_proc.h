// The running level: an entity processor that steps the physics at a fixed rate, runs its
// entities, keeps the lists of entities to pre-draw and draw, and draws the scene into the
// render queues. It owns the level's game bridge. Its entities and the subsystems above reach it
// as the game world interface (module/base/game_world.h). Exactly one world exists at a time;
// the game client creates and ends it.
#pragma once

#include "module/base/game_world.h"
#include "module/draw_profile.h"
#include "module/game_bridge.h"
#include "module/net_client_proc.h"
#include "tolv/data_cache.h"
#include "tolv/gfx_types.h"
#include "tolv/ui_world.h"

struct r_proto_t;
struct r_shader_inst_t;
struct queue_table_t;
struct gfx_drawable_t;

constexpr i32 world_priority = -500;
constexpr double physics_step = 1.0 / 30.0;     // s; the physics runs at this fixed step
constexpr size_t frame_data_size = 0x20000;     // bytes of the per-frame render data cache
constexpr u32 world_window_quads = 2048;         // quads the 3D windows of one frame put into the world
constexpr f32 sun_scale_bright_paths = 0.78f;   // sun colours on paths 5, 8, 10, 12 and 14
constexpr f32 sun_scale_other_paths = 0.9f;

// The physics accumulator shared by every world (seconds pending); it starts at 0 and is never
// reset, so a remainder carries into the next world.
extern double world_physics_pending;

// The network operations of the base are empty here: a world never talks to the network.
class game_world_proc : public net_client_proc, public game_world_t {
public:
    gfx_fbuffer_t* context = nullptr;     // render context while a scene renders, else null
    c_item_t* held_item = nullptr;        // counted: hold_item / drop_item
    data_cache_t frame_data;              // per-frame render data, freed after each queue pass
    game_bridge_t* bridge = nullptr;      // owned; destroyed in system state 2
    c_item_t* avatar_block = nullptr;     // borrowed: the avatar spawned by spawn_avatar (the processor holds it)
    i32 freeze_count = 0;                 // nesting of freeze
    vptrlist_t release_list;              // counted items released at the next scene render (nodes from list_pool)
    bool decals_enabled = true;
    const r_light_t* sun_light = nullptr; // borrowed from the environment
    const u8* fog = nullptr;              // borrowed from the environment; first byte non-zero: fog on
    bool reflection_dirty = true;         // the reflection cube must be redrawn
    i32 physics_steps = 0;                // steps run by this world
    draw_profile_t draw_profile;          // the last profiled draw pass
    ui_world_queue_t windows_3d;          // this frame's 3D windows; sized once, emptied by each render

    game_world_proc();
    ~game_world_proc() override;

    void handler() override;
    void system(i32 new_state) override;
    bool entity_insert(c_item_t* item) override;
    bool entity_remove(c_item_t* item) override;

    // Removes the level's windows, releases the deferred items and shuts the processor down.
    void end_world();
    void send(const net_message_t*) override {}
    void dispatch(u8, mbio_t*, u32, u16) override {}
    void receive() override {}
    // Freezes (nested) or thaws the world: a frozen world's handler does not run.
    void freeze(bool on);

    f32 frame_time() const override { return timer.get_delta(); }
    vtimer_t* world_timer() override { return &timer; }
    physproc* physics() override { return &phys; }
    i32 serial_number() const override { return serial; }
    game_bridge_t* world_bridge() override { return bridge; }
    c_item_t* held() const override { return held_item; }
    bool sky_dirty() const override { return reflection_dirty; }
    c_item_t* clone_script(const char* path) override { return spawn(path); }
    bool init_block(c_item_t* item) override { return init_eblock(item); }
    bool spawn_script(const char* name, const char* path, i32 mode) override;
    bool spawn_avatar(const char* path) override;
    // Nothing while decals are disabled ("g_shadows" below 2).
    c_item_t* project_decal(const vec3* from, const vec3* to, const cd_filter_t* filter, const char* path,
                            const void* description) override;
    const void* frame_copy(const void* source, size_t bytes) override { return frame_data.alloc(bytes, source); }
    // A model that cannot be made resident submits nothing.
    i32 queue_model_parts(c_item_t* model, const r_shader_inst_t* const* materials = nullptr) override;
    i32 queue_instance_model(c_item_t* instance) override;
    bool queue_proto(r_proto_t* proto) override;
    ui_world_queue_t* window_queue() override { return windows_3d.capacity ? &windows_3d : nullptr; }
    void hold_item(c_item_t* item) override;
    void drop_item(c_item_t* item) override;
    void mark_sky_dirty() override { reflection_dirty = true; }
    void set_sun_light(const r_light_t* light) override { sun_light = light; }
    void clear_sun_light() override { sun_light = nullptr; }
    void set_env_state(const env_state_t* state) override { fog = reinterpret_cast<const u8*>(state); }
    void clear_env_state() override { fog = nullptr; }

    // The draw pass; while "p_profile_draws" is on, every call is timed and the longest reported.
    void draw_entities() override;
    // Draws the scene from the camera into the context.
    void render_scene(gfx_fbuffer_t* target);
    // Redraws the reflection cube when dirty, on the paths that have one.
    void render_reflection(gfx_drawable_t* cube, i32 path);
    // Sorts and renders the queues in their fixed order.
    void queue_pass(gfx_fbuffer_t* target);

    // Turns the 3D windows' quads into prototypes of the "ui.3d" instance in the translucent
    // queue (game_world_windows.cpp); returns the prototypes queued.
    i32 queue_windows_3d();

private:
    void release_deferred();
    // queue_proto with the queue table already found (null: nothing queues).
    bool queue_proto_in(const queue_table_t* table, r_proto_t* proto);
    void render_sky(gfx_fbuffer_t* target, const placement_t* camera);
    void render_queue(gfx_fbuffer_t* target, const char* name);
};


// Steps the accumulator: adds the frame's delta and runs a step for every whole step pending
// above one (a remainder of exactly one step waits). Returns the steps to run.
i32 world_physics_steps(double frame_delta);
