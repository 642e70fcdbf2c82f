#include "ai/navigation/ai_polygon.h"

ai_polygon_t::ai_polygon_t() = default;
