// The model part of a behaviour description: the model file and its animations, loaded once
// per description (init) and instantiated once per animated object (instantiate_psm).
#pragma once

#include "render/pba_info.h"
#include "tolv/c_item.h"

class psm_info_t {
public:
    // Maps the description's model, checks that an instance can be made and adds every animation
    // file to learn its plug-in index and length. False (reported) on any failure; the model item
    // is then released.
    [[nodiscard]] static bool init(pba_info_t* info);
    // A model instance with every animation file added in table order (so the indices stored by
    // init hold), or null (reported).
    static c_item_t* instantiate_psm(pba_info_t* info, i32 parameter, u32 flags);
};
