#include "rules/level/level_ctrl.h"

// ---- Hits on animals ------------------------------------------------------------------------------

void level_ctrl_t::eval_hit(f32, f32, i32, u32, bool, const f32 (&)[hunt_part_count])
{
}

void level_ctrl_t::animal_died(i32, bool)
{
}

bool level_ctrl_t::animal_bagged(i32)
{
    return false;
}
