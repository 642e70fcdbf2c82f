// Face of the module's services: the game bridge of the running level, the module's data and
// context objects, the hunter and score profiles, the challenges and the hooks to the world
// process. Subsystems call these; module/base/ is the ground they stand on and module/entry/ is
// reached only by the host.
#pragma once

#include "module/challenges.h"
#include "module/eblock_cache.h"
#include "module/game_bridge.h"
#include "module/game_module_data.h"
#include "module/model_queue.h"
#include "module/pprofile.h"
#include "module/sprofile.h"
