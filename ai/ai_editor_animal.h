// An animal as the editor places it; registered as "ai.editor_animal".
#pragma once

#include "tolv/entity.h"

class ai_editor_animal_t : public entity_t {
public:
    ai_editor_animal_t();
};
