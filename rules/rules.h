// Face of the hunt rules, scoring and mini games: the level controller, ranges, targets and
// antler server other subsystems may create and talk to. Everything else in rules/ is its own.
#pragma once

#include "rules/antler_server.h"
#include "rules/archery_range.h"
#include "rules/archery_target.h"
#include "rules/bounce_target.h"
#include "rules/deer_drive.h"
#include "rules/deer_path_target.h"
#include "rules/eagle_flak.h"
#include "rules/level_ctrl.h"
#include "rules/simple_path_target.h"
#include "rules/squirrel_bash.h"
#include "rules/static_target.h"
#include "rules/test_range.h"
