// A normal tine: an abnormal tine's trunk plus the anchors where abnormal tines ("ab" bones) and,
// on a main beam, optional normal tines ("nr" bones) may grow.
#pragma once

#include "rules/antlers/antler_abnormal_tine.h"

class antler_normal_tine_t : public antler_abnormal_tine_t {
public:
    antler_bone_list_t abnormal_anchors;   // "ab0", "ab1", ...
    antler_bone_list_t normal_anchors;     // "nr0", "nr1", ...

    antler_normal_tine_t() = default;
    ~antler_normal_tine_t() override;

    u32 kind() const override { return antler_kind_normal_tine; }

protected:
    [[nodiscard]] bool read_bones(psm_t* info) override;
};
