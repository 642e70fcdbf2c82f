// What a level's entities and the subsystems above the world ask of the running game world:
// its clock, physics, per-frame render data, model queueing, spawning and cloning, decals, the
// sun light and environment state the scene draws with, and its bridge. The game world process
// implements it; everything else reaches it through game_world_of, which answers null for a
// processor of another kind.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
struct cd_filter_t;
struct r_light_t;
struct r_proto_t;
struct r_shader_inst_t;
class entity_proc_t;
class game_bridge_t;
class physproc;
class ui_world_queue_t;
class vtimer_t;

// The environment's fog and sky state record the scene draws with (nine words; a first byte
// that is not zero turns the fog on). Owned by the environment.
struct env_state_t;

class game_world_t {
public:
    game_world_t(const game_world_t&) = delete;
    game_world_t& operator=(const game_world_t&) = delete;

    // The last frame's delta at the world's time speed, seconds.
    virtual f32 frame_time() const = 0;
    // The world's clock (its time speed is changed and reverted around every frame).
    virtual vtimer_t* world_timer() = 0;
    // The physics processor the world's entities collide in; lives as long as the world.
    virtual physproc* physics() = 0;
    // The serial number that tells this world's blocks from those of the worlds before it.
    virtual i32 serial_number() const = 0;
    // The level's bridge, owned by the world; null once the world has been purged.
    virtual game_bridge_t* world_bridge() = 0;
    // The item the world holds for an entity (a sky), or null.
    virtual c_item_t* held() const = 0;
    // True while the reflection cube waits to be redrawn.
    virtual bool sky_dirty() const = 0;

    // A live copy of a script's entity block in the world, not yet initialised: the item of its
    // first entity (held by the world) or null with a message.
    [[nodiscard]] virtual c_item_t* clone_script(const char* path) = 0;
    // Runs the init stages of a cloned block; false when its first entity was discarded.
    [[nodiscard]] virtual bool init_block(c_item_t* item) = 0;
    // Clones and initialises; null when either step fails (the block is gone again then).
    [[nodiscard]] c_item_t* clone_block(const char* path)
    {
        c_item_t* item = clone_script(path);
        return item && init_block(item) ? item : nullptr;
    }
    // Spawns and initialises the level's map script in a bridge mode (bridge_mode_*); name is
    // the level folder the bridge keeps. False with a message when it cannot.
    [[nodiscard]] virtual bool spawn_script(const char* name, const char* path, i32 mode) = 0;
    // Spawns and initialises the avatar script and puts the avatar in the bridge's slot.
    [[nodiscard]] virtual bool spawn_avatar(const char* path) = 0;

    // Marks the world with the block of path where from-to first hits, with the description's
    // parameters (ground shadows, tyre tracks); the mark lives until the next scene render.
    // Null when decals are off or nothing is hit.
    virtual c_item_t* project_decal(const vec3* from, const vec3* to, const cd_filter_t* filter, const char* path,
                                    const void* description) = 0;
    // A copy of bytes of source in the world's per-frame render data, valid until the world's
    // next queue pass; null when the cache is full (reported).
    virtual const void* frame_copy(const void* source, size_t bytes) = 0;
    // Queues a prototype in the "default" table's queue that takes it, for this frame's drawing;
    // the prototype records the world. False when no queue takes it.
    virtual bool queue_proto(r_proto_t* proto) = 0;
    // The queue of this frame's 3D windows (ui_wdraw3d draws into it while the entities draw);
    // the scene renders it with the translucent things and empties it.
    virtual ui_world_queue_t* window_queue() = 0;
    // Queues every part of a model item with one copy of the current world matrix; materials,
    // when given, replace each part's (one per part). Returns the parts queued.
    virtual i32 queue_model_parts(c_item_t* model, const r_shader_inst_t* const* materials = nullptr) = 0;
    // Queues the model a behaviour instance item holds, as queue_model_parts does; 0 when the
    // instance cannot be made resident.
    virtual i32 queue_instance_model(c_item_t* instance) = 0;
    // Makes item the world's held item (counted; the previous one is dropped).
    virtual void hold_item(c_item_t* item) = 0;
    // Drops the world's reference on item (the held item is forgotten when it is this one).
    virtual void drop_item(c_item_t* item) = 0;
    // The reflection cube is redrawn at the next scene render.
    virtual void mark_sky_dirty() = 0;
    // Keeps or forgets the environment's sun light for scene drawing (borrowed).
    virtual void set_sun_light(const r_light_t* light) = 0;
    virtual void clear_sun_light() = 0;
    // Keeps or forgets the environment's fog and sky state for scene drawing (borrowed).
    virtual void set_env_state(const env_state_t* state) = 0;
    virtual void clear_env_state() = 0;

protected:
    game_world_t() = default;
    // A world is destroyed as the processor it is, which it names as its first base, so that the
    // world goes before the processor; game_world_of forgets it here.
    ~game_world_t();
};

// The game world a processor is, or null for none or a processor of another kind: the one
// place that turns a processor into its world. A world once found is found again by a compare.
game_world_t* game_world_of(entity_proc_t* proc);
// The bridge of the game world a processor is, or null (no world, a processor of another kind,
// a purged world).
game_bridge_t* game_world_bridge(entity_proc_t* proc);
