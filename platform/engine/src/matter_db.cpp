// The matter database: a fixed table of names read from the matter-names file on the first
// hold and dropped with the last one.
#include "tolv/matter_db.h"

#include <cstring>
#include <strings.h>

#include "engine_mem.h"
#include "tolv/file_bytes.h"

namespace {

constexpr u32 names_file_max = 64 * 1024;   // bytes; far more than 256 short lines need

char names[matter_max_count][matter_name_max];   // index -> name
i32 name_count = 0;                              // names held
i32 holds = 0;                                   // matter_db_request calls not yet released

void set_default_only()
{
    std::memset(names, 0, sizeof names);
    std::strcpy(names[0], "default");
    name_count = 1;
}

bool is_name_byte(u8 c)
{
    return c > ' ' && c != '#' && c != 0x7f;
}

// Reads the lines of the file: one name a line, '#' starts a comment, blank lines are skipped.
// A name that is too long, holds a blank, repeats an earlier one or overflows the table refuses
// the whole file, so that indices never shift silently.
bool read_names(const char* text, u32 size)
{
    u32 line = 1;
    u32 at = 0;
    while (at < size) {
        u32 end = at;
        while (end < size && text[end] != '\n') ++end;
        u32 stop = at;
        while (stop < end && text[stop] != '#') ++stop;
        while (stop > at && (text[stop - 1] == ' ' || text[stop - 1] == '\t' || text[stop - 1] == '\r')) --stop;
        u32 start = at;
        while (start < stop && (text[start] == ' ' || text[start] == '\t')) ++start;
        if (start < stop) {
            const u32 length = stop - start;
            for (u32 i = start; i < stop; ++i) {
                if (!is_name_byte(static_cast<u8>(text[i]))) {
                    engine_error("[matter_db] %s line %u: a name holds a blank or a control byte", matter_names_path, line);
                    return false;
                }
            }
            if (length >= static_cast<u32>(matter_name_max)) {
                engine_error("[matter_db] %s line %u: name longer than %d bytes", matter_names_path, line, matter_name_max - 1);
                return false;
            }
            char name[matter_name_max];
            std::memcpy(name, text + start, length);
            name[length] = 0;
            if (matter_name2idx(name) >= 0) {
                engine_error("[matter_db] %s line %u: matter '%s' named twice", matter_names_path, line, name);
                return false;
            }
            if (name_count >= matter_max_count) {
                engine_error("[matter_db] %s line %u: more than %d matters", matter_names_path, line, matter_max_count);
                return false;
            }
            std::memcpy(names[name_count++], name, length + 1);
        }
        at = end + 1;
        ++line;
    }
    return true;
}

void load_names()
{
    set_default_only();
    file_bytes_t bytes;
    const file_read_t r = file_bytes_read(matter_names_path, names_file_max, &bytes);
    if (r != file_read_t::ok) {
        engine_error("[matter_db] cannot read %s (%s)", matter_names_path, r == file_read_t::missing ? "no such file" : bytes.reason);
        return;
    }
    if (!read_names(reinterpret_cast<const char*>(bytes.data), bytes.size)) set_default_only();
    file_bytes_free(&bytes);
}

}  // namespace

i32 matter_db_request()
{
    if (holds++ == 0) load_names();
    return holds;
}

i32 matter_db_release()
{
    if (holds <= 0) {
        engine_error("[matter_db] released more often than requested");
        return 0;
    }
    if (--holds == 0) {
        std::memset(names, 0, sizeof names);
        name_count = 0;
    }
    return holds;
}

i32 matter_name2idx(const char* name)
{
    if (!name) return -1;
    for (i32 i = 0; i < name_count; ++i)
        if (strcasecmp(names[i], name) == 0) return i;
    return -1;
}

const char* matter_idx2name(i32 index)
{
    return index >= 0 && index < name_count ? names[index] : nullptr;
}

i32 matter_db_count()
{
    return name_count;
}
