// Texture items as GL textures (gl_textures.h).
#include "platform/host/gl_textures.h"

// Turns items, image paths, material paths and a font's glyphs into GL textures, and hands back
// small entries that name them. A look-up goes to the cached maps first; a miss builds the texture
// from program-written pixels, light-map texels, a PNG or a computed picture, then keeps the
// entry, white fallbacks included, so a failing path is not read again. Several entries may carry
// one GL name, which decides what forget and close may delete. The filter settings are shared by
// the whole file. A context must be current, and open must run before the look-ups, since their
// fallback is the white texture it makes.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <png.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host/host.h"
#include "tolv/c_item.h"
#include "tolv/def_loader.h"
#include "tolv/def_pool.h"
#include "tolv/file_bytes.h"
#include "tolv/material.h"
#include "tolv/pml.h"
#include "tolv/texobj.h"
#include "tolv/tobj_file.h"

namespace {

constexpr u32 image_file_max = 64u << 20;   // bytes of the largest image file read
constexpr i32 procedural_side = 64;         // texels of a procedural texture's edge without a size
constexpr i32 descriptor_kind_word = 1;     // 1: a cube

// A light-map group's first record as the map loader lays it out (docs/formats/map_folder.md):
// its size, then, behind the group fields and the link, the pointer to its RGBA texels.
struct lmap_image_t {
    // The struct is laid over the item's data, so the order and width of its fields are fixed.
    // With 8-byte pointers, next starts at byte 32, after four bytes of padding, and texels at
    // byte 40.
    u16 width;
    u16 height;
    u16 fields[6];
    u32 two;
    u16 group_width;
    u16 group_height;
    u32 group_count;
    const void* next;
    const u8* texels;     // width x height x 4 bytes
    u32 zero[2];
};

// The pixel image a program writes into an item of its own: a 48-byte header (width and height
// as u16 at 0 and 2, the format at 16, 2 for 4-byte RGBA texels, the first texel's address at
// 32), then the texels of every level, largest first. Level 0's texels, or null for any other item.
constexpr size_t pixel_header_size = 48;
const u8* pixel_image_texels(const c_item_t* image, i32* width, i32* height)
{
    // The size test comes before any header read, so a short item is refused without touching its
    // bytes.
    if (!image || !image->data || !(image->flags & ci_resident) || image->size < pixel_header_size) return nullptr;
    const auto* data = static_cast<const u8*>(image->data);
    u16 w = 0;
    u16 h = 0;
    u32 format = 0;
    const u8* first = nullptr;
    std::memcpy(&w, data, 2);
    std::memcpy(&h, data + 2, 2);
    std::memcpy(&format, data + 16, 4);
    std::memcpy(&first, data + 32, sizeof first);
    // The stored address must point just behind this very header, which keeps other kinds of item
    // data from passing as pixels. Only level 0 has to fit: a 64 x 64 image needs 48 + 16384 =
    // 16432 bytes, and smaller levels are not used.
    if (format != 2 || first != data + pixel_header_size || w == 0 || h == 0 || w > tobj_side_max ||
        h > tobj_side_max || image->size < pixel_header_size + 4u * w * h)
        return nullptr;
    *width = w;
    *height = h;
    return first;
}

// The comparison ignores case, so "A.PNG" ends with ".png". The length test guards the pointer
// arithmetic: a text shorter than the tail is never compared.
bool ends_with(const char* text, const char* tail)
{
    const size_t n = text ? std::strlen(text) : 0;
    const size_t m = std::strlen(tail);
    return n >= m && strcasecmp(text + n - m, tail) == 0;
}

// The device's filter settings as the last gfx_hw_flush took them: linear or nearest.
bool min_linear = true;
bool mag_linear = true;

// Works on the texture bound to target, so the caller binds first. Neither filter uses mipmaps;
// GL's default minifying filter would, and would leave these one-level textures incomplete.
void set_filters(u32 target, bool clamp)
{
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min_linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
}

// GL copies the texels during the call, so the caller may free them afterwards. The new texture
// stays bound on the active unit. The entry's frame is 0 until the caller stamps it.
gl_textures_t::entry_t upload_rgba(i32 width, i32 height, const u8* texels, bool clamp)
{
    gl_textures_t::entry_t e{0, GL_TEXTURE_2D, 0};
    glGenTextures(1, &e.name);
    glBindTexture(GL_TEXTURE_2D, e.name);
    set_filters(GL_TEXTURE_2D, clamp);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    return e;
}

// Decodes a PNG file of the VFS into RGBA; false, reported with the file and the reason, when it
// cannot be read.
bool read_png(const char* path, std::vector<u8>* rgba, i32* width, i32* height)
{
    *width = *height = 0;
    // The decoder reads straight from these bytes, so they are freed only after the last libpng
    // call.
    file_bytes_t bytes;
    if (file_bytes_read(path, image_file_max, &bytes) != file_read_t::ok) {
        tw_error("[gl] cannot read image %s (%s)", path, bytes.reason ? bytes.reason : "?");
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Holds this function's own reason for a refusal; while it is empty, the report falls back on
    // libpng's message.
    char why[sizeof image.message + 64] = "";
    bool ok = bytes.size > 0;
    if (!ok) std::snprintf(why, sizeof why, "an empty file");
    ok = ok && png_image_begin_read_from_memory(&image, bytes.data, bytes.size) != 0;
    // The sides are checked from the header alone, before memory is allocated for the pixels.
    if (ok && (image.width == 0 || image.height == 0 || image.width > tobj_side_max || image.height > tobj_side_max)) {
        std::snprintf(why, sizeof why, "%u x %u pixels; a side may have 1 to %u", image.width, image.height, tobj_side_max);
        ok = false;
    }
    if (ok) {
        // The format must be set before PNG_IMAGE_SIZE, which works out the buffer size from it.
        // Images stored in other PNG colour types are converted to four bytes a texel here.
        image.format = PNG_FORMAT_RGBA;
        rgba->resize(PNG_IMAGE_SIZE(image));
        ok = png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr) != 0;
    }
    if (!ok) {
        if (!why[0]) std::snprintf(why, sizeof why, "%s", image.message[0] ? image.message : "not a PNG image");
        tw_error("[gl] %s is no PNG image the device reads (%s)", path, why);
    }
    // Needed on every path that gets here: an image refused for its size has been opened but never
    // finished, and still holds libpng's state.
    png_image_free(&image);
    file_bytes_free(&bytes);
    if (ok) {
        *width = static_cast<i32>(image.width);
        *height = static_cast<i32>(image.height);
    }
    return ok;
}

// Attenuation disc: opaque at the centre, alpha falling to 0 at the edge of the inscribed circle.
gl_textures_t::entry_t attenuation(i32 side)
{
    std::vector<u8> texels(static_cast<size_t>(side) * side * 4);
    for (i32 y = 0; y < side; ++y) {
        for (i32 x = 0; x < side; ++x) {
            // Texel centres are mapped to -1..1. With side 64, x = 0 gives -0.984 and x = 31 gives
            // -0.016, so no centre falls exactly on the middle: the four inner texels have d =
            // 0.022 and alpha 249, the highest in the disc. In the corners d exceeds 1 and alpha
            // is 0.
            const f32 dx = (static_cast<f32>(x) + 0.5f) / static_cast<f32>(side) * 2.0f - 1.0f;
            const f32 dy = (static_cast<f32>(y) + 0.5f) / static_cast<f32>(side) * 2.0f - 1.0f;
            const f32 d = std::sqrt(dx * dx + dy * dy);
            const f32 alpha = d >= 1.0f ? 0.0f : 1.0f - d;
            u8* t = &texels[(static_cast<size_t>(y) * side + x) * 4];
            t[0] = t[1] = t[2] = 255;
            t[3] = static_cast<u8>(alpha * 255.0f + 0.5f);
        }
    }
    return upload_rgba(side, side, texels.data(), true);
}

// Normalisation cube: each texel holds the unit direction through it, packed as 0.5 + 0.5 n.
gl_textures_t::entry_t normalisation_cube(i32 side)
{
    gl_textures_t::entry_t e{0, GL_TEXTURE_CUBE_MAP, 0};
    glGenTextures(1, &e.name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, e.name);
    set_filters(GL_TEXTURE_CUBE_MAP, true);
    std::vector<u8> texels(static_cast<size_t>(side) * side * 4);
    for (i32 face = 0; face < 6; ++face) {
        for (i32 y = 0; y < side; ++y) {
            for (i32 x = 0; x < side; ++x) {
                const f32 s = (static_cast<f32>(x) + 0.5f) / static_cast<f32>(side) * 2.0f - 1.0f;
                const f32 t = (static_cast<f32>(y) + 0.5f) / static_cast<f32>(side) * 2.0f - 1.0f;
                f32 v[3];
                // The faces follow GL's order +X, -X, +Y, -Y, +Z, -Z, and the signs follow its
                // cube-map orientation. Changing one sign mirrors that face and breaks the match
                // at its edges.
                switch (face) {
                case 0: v[0] = 1; v[1] = -t; v[2] = -s; break;
                case 1: v[0] = -1; v[1] = -t; v[2] = s; break;
                case 2: v[0] = s; v[1] = 1; v[2] = t; break;
                case 3: v[0] = s; v[1] = -1; v[2] = -t; break;
                case 4: v[0] = s; v[1] = -t; v[2] = 1; break;
                default: v[0] = -s; v[1] = -t; v[2] = -1; break;
                }
                const f32 l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                u8* p = &texels[(static_cast<size_t>(y) * side + x) * 4];
                // A component of -1 is stored as 0, 0 as 128 and 1 as 255; a program gets the
                // direction back as 2c - 1, to within rounding.
                for (i32 i = 0; i < 3; ++i) p[i] = static_cast<u8>((0.5f + 0.5f * v[i] / l) * 255.0f + 0.5f);
                p[3] = 255;
            }
        }
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<u32>(face), 0, GL_RGBA8, side, side, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texels.data());
    }
    return e;
}

}  // namespace

