// The sky ("world.sky"): a map folder drawn around the camera. It reads the folder's chunks like
// the level's map but has no visibility tree and no collision, never ages its chunks out, and
// draws every mesh flagged for the fallback draw moved by the camera's position less its own,
// so the sky keeps its place around the viewer. The world holds its item while it lives.
#pragma once

#include "world/map/world_map_e.h"

class world_sky_t : public world_map_e {
public:
    f32 placement[16] = {};   // the translation the meshes are queued with, rebuilt every draw
    vec3 offset;              // camera position less the entity position, last draw

    // Init stage -10 reads mesh.dat; destroy stage 0 lets the world's hold go.
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    void handler() override {}
    void draw() override;
    const char* get_default_name() const override { return "sky"; }
};
