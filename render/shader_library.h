// The material shader library: the 25 shaders the module registers with the engine, their
// option-bit tables, the rendering paths they know and the program files each maps per path.
#pragma once

#include "render/shader_gfx.h"

// One named option bit of a material's shader flag word; a table ends with {nullptr, 0}.
struct shader_param_t {
    const char* name;
    u32 bit;
};

// The record the library hands to the engine for each shader.
struct shader_record_t {
    const char* name;                       // what materials select the shader by
    const char* description;
    const shader_param_t* parameters;       // null when the shader has no options
    void (*init)(i32 path, void* context);  // maps the path's files; null for "invisible"
    void (*shutdown)(i32 path);             // releases them; null for "invisible"
    bool (*dispatch)(i32 path, void* context, void* proto, u32 extra_flags);   // null for four shaders
};

constexpr i32 shader_count = 25;
constexpr i32 shader_path_max = 14;         // highest path number the library knows
constexpr i32 shader_files_max = 8;         // most files one shader maps on one path
constexpr u32 shader_map_flags = 0xa00;     // mm_map flags of program files

// Paths the library draws: 1, 3 to 10, 13, 14. Path 2 is refused like 11 and 12: no shader
// draws it.
bool shader_path_known(i32 path);
// Vertex-program paths of the transform helpers: 5, 8, 10, 12, 14, 16, 18, 20, 21, 22.
bool shader_path_has_vertex_program(i32 path);

// The registered records, in registration order.
const shader_record_t* shader_library_records();
// Registers the 25 records with the back end, in order; returns the last registration's result
// (false without a back end).
bool shader_library_register();

// Capabilities init reads from the engine for the variant shaders (gfx_query 0, 5, 8).
struct shader_caps_t {
    i32 texture_units;        // query 0
    bool combiner;            // query 5
    bool nv_combiner;         // query 8
};

// The files shader index maps on path with the given capabilities, in mapping order, into out
// (capacity shader_files_max); returns the count. 0 for paths the shader does not map.
i32 shader_files(i32 index, i32 path, const shader_caps_t* caps, const char** out, char (*storage)[64]);
// The handle init stored for a file of a shader on a path (tests and the draw routines).
c_item_t* shader_handle(i32 index, i32 path, i32 file);
