#include "ai/body/ai_trophy_animal.h"

ai_trophy_animal_t::ai_trophy_animal_t() = default;
