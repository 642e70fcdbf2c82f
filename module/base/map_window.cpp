/*
 * Copies an area's map edges out only after all four pass the range test.
 */
#include "module/base/map_window.h"

#include <cmath>

#include "module/base/host_table.h"
#include "tolv/def_obj.h"

bool map_window_read(const def_obj_t* area, f32 lim[4], const char* reader)
{
    f32 read[4];
    if (!area || !area->get_rect("map_lim", read)) return false;
    // The negated test also catches a NaN, which fails every ordered comparison; edge >
    // map_window_reach would let it through.
    for (const f32 edge : read)
        if (!(std::fabs(edge) <= map_window_reach)) {
            host->error("[%s] %s: map_lim of area %s (%g %g %g %g) is no window of the world", reader,
                        map_window_file, area->get_name(), static_cast<f64>(read[0]), static_cast<f64>(read[1]),
                        static_cast<f64>(read[2]), static_cast<f64>(read[3]));
            return false;
        }
    for (int i = 0; i < 4; ++i) lim[i] = read[i];
    return true;
}