void gl_textures_t::open()
{
    const u8 texel[4] = {255, 255, 255, 255};
    white = upload_rgba(1, 1, texel, false).name;
    glGenTextures(1, &white_cube);
    // All six faces get the same size and format, without which the cube would be incomplete.
    glBindTexture(GL_TEXTURE_CUBE_MAP, white_cube);
    set_filters(GL_TEXTURE_CUBE_MAP, true);
    for (u32 face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// White is skipped in both loops because many entries may share it, and is deleted once below. An
// image kept under two paths is deleted twice, which GL ignores for a name already gone. Clearing
// the names and atlas_source lets open start afresh without matching an atlas of the old context.
void gl_textures_t::close()
{
    for (auto& [hash, named] : by_path)
        if (named.second.name != white) glDeleteTextures(1, &named.second.name);
    for (auto& [item, e] : by_item)
        if (e.name != white) glDeleteTextures(1, &e.name);
    if (white) glDeleteTextures(1, &white);
    if (white_cube) glDeleteTextures(1, &white_cube);
    if (atlas) glDeleteTextures(1, &atlas);
    by_path.clear();
    by_item.clear();
    white = white_cube = atlas = 0;
    atlas_source = nullptr;
}

// Only items in by_item are affected; a named item's texture stays until close. Searching by_path
// is enough to detect sharing, because an image reached through a texture object is kept there
// under its own path.
void gl_textures_t::forget(const c_item_t* item)
{
    const auto it = by_item.find(item);
    if (it == by_item.end()) return;
    // Its name may be the white one or that of an image file another item also shows.
    bool shared = it->second.name == white;
    for (const auto& [hash, kept] : by_path) shared = shared || kept.second.name == it->second.name;
    if (!shared) glDeleteTextures(1, &it->second.name);
    by_item.erase(it);
}

gl_textures_t::entry_t* gl_textures_t::find_path(std::string_view path)
{
    // The map is keyed by the hash alone, so the stored path is compared too: two paths with equal
    // hashes give a miss, not the wrong texture.
    const auto it = by_path.find(std::hash<std::string_view>{}(path));
    return it != by_path.end() && it->second.first == path ? &it->second.second : nullptr;
}

void gl_textures_t::keep_path(std::string_view path, entry_t e)
{
    by_path[std::hash<std::string_view>{}(path)] = {std::string(path), e};
}

// Named items are cached by path, so two items with one name share a texture; the others are
// cached by address, which is why forget must run before an address is reused. For a new item the
// sources are tried in order: program-written pixels, a light map, the descriptor's image or
// procedural picture, then the item's own path.
gl_textures_t::entry_t gl_textures_t::of_item(const c_item_t* item, u32 frame)
{
    const entry_t plain{white, GL_TEXTURE_2D, 0};
    if (!item) return plain;
    const bool named = item->name && item->name[0];
    entry_t* kept = nullptr;
    if (named) {
        kept = find_path(item->name);
    } else {
        const auto it = by_item.find(item);
        if (it != by_item.end()) kept = &it->second;
    }
    const c_item_t* image = r_texobj_image(item);
    i32 pw = 0;
    i32 ph = 0;
    const u8* pixels = pixel_image_texels(image, &pw, &ph);
    if (kept) {
        // The first bind in a frame uploads the pixels again, and later binds with the same frame
        // number reuse them. Pixels written after that first bind show from the next frame on.
        if (pixels && kept->frame != frame) {
            glBindTexture(GL_TEXTURE_2D, kept->name);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pw, ph, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            kept->frame = frame;
        }
        return *kept;
    }
    entry_t e = plain;
    if (pixels) {
        e = upload_rgba(pw, ph, pixels, false);
        e.frame = frame;
    } else if (const r_texobj_t* descriptor = r_texobj_of(item)) {
        // A light-map group is an anonymous child item whose size is its first map's texels.
        const bool group = image && image->data && (image->flags & ci_resident) && (image->flags & ci_anonymous);
        const auto* lmap = group ? static_cast<const lmap_image_t*>(image->data) : nullptr;
        // The exact size match tells a light-map group from other anonymous items. Its texture is
        // clamped, so that filtering at one edge does not blend in texels from the opposite one.
        if (lmap && lmap->texels && lmap->width > 0 && lmap->height > 0 && lmap->width <= tobj_side_max &&
            lmap->height <= tobj_side_max && image->size == 4u * lmap->width * lmap->height)
            e = upload_rgba(lmap->width, lmap->height, lmap->texels, true);
        else
            e = from_tobj(named ? item->name : "(texture object)", descriptor->words,
                          image && image->name ? image->name : "");
    } else if (named) {
        e = load_path(item->name);
    }
    if (named) keep_path(item->name, e);
    else by_item.emplace(item, e);
    return e;
}

// Dispatches on the extension and does not store its result; the callers do. A ".tobj" path leads
// through from_tobj back here for the image it names.
gl_textures_t::entry_t gl_textures_t::load_path(const char* path)
{
    if (ends_with(path, ".tobj")) {
        tobj_file_t file{};
        if (!tobj_file_load(path, &file)) return {white, GL_TEXTURE_2D};
        return from_tobj(path, file.descriptor, file.image);
    }
    if (ends_with(path, ".png")) {
        std::vector<u8> rgba;
        i32 w = 0;
        i32 h = 0;
        if (read_png(path, &rgba, &w, &h)) return upload_rgba(w, h, rgba.data(), false);
        return {white, GL_TEXTURE_2D};
    }
    tw_error("[gl] %s is no texture the device reads; it shows white", path);
    return {white, GL_TEXTURE_2D};
}

gl_textures_t::entry_t gl_textures_t::from_tobj(const char* path, const u32* descriptor, const char* image)
{
    // The image is kept under its own path, so texture objects that name the same image share one
    // GL texture. The result is also kept by the caller under the object's path or address.
    if (image && image[0]) {
        if (const entry_t* kept = find_path(image)) return *kept;
        const entry_t e = load_path(image);
        keep_path(image, e);
        return e;
    }
    (void)path;
    // A width of 0 gives 64 texels and larger ones are capped at 256, so 1024 yields 256. Only the
    // width is read, as both pictures are square.
    const u32 side = descriptor[tobj_word_width] ? descriptor[tobj_word_width] : procedural_side;
    const i32 edge = static_cast<i32>(side > 256 ? 256 : side);
    return descriptor[descriptor_kind_word] == 1 ? normalisation_cube(edge) : attenuation(edge);
}

// The result is kept under the material's path, not the texture's. A material that cannot be read
// gives plain white with no shader flags, and is kept as well.
gl_textures_t::entry_t gl_textures_t::of_material(const char* path)
{
    if (!path || !path[0]) return {white, GL_TEXTURE_2D};
    if (const entry_t* kept = find_path(path)) return *kept;
    entry_t e{white, GL_TEXTURE_2D};
    def_pool_t* pool = def_pool_load(path);
    material_t m{};
    if (pool && material_read(pool, path, &m)) {
        if (m.texture_names[0][0]) {
            e = load_path(m.texture_names[0]);
        } else {
            const f32* d = m.colors.diffuse;
            // An all-zero diffuse colour counts as not given and leaves the tint opaque white.
            // Otherwise the channels are packed as ARGB: red 1, green 0.5, blue 0, alpha 1 becomes
            // 0xffff8000.
            if (d[0] + d[1] + d[2] + d[3] > 0.0f) {
                const auto byte = [](f32 v) { return static_cast<u32>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
                e.tint = byte(d[3]) << 24 | byte(d[0]) << 16 | byte(d[1]) << 8 | byte(d[2]);
            }
        }
        e.shader_flags = m.shader_flags;
    }
    delete pool;
    keep_path(path, e);
    return e;
}

u32 gl_textures_t::of_font(const pml_font_t* font)
{
    if (!font || !font->atlas || font->atlas_width == 0 || font->atlas_height == 0) return 0;
    // The atlas is recognised by the address of its pixels alone. A different address uploads into
    // the same GL name, so a name handed out earlier stays valid but shows the new font.
    if (atlas && atlas_source == font->atlas) return atlas;
    if (!atlas) glGenTextures(1, &atlas);
    glBindTexture(GL_TEXTURE_2D, atlas);
    set_filters(GL_TEXTURE_2D, true);
    // Linear: a glyph drawn texel for pixel samples texel centres and shows its texels as they
    // are; one that must be scaled (a screen size the font has no strike for) blends its
    // strokes rather than dropping the rows that fall between pixel centres.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Rows are one byte a texel, so GL's default alignment of 4 would misread widths that are no
    // multiple of 4: a row of 5 would be taken as 8 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, font->atlas_width, font->atlas_height, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 font->atlas);
    atlas_source = font->atlas;
    return atlas;
}

// The settings are stored first, for textures made later. Filters belong to each texture object,
// so those already made are bound one by one and changed. This leaves the active unit with nothing
// bound to the targets it touched, so callers must bind again before drawing.
void gl_textures_t::set_filtering(bool min_on, bool mag_on)
{
    min_linear = min_on;
    mag_linear = mag_on;
    auto refilter = [](const entry_t& e) {
        if (!e.name || !e.target) return;
        glBindTexture(e.target, e.name);
        glTexParameteri(e.target, GL_TEXTURE_MIN_FILTER, min_linear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(e.target, GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
        glBindTexture(e.target, 0);
    };
    for (const auto& [hash, named] : by_path) refilter(named.second);
    for (const auto& [item, e] : by_item) refilter(e);
}
