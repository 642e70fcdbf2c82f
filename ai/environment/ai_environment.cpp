#include "ai/environment/ai_environment.h"

ai_environment_t::ai_environment_t() = default;
