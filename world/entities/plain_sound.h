// The sound emitter levels place ("sounds.plain_sound"). In the editor a new min_dist sets
// max_dist to ten times it, in place of the base's range corrections.
#pragma once

#include "world/entities/sound_emitter.h"

class plain_sound_t : public sound_emitter_t {
public:
    bool edit_val_changed(const char* value_name, i32 index, const char* old_text, const char* new_text,
                          edit_trace_fn trace, edit_move_fn move) override;
};
