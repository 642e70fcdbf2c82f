// A box marking a place for the editor ("helpers.box_helper"), 100 units along each axis unless
// the level says otherwise.
#pragma once

#include "world/entities/helper.h"

class box_helper_t : public helper_t {
public:
    box_helper_t() { size = vec3(100.0f, 100.0f, 100.0f); }
    const char* get_default_name() const override { return "dummy_box"; }
    // The twelve edges of the box around the position, half the size to each side, as one lines
    // command in the helper's colour; in every draw state.
    void edit_draw(i32 edit_state, edit_draw_list_t* list) override;
};
