// What the hunter asks of a ridable vehicle (the quad bike, the horse): where it stands, its
// drive input, the steps of getting on and off, and the factors the animals perceive. The
// operations follow object_e's in this slot order; a vehicle holds no state for them here.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

class vehicle_t {
public:
    // 1. The vehicle's position, world units.
    virtual void get_position(vec3* out) const = 0;
    // 2. Its orientation as pitch, yaw, roll in degrees (the vehicles answer the yaw alone).
    virtual void get_orientation(vec3* out) const = 0;
    // 3. Reads the rider's input for this frame.
    virtual void drive() = 0;
    // 4. The hunter has taken its seat and starts its mount animation.
    virtual void mount_complete() = 0;
    // 5. The mount has run its course (0.5 s after mount_complete): the ride begins.
    virtual void rider_setup() = 0;
    // 6. The hunter got off: the vehicle parks.
    virtual void dismount_done() = 0;
    // 7-9. Perception factors of a ridden vehicle, 0 to 1.
    virtual f32 get_scent() const = 0;
    virtual f32 get_noise() const = 0;
    virtual f32 get_visibility() const = 0;
    // 10. The rider's behaviour to play next on its riding channel, or -1.
    virtual i32 get_rider_behavior() const = 0;
    // 11. The registered class name ("actors.atv", "actors.horse").
    virtual const char* get_class_name() const = 0;

protected:
    vehicle_t() = default;
    ~vehicle_t() = default;   // never deleted through the interface
};
