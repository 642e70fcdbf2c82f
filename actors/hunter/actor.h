// The actor base: a placed entity whose geom is driven by a rigid body, with a camera and
// placing on the ground. The hunter, the vehicles and the camera starters derive from it.
#pragma once

#include "world/entities/entities.h"

constexpr f32 actor_slope_limit = 0.7f;        // least ground normal y an actor stands on
constexpr f32 actor_ground_depth = 1000.0f;    // world units below the point searched for ground
constexpr f32 actor_ground_advance = 0.9f;     // sweep advance per test, in geom heights

class actor_t : public placed_entity_t {
public:
    phys_body_t* body = nullptr;   // rigid body of the geom; owned (host memory), made by the class

    actor_t();

    // Stage 0 detaches and frees the body first, then the geom and the engine's state go
    // (placed_entity_t).
    void destroy(i32 stage) override;
    // placed_entity_t's attachment; with a body too, the geom is bound to the body and the
    // body's slope limit becomes actor_slope_limit.
    void attach_body() override;
    // Stands the geom on the ground below a point: swept from the geom's height above the
    // point down to actor_ground_depth below it, unturned, with the filter of mode 0; the
    // position is where it stops, or the point itself when nothing lies below. Without a geom
    // the position is the point.
    virtual void place_on_ground(const vec3& point);

protected:
    // A body of the given mass in host memory (the inertia of a box of size); null, reported,
    // when the memory cannot be had.
    [[nodiscard]] phys_body_t* make_body(const vec3& size, f32 mass);
};
