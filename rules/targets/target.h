// The base of everything shot at on a range: a spatial entity that projectiles find through the
// shootables manager, that announces itself to the level's test range, knows the level's bullet
// hole and owns the collision shapes it put into the physics world.
#pragma once

#include "ai/ai.h"
#include "module/base/object_e.h"
#include "tolv/types.h"

class cd_geo_t;
class game_bridge_t;
struct shootable_node_t;

// Bit of entity_base_t::eflags every range target carries.
constexpr u32 target_eflag = 1u << 9;
// Name of the impact bit a target draws as its bullet hole.
constexpr const char* target_bullet_hole_name = "bullet_hole2";

class target_t : public object_e, public projectile_target_t {
public:
    shootable_node_t* shootable = nullptr;   // the shootables manager's node; null when never joined
    i32 bullet_hole_bit = -1;                // the level's "bullet_hole2" bit, -1 none
    cd_geo_t** shapes = nullptr;             // owned array; each shape counted (one reference)
    u32 shape_capacity = 0;                  // 16 at the first shape, doubles when full
    u32 shape_count = 0;
    f32 time_scale = 1.0f;                   // multiplies the frame time of moving targets

    static constexpr u32 initial_shape_capacity = 16;

    // Stages -10 (shootables manager, test range) and 10 (bullet hole) besides object_e's.
    static const entity_stages_t init_stages;
    // Stage 0: leaves the shootables manager.
    static const entity_stages_t destroy_stages;

    target_t();
    ~target_t() override;
    target_t(const target_t&) = delete;
    target_t& operator=(const target_t&) = delete;

    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    // The operations range targets append, in slot order.
    // Forgets every hit the target shows.
    virtual void clear_hits() = 0;
    // Whether the target takes part in the game now.
    virtual bool is_active() const { return true; }
    virtual void idle_hook(intptr_t argument) { (void)argument; }
    // A mini game moved to level.
    virtual void set_level(u32 level) { (void)level; }

    // The bridge of the world the target runs in, or null.
    game_bridge_t* bridge() const;
    // The target interface of a registered entity's data; null for anything but a target.
    static projectile_target_t* target_of(void* entity_data);
    // Appends a shape to the list, doubling it when full; false (reported) without memory.
    [[nodiscard]] bool append_shape(cd_geo_t* shape);
};
