/*
 * Constructs a deer with nothing beyond what entity_t sets up.
 */
#include "ai/ai_deer.h"

ai_deer_t::ai_deer_t() = default;
