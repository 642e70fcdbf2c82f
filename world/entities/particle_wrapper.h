// A particle emitter placed in the level ("particles.particle_wrapper"): owns a particle system
// loaded from its definition, placed at the entity and turned by its rotation angles, steps it
// every frame and queues what it draws while its sphere is in view.
#pragma once

#include "module/base/object_e.h"

class particle_system_t;

constexpr u32 particle_def_name_size = 64;   // bytes of "def_name", terminator included

class particle_wrapper_t : public object_e {
public:
    f32 visible_radius = 1.0f;                       // world units; "visible_radius"
    char def_name[particle_def_name_size] = {};      // particle definition; "def_name"
    bool rotate_speed_acc = true;                    // turn flow speed and acceleration; "rotate_speed_acc"
    bool use_partlab_displacement = true;            // keep the definition's spread; "use_partlab_displacement"
    vec3 displacement;                               // spread used otherwise; "displacement"
    vec3 rotation;                                   // yaw, pitch, roll of the emitter, degrees; "rotation"
    particle_system_t* system = nullptr;             // owned (host memory); 0 before init stage 0

    // Exposed values: "visible_radius", "def_name", "rotate_speed_acc",
    // "use_partlab_displacement", "displacement", "rotation", then the spatial entity's (whose
    // "rotation" the wrapper's own hides).
    static const evalue_def_t defs[];
    // Init stages -10, 0 and 10.
    static const entity_stages_t init_stages;

    ~particle_wrapper_t() override;
    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "particle_wrapper"; }
    // Stage 0 builds and loads the system; -1 with a message when there is no memory for it.
    i32 init(i32 stage) override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    void destroy(i32 stage) override;
    void handler() override;
    void draw() override;
    // The emission volume in the world: the box from -displacement / 2 to +displacement / 2
    // turned by the rotation and placed at the position, as the bounds of its corners.
    bool edit_get_range(vec3* min, vec3* max) const override;
    // The edges of the emission volume as one lines command, white.
    void edit_draw(i32 edit_state, edit_draw_list_t* list) override;

private:
    void free_system();
    // The emission volume's frame: turned by the rotation, then moved to the position.
    void volume_frame(mat4* out) const;
};
