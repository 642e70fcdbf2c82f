#include "actors/ballistics/shootables_manager.h"

shootables_manager_t::shootables_manager_t() = default;
