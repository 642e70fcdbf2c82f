// Face of the module's services: the game world process and the game bridge of the running
// level, the render queues, model submission, the module's data and context objects, the hunter
// and score profiles, trophy points and the challenges. Subsystems call these; module/base/ is the
// ground they stand on (the game world interface among it) and module/entry/ is reached only by
// the host.
#pragma once

#include "module/challenges.h"
#include "module/client_services.h"
#include "module/console_quote.h"
#include "module/eblock_cache.h"
#include "module/game_bridge.h"
#include "module/game_module_data.h"
#include "module/gear_section.h"
#include "module/game_world_proc.h"
#include "module/minigame_score.h"
#include "module/model_parts.h"
#include "module/pprofile.h"
#include "module/render_queues.h"
#include "module/score_points.h"
#include "module/sprofile.h"
