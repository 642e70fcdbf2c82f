/*
 * Defines the constructor, which adds nothing beyond default initialisation.
 */
#include "rules/level_ctrl.h"

level_ctrl_t::level_ctrl_t() = default;
