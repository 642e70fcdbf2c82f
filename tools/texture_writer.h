// Paints the texture tool's textures and writes them as PNG files with their texture objects
// (".tobj", docs/formats/texture_object.md) into a data folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/texture_catalogue.h"

// An RGBA image, 4 bytes a texel, top row first.
struct texture_image_t {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The entry's texels.
texture_image_t texture_paint(const texture_entry_t& entry);
// The texels of an image of that size, each the colour paint gives it.
texture_image_t texture_paint_with(int width, int height, const std::function<rgba_t(const texel_t&)>& paint);
// The image as PNG bytes (RGBA, 8 bits a channel); empty when libpng refuses it.
std::string texture_png_bytes(const texture_image_t& image);
// The texture object that shows "/textures/<name>.png" at the entry's size.
std::string texture_tobj_text(const texture_entry_t& entry);
// The texture object that shows the image at that path of the data folder, of that size,
// repeating across its edges when it tiles, else clamped at them.
std::string texture_tobj_of(const std::string& image, int width, int height, bool tiles);
// Writes every catalogue texture's PNG and texture object under <data>/textures/; false with
// the reason when a file cannot be written.
[[nodiscard]] bool texture_write_all(const std::string& data_folder, std::string* why);
