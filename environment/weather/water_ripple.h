// A placeable marker that keeps rippling the level's water at its own position ("particles.
// water_ripple"), for example where a stream enters a pond: while it is in view it hands the
// water a ripple every ripple_rate seconds.
#pragma once

#include "module/base/object_e.h"

class water_ripple_t : public object_e {
public:
    vec3 box_range{50.0f, 50.0f, 50.0f};   // extent; x and z set the ripple's aspect; "box_range"
    f32 fade_speed = 2.0f;                  // fade rate of a ring, 1/s; "fade_speed"
    f32 scale_speed = 50.0f;                // growth of a ring, units/s on both axes; "scale_speed"
    f32 ripple_rate = 0.35f;                // seconds between two ripples; "ripple_rate"
    i32 type = 1;                           // material kind handed to the water (0 ripple, 1 foam);
                                            //   "type"
    f32 countdown = 0.0f;                   // seconds to the next ripple; runs only while in view
    f32 radius = 0.0f;                      // visibility radius, |box_range| + scale x fade speed

    // Exposed values: "box_range", "fade_speed", "scale_speed", "ripple_rate", "type", then the
    // spatial entity's.
    static const evalue_def_t defs[];
    // Init stages -10, 0 and 10.
    static const entity_stages_t init_stages;

    water_ripple_t();
    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "water_ripple"; }
    // Stage 0: the countdown starts at ripple_rate and the radius is set.
    i32 init(i32 stage) override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // While the sphere (position, radius) is in view the countdown runs by the frame time; when
    // it drops below 0 the water (when the level has one) gets a ripple and it starts again.
    void draw() override;
    // The box position +/- |box_range| per axis: grey in draw state 1, colour 0 in state 2.
    void edit_draw(i32 edit_state, edit_draw_list_t* list) override;

    // The frame's step with the view's answer and the frame time (what draw runs).
    void step(bool visible, f32 dt);
};
