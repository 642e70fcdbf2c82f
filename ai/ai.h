// Face of the animal AI: the animal, AI environment and ambient animal classes other subsystems
// may create and talk to, the stimulus sources they publish, the interface of usable things, the
// interface of projectile targets with the part contact it reports, the referee of the hunt
// (the level controller as the animals report to it), the navigation mesh with its
// routes and path search, and the face an animal shows the AI environment. Everything else in ai/ is its own.
// A struck animal reads its projectile through hit_projectile_t; animals with antlers build,
// draw and score them through the antler server's antler_source_t. The base factor table and the
// command names are the vocabulary the mission editor writes animals' settings in.
#pragma once

#include "ai/ambient/ambient_animals_server.h"
#include "ai/body/ai_deer.h"
#include "ai/body/ai_editor_animal.h"
#include "ai/body/ai_trophy_animal.h"
#include "ai/body/antler_source.h"
#include "ai/body/animal.h"
#include "ai/brain/ai_animal.h"
#include "ai/brain/ai_vocabulary.h"
#include "ai/environment/ai_environment.h"
#include "ai/environment/stimulus_source.h"
#include "ai/navigation/ai_area_editor.h"
#include "ai/navigation/ai_polygon.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_route.h"
#include "ai/navigation/path_search.h"
#include "ai/simple/ai_listed_animal.h"
#include "ai/simple/animal_hunter.h"
#include "ai/simple/hit_parts.h"
#include "ai/simple/hit_projectile.h"
#include "ai/simple/hunt_referee.h"
#include "ai/simple/part_hit.h"
#include "ai/simple/projectile_target.h"
#include "ai/simple/shootable_registry.h"
#include "ai/simple/test_parts.h"
