/*
 * Formats an entity's printf-style lines through engine_report, which puts the entity's name in
 * front and sends them to the host's message, warning or error channel, if bound.
 */
#include "tolv/entity.h"

#include <cstdarg>

#include "engine_mem.h"

void entity_t::message(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    engine_report(tolv_host()->message, name, format, args);
    va_end(args);
}

void entity_t::warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    engine_report(tolv_host()->warning, name, format, args);
    va_end(args);
}

void entity_t::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    engine_report(tolv_host()->error, name, format, args);
    va_end(args);
}
