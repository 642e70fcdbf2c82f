// Materials: what a surface is drawn with (a shader of the module's library, its option bits,
// texture objects, colours and constants) and the matter it is made of. Read from ".mat" files
// (docs/formats/material.md); the cache loader makes each file an item whose data is a material_t.
#pragma once

#include "tolv/types.h"

class def_pool_t;
struct c_item_t;
struct r_shader_inst_t;

constexpr i32 material_texture_slots = 10;   // texture0 .. texture9
constexpr i32 material_name_max = 64;        // bytes of a path, its terminating zero included
constexpr i32 material_shader_max = 32;      // bytes of a shader name, its zero included

// Colour block handed to the graphics back end as one record: four RGBA colours, then the
// specular exponent (the shiny shaders read colour 3 and the float that follows the block).
struct material_colors_t {
    f32 ambient[4];       // RGBA, each 0..1 (alpha may go above 1 for weights)
    f32 diffuse[4];
    f32 specular[4];      // colour 3 (the shiny shaders multiply it with the light's)
    f32 emissive[4];      // the fourth entry
    f32 shininess;        // specular exponent [0, 128]
};

struct material_t {
    char shader[material_shader_max];                          // shader name the library registered
    u32 shader_flags;                                          // option bits of that shader
    char texture_names[material_texture_slots][material_name_max]; // texture object paths; "" = none
    c_item_t* textures[material_texture_slots];                // precached items of those paths;
                                                               //   counted, null when none (cache loader only)
    material_colors_t colors;                                  // for gfx_material
    f32 alpha_ref;                                             // alpha test reference [0, 1]
    f32 constants[4];                                          // shader constant block ("lit": texgen scales)
    char matter_name[material_shader_max];                     // "" = none
    i32 matter;                                                // index in the matter database; 0 = default
    // The shader instance a model part draws this material with, found at the first draw and
    // kept with the data, so that a reload finds it anew: valid while inst_epoch equals
    // gfx_shader_inst_epoch(); 0 until found. Filled by the model plug-in, never read from a file.
    mutable const r_shader_inst_t* inst;                       // borrowed from the instance registry
    mutable u32 inst_epoch;
};

// Fills out from the object "material" of a definition pool; path names the file in messages.
// Every key is checked (lengths, counts of numbers, ranges); a bad one refuses the material with
// "[material_t] <path>: ..." and leaves out zeroed. The matter name is looked up in the matter
// database when it is held; an unknown matter is reported as a warning and gives matter 0.
// Textures are only named here (textures[] stays null).
[[nodiscard]] TOLV_API bool material_read(const def_pool_t* pool, const char* path, material_t* out);

// The material of an item the ".mat" loader made, while its data is loaded; null for any other
// item (a plain file, a missing one) or one whose data is not loaded.
TOLV_API const material_t* material_of_item(const c_item_t* item);

// Registers the cache loader of ".mat" paths: mm_map of such a path gives an item whose data,
// once loaded, is the file's material_t, with every named texture object precached (one
// reference each, given back when the item's data is freed). Returns false when the host refused.
TOLV_API bool material_loader_register();
TOLV_API void material_loader_unregister();
