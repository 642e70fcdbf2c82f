/*
 * Lets min_dist drive max_dist in the editor, 50 giving 500; any other name, or null, changes
 * nothing.
 */
#include "world/entities/plain_sound.h"

#include <strings.h>

bool plain_sound_t::edit_val_changed(const char* value_name, i32, const char*, const char*, edit_trace_fn,
                                     edit_move_fn)
{
    if (!value_name || strcasecmp(value_name, "min_dist") != 0) return false;
    max_dist = 10.0f * min_dist;
    return true;
}
