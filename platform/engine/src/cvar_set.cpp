#include <cstdio>
#include <cstring>

#include "engine_mem.h"
#include "tolv/console.h"

namespace {

constexpr size_t set_text_size = 1024;   // "set <name> \"<value, escaped>\""

}  // namespace

// The console's own "set" stores the value, so the value lives where every other set value
// lives and the change callback runs once, where the console runs it. The value goes in as one
// quoted word with its quotes and backslashes escaped, so nothing in it is read as a separator
// or a further command.
bool cvar_t::set(cvar_t* record, const char* value)
{
    const host_api_t* host = tolv_host();
    if (!record || !value || !host->cvar_get || !host->cmd_execute) return false;
    cvar_t* held = host->cvar_get(record->name);
    if (!held) {
        engine_error("[cvar] %s is not registered", record->name);
        return false;
    }
    char text[set_text_size];
    size_t n = static_cast<size_t>(std::snprintf(text, sizeof text, "set %s \"", held->name));
    for (const char* c = value; *c; ++c) {
        if (*c == '\n' || *c == '\r') {
            engine_error("[cvar] %s refused a value with a line break", held->name);
            return false;
        }
        if (n + 4 >= sizeof text) {
            engine_error("[cvar] value for %s too long", held->name);
            return false;
        }
        if (*c == '"' || *c == '\\') text[n++] = '\\';
        text[n++] = *c;
    }
    text[n++] = '"';
    text[n] = '\0';
    host->cmd_execute(text);
    return std::strcmp(get_value(held), value) == 0;
}
