// Checked reads of single keys of a definition object, for the readers of resource files: each
// refuses a value that does not fit with one "[class] path: ..." error and leaves its output alone.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine_mem.h"
#include "tolv/def_obj.h"

struct def_fields_t {
    const def_obj_t* obj;    // the object read; borrowed
    const char* owner;       // class name for messages, e.g. "material_t"
    const char* path;        // file name for messages

    // Copies a text key into a buffer of capacity bytes; a missing key gives fallback.
    bool text(const char* key, char* out, size_t capacity, const char* fallback = "") const
    {
        const char* v = obj->get_value(key);
        if (!v) v = fallback;
        const size_t n = std::strlen(v);
        if (n >= capacity) {
            engine_error("[%s] %s: %s is longer than %zu bytes", owner, path, key, capacity - 1);
            return false;
        }
        std::memcpy(out, v, n + 1);
        return true;
    }

    // Exactly count finite numbers in [lo, hi], separated by blanks or commas and optionally
    // bracketed ("[1, 2, 3, 4]", "(1 2 3)", "0.5"); a missing key keeps out as it is.
    bool reals(const char* key, f32* out, i32 count, f32 lo, f32 hi) const
    {
        const char* v = obj->get_value(key);
        if (!v) return true;
        f32 got[32] = {};
        if (count > 32) return false;
        i32 n = 0;
        const char* at = v;
        for (;;) {
            while (*at == ' ' || *at == '\t' || *at == ',' || *at == '[' || *at == ']' || *at == '(' || *at == ')') ++at;
            if (!*at) break;
            char* end = nullptr;
            const f32 r = std::strtof(at, &end);
            if (end == at || n >= count || !std::isfinite(r) || r < lo || r > hi) {
                engine_error("[%s] %s: %s needs %d number%s in [%g, %g] (\"%.40s\")", owner, path, key, count,
                             count == 1 ? "" : "s", static_cast<double>(lo), static_cast<double>(hi), v);
                return false;
            }
            got[n++] = r;
            at = end;
        }
        if (n != count) {
            engine_error("[%s] %s: %s needs %d number%s, found %d", owner, path, key, count, count == 1 ? "" : "s", n);
            return false;
        }
        std::memcpy(out, got, sizeof(f32) * static_cast<size_t>(count));
        return true;
    }

    // Exactly count whole numbers in [lo, hi] (decimal, or hexadecimal with 0x), separated by
    // blanks or commas; a missing key keeps out as it is.
    bool words(const char* key, u32* out, i32 count, u64 lo, u64 hi) const
    {
        const char* v = obj->get_value(key);
        if (!v) return true;
        u32 got[32] = {};
        if (count > 32) return false;
        i32 n = 0;
        const char* at = v;
        for (;;) {
            while (*at == ' ' || *at == '\t' || *at == ',') ++at;
            if (!*at) break;
            char* end = nullptr;
            errno = 0;
            const unsigned long long w = (*at >= '0' && *at <= '9') ? std::strtoull(at, &end, 0) : 0;
            if (end == nullptr || end == at || errno != 0 || n >= count || w < lo || w > hi
                || (*end && *end != ' ' && *end != '\t' && *end != ',')) {
                engine_error("[%s] %s: %s needs %d whole number%s in [%llu, %llu] (\"%.40s\")", owner, path, key, count,
                             count == 1 ? "" : "s", static_cast<unsigned long long>(lo), static_cast<unsigned long long>(hi), v);
                return false;
            }
            got[n++] = static_cast<u32>(w);
            at = end;
        }
        if (n != count) {
            engine_error("[%s] %s: %s needs %d whole number%s, found %d", owner, path, key, count, count == 1 ? "" : "s", n);
            return false;
        }
        std::memcpy(out, got, sizeof(u32) * static_cast<size_t>(count));
        return true;
    }
};
