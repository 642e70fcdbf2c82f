// A placed object of a kind of "/defs/containers.def" ("utility.edit_container"): its model,
// collision, animation, looping sound and map icon, and optionally a ladder child that lets the
// hunter climb to its camera point. The level load and the editor build it with set_container.
#pragma once

#include "module/base/object_e.h"

class def_obj_t;
class def_pool_t;
class cd_geo_t;
class ladder_t;

constexpr const char* containers_def_path = "/defs/containers.def";
constexpr u32 edit_container_flag_bit = 0x100;   // bit 8 of the engine flag word

class edit_container_t : public object_e {
public:
    c_item_t* model = nullptr;        // the model instance; owned (psm_free), null without
    f32 radius = 1.0f;                // world units: bounding radius around the position
    cd_geo_t* collision = nullptr;    // built from the model; owned, in the physics while set
    u8 animated = 0;                  // the model's animation advances while it is drawn
    u8 drawn = 0;                     // the model was in view at the last draw
    u8 avoid_by_animals = 0;          // "avoid_by_animals" of the kind, for the animals
    axial_t matrix;                   // the model's world transform and its inverse (gfx_push_load)
    c_item_t* ladder = nullptr;       // the "utility.ladder" first child's item; counted, null without
    i32 cam_point_bone = -1;          // the model's "cam_point" bone, -1 without
    i32 enter_bone = -1;              // the model's "enter" bone, -1 without
    intptr_t sound = 0;               // looping positional sound; owned, 0 without

    static const entity_stages_t init_stages;     // -10, 0 (ladder child, container list), 10
    static const entity_stages_t destroy_stages;  // 0

    edit_container_t();
    ~edit_container_t() override;
    edit_container_t(const edit_container_t&) = delete;
    edit_container_t& operator=(const edit_container_t&) = delete;
    const char* get_default_name() const override { return "edit_container"; }
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    // The model's time advances by the frame time after a frame in which it was drawn.
    void handler() override;
    // The model while its bounding sphere is in view, placed by its own world matrix whatever
    // matrix is current; the collision lines under "g_colbox".
    void draw() override;

    // Builds the container of a mission entry ("type", "orientation", "position", "look") from
    // its kind in the containers pool; false (reported "Cannot find container %s") for a kind the
    // pool lacks, the container then left empty. A second call releases what the first built.
    bool set_container(const def_obj_t* entry, const def_pool_t* containers);
    // The ladder child, or null.
    ladder_t* get_ladder() const;

private:
    void release_parts();
};

// The container of an entity, or null for another kind.
edit_container_t* edit_container_of(entity_base_t* entity);
