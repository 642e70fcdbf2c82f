// A static model placed in the mission editor; registered as "psm.static" (default name
// "psm_static"). It has no behaviour in a hunt: when the level is saved, every static hands
// itself to one merge server and the first post-save writes their merge as a single
// "psm.server" entity.
#pragma once

#include "environment/scenery/psm_model.h"

class psm_static_t : public psm_model_t {
public:
    u32 merged_in = 0;                      // the merge this static joined last; 0 none

    psm_static_t();
    ~psm_static_t() override;

    const char* get_default_name() const override { return "psm_static"; }
    // Joins this save's merge. A static that already joined the current merge shows that an
    // earlier save never reached its post-save: that merge is dropped and a new one begins.
    bool edit_save(void* context, const char* level, i32 number, const vec3* vector, edit_writer_fn writer) override;
    // The first post-save of a save writes the merge and forgets it; later ones write nothing.
    bool edit_post_save(void* context, const char* level, i32 number, const vec3* vector,
                        edit_writer_fn writer) override;
};
