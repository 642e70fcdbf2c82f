#include "tolv/entity.h"

#include <cstdarg>

#include "tolv/engine.h"
#include "tolv/vtext.h"

namespace {

void emit(void (*out)(const char*, ...), const char* name, const char* format, va_list args)
{
    char text[1024];
    v_vsnprintf0(text, sizeof text, format, args);
    if (out) out("%s: %s", name, text);
}

}  // namespace

void entity_t::message(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emit(tolv_host()->message, name, format, args);
    va_end(args);
}

void entity_t::warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emit(tolv_host()->warning, name, format, args);
    va_end(args);
}

void entity_t::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emit(tolv_host()->error, name, format, args);
    va_end(args);
}
