// Face of the animal AI: the animal, AI environment and ambient animal classes other subsystems
// may create and talk to, and the interface of usable things. Everything else in ai/ is its own.
#pragma once

#include "ai/activatable.h"
#include "ai/ai_animal.h"
#include "ai/ai_area_editor.h"
#include "ai/ai_deer.h"
#include "ai/ai_editor_animal.h"
#include "ai/ai_environment.h"
#include "ai/ai_polygon.h"
#include "ai/ai_trophy_animal.h"
#include "ai/ambient_animals_server.h"
