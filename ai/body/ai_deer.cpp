#include "ai/body/ai_deer.h"

ai_deer_t::ai_deer_t() = default;
