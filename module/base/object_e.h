// The entity with a place in the world: a position, an orientation as an angle triple and the
// transform built from them, optionally combined once with a parent transform, plus the
// direction vector, tuning values and words its derived classes read. Most level entities
// (placed entities with collision, actors, projectiles, animals, decals, equipment) derive
// from it.
#pragma once

#include "tolv/entity.h"
#include "tolv/evalue.h"
#include "tolv/vmath.h"

// Bit of entity_base_t::eflags that every spatial entity carries.
constexpr u32 object_eflag_spatial = 0x1;
// Class-family bit of entity_base_t::parent_types that marks a spatial entity.
constexpr u32 object_parent_type = 0x1;

class object_e : public entity_t {
public:
    vec3   prev_position;               // position when the last init stage -10 ran; world units
    vec3   position;                    // world units; exposed as "position"
    vec3   angles;                      // degrees: pitch in x, yaw (heading about +y) in y, roll
                                        //   in z; what the placement and transform use
    vec3   angles_extra;                // three more angles, 0 at construction; derived classes'
    f32    volume = 1.0f;               // sound volume factor; exposed as "volume"
    vec3   direction{0.0f, 1.0f, 0.0f}; // direction vector, up at construction; exposed as
                                        //   "rotation", where level files give it; derived
                                        //   classes turn it into their orientation
    i32    direction_word = 0;          // follows the direction; derived classes'
    bool   useable = false;             // the player may use the entity; exposed as "useable"
    f32    tuning[6] = {240.0f, 60.0f, 60.0f, 120.0f, 120.0f, 120.0f};   // read by derived classes
    i32    class_words[7] = {0, 0, 0, 3, 0, 0, 0};                       // read by derived classes
    axial_t parent_transform;           // outer frame for the next build_transform; identity
                                        //   when none is pending
    bool   parent_pending = false;      // parent_transform is combined into the next
                                        //   build_transform only

    // Exposed values, newest first: "useable", "rotation", "position", "volume". A derived
    // class ends its own chain with a pointer to defs.
    static const evalue_def_t defs[];
    // Init stages -10 (the previous position is taken) and 10.
    static const entity_stages_t init_stages;

    // At the origin, unrotated, volume 1.0, direction (0, 1, 0); on the world's draw list.
    object_e();

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "object_e"; }
    // Stage -10 copies the position into prev_position; every stage then runs entity_t's init
    // and answers its result. Derived inits call this first and return at once when it is not 0.
    i32 init(i32 stage) override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }

    // The operations spatial entities append, in slot order.
    // Position, scale 1.0 and the orientation of the angle triple; nothing for a null out.
    virtual void get_placement(placement_t* out) const;
    // Where a view of this entity is taken from; a spatial entity answers its placement.
    virtual void get_camera(placement_t* out) const { get_placement(out); }
    // The local-to-world matrix and its inverse: rotated by the angles, then moved to the
    // position, then carried by a pending parent transform (which is consumed). Either output
    // may be null.
    virtual void build_transform(mat4* matrix, mat4* inverse);

    // With a pair, stores it as the outer frame of the next build_transform; with null, forgets
    // a pending one.
    void set_parent_transform(const axial_t* pair);
};
