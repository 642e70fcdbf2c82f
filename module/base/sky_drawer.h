// What the world process asks of the level's sky: drawing it around a camera, and the scroll of
// the cloud layers that the clouds' shader instance reads. The environment implements it; the
// world finds it on the entity of the bridge's environment slot, the one place it is looked up.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;

class sky_drawer_t {
public:
    sky_drawer_t(const sky_drawer_t&) = delete;
    sky_drawer_t& operator=(const sky_drawer_t&) = delete;

    // Queues the sky's batches for the frame, seen from camera (its rotation turns the sprites
    // towards the viewer; the drum is drawn around the origin of the current view).
    virtual void draw_sky(const placement_t* camera) = 0;
    // The cloud layers' texture scroll of the last draw_sky: u, v and two zeros.
    virtual void cloud_offsets(f32 out[4]) const = 0;

protected:
    sky_drawer_t() = default;
    ~sky_drawer_t() = default;   // the environment is destroyed as the entity it is
};

// The sky of the entity of an environment slot's item, or null (no item, no data, an entity
// without a sky): the one place the world turns its environment into a sky.
sky_drawer_t* sky_drawer_of(c_item_t* environment);
