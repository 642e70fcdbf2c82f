// Texture objects: a cache item holding the renderer's 25-word texture descriptor (kind, sizes,
// formats, filtering) for a texture that is made rather than loaded, such as a render target.
#pragma once

#include "tolv/tobj_file.h"
#include "tolv/types.h"

struct c_item_t;

// The descriptor is the one a ".tobj" file holds.
constexpr i32 texobj_words = tobj_descriptor_words;
constexpr i32 texobj_kind_word = 1;                    // 1 cube, 0 flat
constexpr i32 texobj_width_word = tobj_word_width;     // edge sizes in pixels
constexpr i32 texobj_height_word = tobj_word_height;

struct r_texobj_t {
    u32 words[texobj_words];
};

// A new texture object item named path (one reference for the caller) holding a copy of the
// descriptor. Null, with a message, for a descriptor without a size or when memory is short.
[[nodiscard]] TOLV_API c_item_t* r_texobj_create(const char* path, const u32* descriptor);
// The descriptor of a texture object item; null for any other item.
TOLV_API const r_texobj_t* r_texobj_of(const c_item_t* item);
// Makes image the pixel image of a texture object (one reference taken, the old one dropped;
// null clears); false when texture is no texture object.
TOLV_API bool r_texobj_set_image(c_item_t* texture, c_item_t* image);
// The image of a texture object, borrowed; null when it has none.
TOLV_API c_item_t* r_texobj_image(const c_item_t* texture);
