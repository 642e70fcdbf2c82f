#include "ai/navigation/ai_area_editor.h"

ai_area_editor_t::ai_area_editor_t() = default;
