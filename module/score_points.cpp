#include "module/score_points.h"

#include <cmath>

#include "module/base/host_table.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/vtext.h"

namespace {

constexpr f32 points_limit = 1.0e9f;   // beyond this a score is damaged data, not a trophy

}  // namespace

bool species_score_points(const def_pool_t* game_defs, const char* species, f32 score, i32* points)
{
    *points = 0;
    char path[160];
    v_snprintf0(path, sizeof path, "species.%s", species ? species : "");
    const def_obj_t* object = game_defs ? game_defs->find(path) : nullptr;
    const f32 score_max = object ? object->get_real("score_max", 0.0f) : 0.0f;
    // A species without a score, or without a best score to measure against, earns no points.
    if (!(score_max > 0.0f) || !std::isfinite(score_max)) return true;
    const f32 value = std::ceil(score / score_max * 75.0f + 25.0f);
    if (!std::isfinite(value) || std::fabs(value) > points_limit) {
        host->error("[species_score_points] score %g of species '%s' is out of range", static_cast<double>(score),
                    species);
        return false;
    }
    *points = static_cast<i32>(value);
    return true;
}
