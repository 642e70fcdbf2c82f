#include "ai/body/ai_editor_animal.h"

ai_editor_animal_t::ai_editor_animal_t() = default;
