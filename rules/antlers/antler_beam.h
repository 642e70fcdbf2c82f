// A main beam: a normal tine's trunk and anchors plus the primary anchors ("pr" bones) where the
// tines that always grow sit, the "inner" bone the inner spread is taken at, and the tip (its last
// trunk bone) the tip spread is taken at.
#pragma once

#include "rules/antlers/antler_normal_tine.h"

class antler_beam_t : public antler_normal_tine_t {
public:
    antler_bone_list_t primary_anchors;   // "pr0", "pr1", ...
    mat4 inner = mat4::identity();        // the "inner" bone; identity when the model has none
    mat4 tip = mat4::identity();          // the last trunk bone; identity without trunk bones

    antler_beam_t() = default;
    ~antler_beam_t() override;

    u32 kind() const override { return antler_kind_beam; }

protected:
    [[nodiscard]] bool read_bones(psm_t* info) override;
};
