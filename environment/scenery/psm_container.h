// A single static model that lives in a hunt as its own entity ("psm.container"): it collides
// through its mesh, may loop an animation (advanced only while it is in view) and shows its
// "day" parts by day and its "night" parts at night.
#pragma once

#include "environment/scenery/psm_model.h"

constexpr f32 psm_day_night_period = 60.0f;   // s between two looks at the time of day
constexpr f32 psm_day_begins = 7.0f;          // hour of the day; day is strictly between the two
constexpr f32 psm_day_ends = 19.0f;

class psm_container_t : public psm_model_t {
public:
    char model_anim[psm_model_name_size] = {};   // animation file played on the model; empty for
                                                 //   none; "model_anim"
    f32 radius = 1.0f;                           // bounding radius around the position, units
    axial_t transform;                           // the model's transform and its inverse
    bool geom_inserted = false;                  // the geom is in the world's physics
    f32 day_night_countdown = 0.0f;              // s to the next look at the time of day

    // Exposed values: "model_anim", then the static model base's.
    static const evalue_def_t defs[];
    // Init stages -10, 0 and 10; destroy stage 0.
    static const entity_stages_t init_stages;

    psm_container_t();
    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "psm_model"; }
    // Stage 0: the model (reported when def_name gives none), its animation, radius and
    // transform.
    i32 init(i32 stage) override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // Stage 0: the model, then the geom leaves the physics; then the placed entity's destroy.
    void destroy(i32 stage) override;
    // Every 60 s the day and night parts follow the time of day.
    void handler() override;
    // In view: the animation advances by the frame time and the model is queued.
    void draw() override;
    // The mesh of the model's visible parts (scaled), placed and turned as the model, owned by
    // this entity and inserted into the world's physics.
    bool build_geom(c_item_t* psx_item) override;

    // Shows or hides the day and night parts for an hour of the day (taken modulo 24).
    void show_parts_for(f32 hour);
    // The draw's step with the view's answer and the frame time.
    void step_view(bool visible, f32 dt);
};
