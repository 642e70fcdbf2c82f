#include "rules/targets/simple_path_target.h"

simple_path_target_t::simple_path_target_t() = default;
