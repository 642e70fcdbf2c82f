// A climbable place ("utility.ladder"): offered to the hunter through two map objects of the
// level controller, it hands the avatar a utility record on activation (climb on, user word 0)
// and takes it back (climb off, user word 1). Containers carry one as their first child; the
// placeable blind and tree stand own one and hear when the hunter climbs on and off.
#pragma once

#include "environment/utility/usable_markers.h"
#include "environment/utility/utility_user.h"
#include "module/base/activatable.h"
#include "module/base/object_e.h"

// The owner of a ladder (a blind, a tree stand): told 1 when the hunter climbs on, 0 when off.
class utility_owner_t {
public:
    virtual void utility_notice(i32 on) = 0;

protected:
    ~utility_owner_t() = default;   // never deleted through the interface
};
// Gives the owner interface of the owner's entity, or null.
using utility_owner_getter_fn = utility_owner_t* (*)(entity_base_t* entity);

constexpr f32 ladder_editor_rise = 100.0f;       // world units "enter_pos" lies above a new ladder
constexpr f32 ladder_editor_arrow = 25.0f;       // world units of the direction lines
constexpr i32 ladder_circle_segments = 128;      // most segments of the camera circle

class ladder_t : public object_e, public activatable_t {
public:
    // object_e's angles are "cam_ypr": the view angles on the utility.
    f32 cam_yaw = 60.0f;              // degrees; handed over, kept by the hunter
    f32 cam_pitch = 30.0f;            // degrees; half range of the pitch on the ladder
    f32 cam_offset = 0.0f;            // world units: camera distance from the place on it
    f32 cam_translation = 0.0f;       // world units: camera point along "cam_ypr" from the position
    f32 visibility = 0.1f;            // the hunter's visibility factor on it
    bool safe = true;                 // handed over, kept by the hunter
    i32 look_type = 0;                // usable_look_ladder or usable_look_entrance
    i32 state_type = 27;              // number of the HUD's posture view while on it
    vec3 enter_pos;                   // world units: where the hunter must stand to use it
    vec3 enter_ypr;                   // degrees: the direction the hunter must face
    f32 enter_angle = 120.0f;         // full opening of the facing cone, in radians; < 0 any direction
    f32 enter_range = 60.000004f;     // world units: greatest level distance from enter_pos
    i32 enter_type = utility_ladder;  // utility_* kind of entry
    bool in_use = false;              // from a climb on to a climb off
    c_item_t** markers[2] = {};       // the listed map objects' item slots; borrowed from the level controller
    c_item_t* owner = nullptr;        // the owner's entity item; counted, null without
    utility_owner_getter_fn owner_of = nullptr;   // its notification interface

    // Exposed values: the "cam_" and "enter_" values, "visibility", "safe", "look_type",
    // "state_type", then the spatial entity's.
    static const evalue_def_t defs[];
    static const entity_stages_t init_stages;     // -10, 0 (markers), 10
    static const entity_stages_t destroy_stages;  // 0

    ladder_t();
    ~ladder_t() override;
    ladder_t(const ladder_t&) = delete;
    ladder_t& operator=(const ladder_t&) = delete;
    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "ladder"; }
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    // The camera direction and arm, the entry and its direction, the camera circle.
    void edit_draw(i32 edit_state, edit_draw_list_t* list) override;
    // The camera circle of radius "cam_offset" round the camera point, level, in the open frame;
    // nothing while "cam_offset" is 0.
    void edit_draw_3d(i32 edit_state) override;
    // A new ladder's "enter_pos" lies 100 above its position in z.
    void edit_set_initial() override;

    // User word 0 (climb on): the squared level distance of the avatar from "enter_pos" when it
    // stands within range facing into the cone; 1 (climb off): 0 while in use. Else -1.
    f64 use_priority(i32 user) override;
    void activated(i32 user) override;

    // The record handed to the avatar.
    utility_rec_t record() const;
    // The camera point: the position plus "cam_translation" along "cam_ypr".
    vec3 camera_point() const;
    // The closed ring of the camera circle, its first point repeated at the end: cam_offset x 2 pi
    // x 0.06666667 segments, rounded, in [1, 128]; the points written (0 while "cam_offset" is 0).
    // ring holds ladder_circle_segments + 1 points.
    i32 camera_ring(vec3* ring) const;
    // Sets the owner told of climbs on and off (one reference on its item); null clears it.
    void set_owner(c_item_t* owner_item, utility_owner_getter_fn getter);
    // Marks the ladder taken or free; the owner hears of a change.
    void set_in_use(bool taken);

private:
    utility_user_t* lock_avatar(c_item_t** held) const;
    void notify_owner(i32 on);
};

// The ladder of an entity, or null for another kind.
ladder_t* ladder_of(entity_base_t* entity);
// The activatable side of a ladder entity (the map objects' getter).
activatable_t* ladder_activatable(entity_base_t* entity);
