// The GL device's textures: what a texture item shows as a GL texture, made at its first bind
// and kept until the device closes. Texture objects (made by a program or read from ".tobj"
// files) show their image or, without one, the procedural picture their descriptor asks for
// (a normalisation cube for a cube, an attenuation disc for a flat texture) or the pixel image
// a program writes (the water noise); PNG files are
// decoded with libpng; the UI's images come from their materials' first texture; the font's
// atlas is an alpha texture. Anything that cannot be read shows plain white, reported once.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "tolv/types.h"

struct c_item_t;
struct pml_font_t;

class gl_textures_t {
public:
    struct entry_t {
        u32 name = 0;            // the GL texture
        u32 target = 0;          // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP
        u32 frame = 0;           // frame its pixels were last taken from a program's pixel image
        u32 shader_flags = 0;    // of a UI image's material: how it blends (darken 0x10, modulate 0x200)
        u32 tint = 0xffffffffu;  // of a UI image's material without a texture: its diffuse colour (ARGB)
    };
    // By the hash of the item's or the image's path, so that a frame's look-ups make no string.
    std::unordered_map<size_t, std::pair<std::string, entry_t>> by_path;
    std::unordered_map<const void*, entry_t> by_item;      // texture objects without a path
    u32 white = 0;               // 1 x 1 opaque white, for a unit without a texture
    u32 white_cube = 0;          // the same as a cube, so that no program samples an empty cube
    u32 atlas = 0;               // the font atlas as alpha
    const u8* atlas_source = nullptr;   // the atlas it was made from (borrowed from the font)

    gl_textures_t() = default;
    gl_textures_t(const gl_textures_t&) = delete;
    gl_textures_t& operator=(const gl_textures_t&) = delete;

    // Makes the white textures; needs the context current.
    void open();
    // Deletes the texture made of an item without a name, which is going (the context current).
    void forget(const c_item_t* item);
    // Deletes every texture made (the context still current).
    void close();
    // The minifying and magnifying filters (linear, else nearest) of every texture made and to
    // come, as the device's settings ask (the context current). The white texture and the font's
    // atlas keep their own.
    void set_filtering(bool min_linear, bool mag_linear);

    // The texture an item shows (white for null or for what cannot be read). A texture whose
    // pixels a program writes (a pixel image) takes them again at its first bind of a frame.
    entry_t of_item(const c_item_t* item, u32 frame);
    // The first texture of a UI image's material path (white when it has none, tinted by the
    // material's diffuse colour where it gives one), with the material's shader flags.
    entry_t of_material(const char* path);
    // The font's atlas as an alpha texture, remade when the font changed; 0 without glyph pixels.
    u32 of_font(const pml_font_t* font);

private:
    entry_t* find_path(std::string_view path);
    void keep_path(std::string_view path, entry_t e);
    entry_t load_path(const char* path);
    entry_t from_tobj(const char* path, const u32* descriptor, const char* image);
};
