// The definition text reader and writer behind def_pool_t::read_from and write_to.
#pragma once

#include "tolv/def_pool.h"

// Parses a whole text into new objects (in file order) and the external definition paths it names;
// on a damaged text reports "[def_pool_t] <name>:<line>: <reason>" and returns false with nothing
// in out (the caller owns what is in out on success).
// A failed allocation is reported as "[def_pool_t] <name>: out of memory" and fails the parse too,
// with *no_memory set (it is cleared otherwise).
bool def_text_parse(const char* text, size_t length, const char* name, tolv_vector<def_obj_t*>* objects,
                    tolv_vector<tolv_string>* extdef_paths, bool* no_memory);

// Output of the writer: appends bytes; returns false to stop.
struct def_sink_t {
    virtual bool put(const char* bytes, size_t count) = 0;
    virtual ~def_sink_t() = default;
};

// Writes the pool's external definition directives (depth 0 only) and up to count objects.
bool def_text_write(const def_pool_t* pool, def_sink_t* sink, i32 depth, i32 count);
