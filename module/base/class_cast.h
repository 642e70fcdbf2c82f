// A cast of an entity to one of its classes or bases that keeps, for the last class it met, where
// that class lies in it: the answer depends on the entity's own class alone, and the walk of the
// class tree a dynamic_cast makes (over a thousand instructions for a class of many bases, such
// as the hunter's) is made once a class rather than once a call.
#pragma once

#include <cstddef>
#include <typeinfo>

#include "tolv/entity_base.h"

template <typename T>
T* class_cast(entity_base_t* entity)
{
    if (!entity) return nullptr;
    struct known_t {
        const std::type_info* type = nullptr;   // the entity's own class
        std::ptrdiff_t offset = 0;              // where T lies from the start of the whole object
        bool is = false;                        // the class is a T
    };
    static known_t known;
    const std::type_info* type = &typeid(*entity);
    char* whole = static_cast<char*>(dynamic_cast<void*>(entity));
    if (known.type != type) {
        T* cast = dynamic_cast<T*>(entity);
        known = known_t{type, cast ? reinterpret_cast<char*>(cast) - whole : 0, cast != nullptr};
        return cast;
    }
    return known.is ? reinterpret_cast<T*>(whole + known.offset) : nullptr;
}
