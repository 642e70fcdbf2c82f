// The common base of the entities that live in a level: the root's operations plus messages
// that name the entity.
#pragma once

#include "tolv/entity_base.h"

class TOLV_API entity_t : public entity_base_t {
public:
    entity_t() = default;

    // Host messages prefixed with the entity's name: "<name>: text".
    void message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
};
