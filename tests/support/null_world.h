// A game world that does nothing and answers nothing: the base of the test doubles that stand in
// for the game world process, each overriding only what its test watches.
#pragma once

#include "module/base/game_world.h"

// Keeps no state, so each answer is a constant whatever was called before: queries give zero, null
// or false, and the void methods drop their arguments.
class null_world_t : public game_world_t {
public:
    // Zero means no time passes in a frame; a double whose code divides by the frame time has to
    // override this.
    f32 frame_time() const override { return 0.0f; }
    vtimer_t* world_timer() override { return nullptr; }
    physproc* physics() override { return nullptr; }
    i32 serial_number() const override { return 0; }
    game_bridge_t* world_bridge() override { return nullptr; }
    c_item_t* held() const override { return nullptr; }
    bool sky_dirty() const override { return false; }
    c_item_t* clone_script(const char*) override { return nullptr; }
    bool init_block(c_item_t*) override { return false; }
    bool spawn_script(const char*, const char*, i32) override { return false; }
    bool spawn_avatar(const char*) override { return false; }
    c_item_t* project_decal(const vec3*, const vec3*, const cd_filter_t*, const char*, const void*) override
    {
        return nullptr;
    }
    // Null for any size, even a non-zero one: nothing is copied, so code that reads the copy needs
    // a double that makes one.
    const void* frame_copy(const void*, size_t) override { return nullptr; }
    bool queue_proto(r_proto_t*) override { return false; }
    ui_world_queue_t* window_queue() override { return nullptr; }
    i32 queue_model_parts(c_item_t*, const r_shader_inst_t* const*) override { return 0; }
    i32 queue_instance_model(c_item_t*) override { return 0; }
    // Takes no hold of the item: held() still answers null afterwards, so a double that watches
    // holding overrides both.
    void hold_item(c_item_t*) override {}
    void drop_item(c_item_t*) override {}
    // sky_dirty() stays false after this call.
    void mark_sky_dirty() override {}
    void set_sun_light(const r_light_t*) override {}
    void clear_sun_light() override {}
    void set_env_state(const env_state_t*) override {}
    void clear_env_state() override {}
};
