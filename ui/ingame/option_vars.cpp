/*
 * Passes console variables to and from the options tabs as text. Reads follow the link chain to
 * its last record, while writes give the record found by name to cvar_t::set.
 */
#include "ui/ingame/option_vars.h"

#include <cstdio>

#include "module/base/host_table.h"
#include "tolv/console.h"

const cvar_t* options_var_record(const char* name)
{
    const cvar_t* v = host->cvar_get(name);
    while (v && v->link && v->link != v) v = v->link;
    return v;
}

const char* options_var_text(const char* name, bool defaults)
{
    const cvar_t* v = options_var_record(name);
    if (!v) return "";
    const char* text = defaults ? v->default_value : cvar_t::get_value(v);
    return text ? text : "";
}

void options_var_set(const char* name, const char* text)
{
    if (cvar_t* v = host->cvar_get(name)) (void)cvar_t::set(v, text);
}

void options_var_set_int(const char* name, i32 value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    options_var_set(name, text);
}

void options_var_set_float(const char* name, f64 value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    options_var_set(name, text);
}

i32 options_wrap(i32 value, i32 count)
{
    // The remainder takes the sign of value: -1 % 3 is -1, and adding 3 gives 2. A count of 0 must
    // not get here.
    const i32 r = value % count;
    return r < 0 ? r + count : r;
}
