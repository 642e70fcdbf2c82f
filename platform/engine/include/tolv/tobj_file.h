// Texture object files (".tobj", docs/formats/texture_object.md): the image a texture object
// shows and the engine's 25-word texture descriptor it is created with.
#pragma once

#include "tolv/types.h"

class def_pool_t;

constexpr i32 tobj_descriptor_words = 25;
constexpr i32 tobj_name_max = 64;           // bytes of the image path, its zero included
constexpr u32 tobj_side_max = 4096;         // largest width, height or depth in texels

// Descriptor words whose meaning the reader checks; the others belong to the graphics back end.
constexpr i32 tobj_word_width = 6;
constexpr i32 tobj_word_height = 7;
constexpr i32 tobj_word_depth = 8;

struct tobj_file_t {
    char image[tobj_name_max];                 // image file path; "" for a texture whose pixels
                                               //   a program writes (procedural textures)
    u32 descriptor[tobj_descriptor_words];     // for r_texobj_create
};

// Fills out from the object "texture" of a definition pool; path names the file in messages.
// The descriptor must hold exactly 25 whole numbers; width, height and depth, when not 0, must
// be powers of two up to 4096. A bad file is refused with "[tobj_file_t] <path>: ..." and
// leaves out zeroed.
[[nodiscard]] TOLV_API bool tobj_file_read(const def_pool_t* pool, const char* path, tobj_file_t* out);
// Reads a ".tobj" file through the VFS; false, with a message, when it is missing or bad.
[[nodiscard]] TOLV_API bool tobj_file_load(const char* path, tobj_file_t* out);
