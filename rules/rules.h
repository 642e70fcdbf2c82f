// Face of the hunt rules, scoring and mini games: the level controller, ranges, targets and
// antler server other subsystems may create and talk to. Everything else in rules/ is its own.
#pragma once

#include "rules/antlers/antler_server.h"
#include "rules/level/avatar_placement.h"
#include "rules/level/hunter_aim.h"
#include "rules/level/hunter_voice.h"
#include "rules/level/level_ctrl.h"
#include "rules/ranges/archery_range.h"
#include "rules/ranges/deer_drive.h"
#include "rules/ranges/eagle_flak.h"
#include "rules/ranges/squirrel_bash.h"
#include "rules/ranges/test_range.h"
#include "rules/targets/archery_target.h"
#include "rules/targets/bounce_target.h"
#include "rules/targets/deer_path_target.h"
#include "rules/targets/simple_path_target.h"
#include "rules/targets/static_target.h"
