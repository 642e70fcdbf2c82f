// An animal as the editor places it; registered as "ai.editor_animal".
#pragma once

#include "module/base/object_e.h"

class ai_editor_animal_t : public object_e {
public:
    ai_editor_animal_t();
};
