/*
 * Runs a save's two passes over the entities; both hand them the driver as context, through which
 * writer finds the text to append to.
 */
#include "testkit/editor_driver.h"

#include <cstdarg>
#include <cstdio>

bool editor_driver_t::save()
{
    bool ok = save_without_post();
    const vec3 origin(0.0f, 0.0f, 0.0f);
    // The call stands before ok, so one failure does not skip the remaining entities.
    for (entity_base_t* e : entities) ok = e->edit_post_save(this, level.c_str(), 0, &origin, &writer) && ok;
    return ok;
}

bool editor_driver_t::save_without_post()
{
    bool ok = true;
    const vec3 origin(0.0f, 0.0f, 0.0f);
    for (entity_base_t* e : entities) ok = e->edit_save(this, level.c_str(), 0, &origin, &writer) && ok;
    return ok;
}

void editor_driver_t::writer(void* context, const char* format, ...)
{
    auto* self = static_cast<editor_driver_t*>(context);
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so it gets a copy.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        std::string piece(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(piece.data(), piece.size(), format, args);
        piece.resize(static_cast<size_t>(n));
        self->text += piece;
    }
    va_end(args);
}
