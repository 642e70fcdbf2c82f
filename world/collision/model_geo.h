// Collision of an animated or static model: a mesh over the model's visible parts (scaled) whose
// segment test confirms every hit against the model instance's exact part geometry through the
// model plug-in, and remembers the last confirmed answer for a repeated segment.
#pragma once

#include "tolv/c_item.h"
#include "tolv/vmath.h"
#include "world/collision/cd_geo_mesh.h"

class model_geo_t : public cd_geo_mesh_t {
public:
    mutable vec3 last_start;           // segment of the last confirmed answer (3.37e38: none yet)
    mutable vec3 last_delta;
    mutable float last_t = -1.0f;      // negative: the last answer was a miss
    c_item_t* instance = nullptr;      // the model instance item for the exact tests (counted)
    axial_t model_xf;                  // model frame -> geom frame (rotation, then scale)
    void* block = nullptr;             // corners, indices and matters of every part; owned

    model_geo_t(c_item_t* instance_item, void* data_block, u32 part_count);
    ~model_geo_t() override;

    // Builds the geom of a model instance's visible parts, corners scaled; null when no part is
    // visible or when the geom cannot be built (the instance cannot be read, no memory: reported,
    // naming the model, and *failed set when given). The model item names the model in messages.
    static model_geo_t* create(c_item_t* model_item, c_item_t* instance_item, const vec3* scale, bool own_copy,
                               bool* failed = nullptr);
    using cd_geo_mesh_t::set_transform;   // the mesh's rotation of its copied corners
    // Model transform := rotation by q, then scale.
    void set_transform(const vec3* scale, const quat_t* q);
    i32 collide_segment(const vec3* start, const vec3* delta, u32 feature, float* t, u32 spare) const override;
};
