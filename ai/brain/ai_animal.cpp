#include "ai/brain/ai_animal.h"

ai_animal_t::ai_animal_t() = default;
