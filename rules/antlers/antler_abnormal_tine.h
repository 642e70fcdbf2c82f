// An abnormal tine: a part with trunk bones, measured along them, that carries no further tines.
// It is also the base of the parts that do carry tines.
#pragma once

#include "rules/antlers/antler_part.h"

class antler_abnormal_tine_t : public antler_part_t {
public:
    antler_bone_list_t trunk;   // "trunk0", "trunk1", ...: from the base (0) to the tip

    antler_abnormal_tine_t() = default;
    ~antler_abnormal_tine_t() override;

    u32 kind() const override { return antler_kind_abnormal_tine; }
    // The sum of the distances between consecutive trunk-bone origins, each carried by its bone
    // matrix and then the frame, in inches.
    f32 length_under(const mat4& frame) const override;

protected:
    [[nodiscard]] bool read_bones(psm_t* info) override;
};
