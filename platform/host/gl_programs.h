// The GL device's fragment programs: the program files the shader library maps, compiled as
// ARB fragment programs at their first bind and kept until the device closes. A file that is no
// ARB fragment program (the placeholders of the other rendering paths) leaves the fixed-function
// stage in charge, as does one that does not compile (reported once). Each program is compiled
// once per fog mode with the ARB fog option of that mode put in front of its statements, so the
// fog the fog record asks for is applied after the program's colour.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "tolv/types.h"

struct gl_arb_entry_t;

constexpr i32 gl_fog_modes = 4;   // none, exponential, squared exponential, linear

class gl_programs_t {
public:
    struct variants_t {
        std::string path;                 // the mapped file
        std::string text;                 // the file's text; empty when it is no ARB program
        u32 ids[gl_fog_modes] = {};       // compiled programs by fog mode; 0 not yet or failed
        bool failed[gl_fog_modes] = {};   // the compiler refused that variant (reported)
    };
    std::unordered_map<size_t, variants_t> by_path;   // by the hash of the file's path (no string a bind)
    const gl_arb_entry_t* arb = nullptr;                   // borrowed from the context

    gl_programs_t() = default;
    gl_programs_t(const gl_programs_t&) = delete;
    gl_programs_t& operator=(const gl_programs_t&) = delete;

    void open(const gl_arb_entry_t* entry) { arb = entry; }
    void close();
    // The program of a file for a fog mode (0 none, 1 exp, 2 exp2, 3 linear); 0 when the file is
    // no ARB fragment program or does not compile.
    u32 program(const char* path, i32 fog_mode);

private:
    void close_variants(variants_t* v) const;
};
