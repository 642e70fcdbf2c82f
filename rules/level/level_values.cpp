// The hunter's counters of the profile kept within the integers as the level adds to them: the
// saved file may hold any number there.
#include <cmath>
#include <cstdint>

#include "rules/level/level_ctrl.h"
#include "tolv/def_obj.h"

void level_count_up(def_obj_t* hunter, const char* key)
{
    const i32 n = hunter->get_int(key, 0);
    (void)hunter->set_int(key, n == INT32_MAX ? n : n + 1);
}

i32 level_whole_count(f32 hits)
{
    const f64 whole = static_cast<f64>(whole_hits(hits));
    if (!(whole > -2147483648.0)) return std::isnan(whole) ? 0 : INT32_MIN;
    return whole >= 2147483647.0 ? INT32_MAX : static_cast<i32>(whole);
}
