// The AI environment's navigation helpers over the map's navigation mesh.
#include "ai/environment/ai_environment.h"

void ai_environment_t::release_navigation()
{
    navigation = nullptr;
}
