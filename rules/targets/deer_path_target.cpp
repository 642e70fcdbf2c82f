#include "rules/targets/deer_path_target.h"

deer_path_target_t::deer_path_target_t() = default;
