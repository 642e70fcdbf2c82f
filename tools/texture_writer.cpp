#include "tools/texture_writer.h"

#include <png.h>

#include <cmath>
#include <filesystem>
#include <fstream>

const std::vector<texture_entry_t>& texture_catalogue()
{
    static const std::vector<texture_entry_t> all = [] {
        std::vector<texture_entry_t> out;
        texture_surfaces(&out);
        texture_skies(&out);
        texture_pictures(&out);
        return out;
    }();
    return all;
}

namespace {

uint8_t byte_of(float x) { return static_cast<uint8_t>(std::lround(clamp01(x) * 255.0f)); }

bool write_file(const std::string& path, const std::string& bytes, std::string* why)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        *why = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

texture_image_t texture_paint(const texture_entry_t& entry) { return texture_paint_with(entry.width, entry.height, entry.paint); }

texture_image_t texture_paint_with(int width, int height, const std::function<rgba_t(const texel_t&)>& paint)
{
    texture_image_t image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    texel_t at;
    at.width = width;
    at.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            at.u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            at.v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
            const rgba_t c = paint(at);
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = byte_of(c.r);
            p[1] = byte_of(c.g);
            p[2] = byte_of(c.b);
            p[3] = byte_of(c.a);
        }
    return image;
}

std::string texture_png_bytes(const texture_image_t& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(png, size, 0, image.rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return {};
    }
    std::string bytes(size, '\0');
    const bool ok = png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgba.data(), 0, nullptr) != 0;
    png_image_free(&png);
    if (!ok) return {};
    bytes.resize(size);
    return bytes;
}

std::string texture_tobj_text(const texture_entry_t& entry)
{
    return "# Drawn by the texture tool (tools/texture_make.cpp).\n" +
           texture_tobj_of("/textures/" + std::string(entry.name) + ".png", entry.width, entry.height, entry.tiles);
}

std::string texture_tobj_of(const std::string& image, int width, int height, bool tiles)
{
    // Words 6 and 7 the size; 20 and 21 linear filtering; 22 and 23 say whether the texture
    // repeats (0) or is clamped at its edges (1), as the pictures are.
    const int clamp = tiles ? 0 : 1;
    return "texture {\n    image = \"" + image + "\"\n    descriptor = \"0 0 0 0 0 0 " + std::to_string(width) + " " +
           std::to_string(height) + " 0 0 0 0 0 0 0 0 0 0 0 0 2 2 " + std::to_string(clamp) + " " + std::to_string(clamp) +
           " 0\"\n}\n";
}

bool texture_write_all(const std::string& data_folder, std::string* why)
{
    for (const texture_entry_t& entry : texture_catalogue()) {
        const std::string base = data_folder + "/textures/" + entry.name;
        const std::string png = texture_png_bytes(texture_paint(entry));
        if (png.empty()) {
            *why = std::string("libpng cannot encode ") + entry.name;
            return false;
        }
        if (!write_file(base + ".png", png, why) || !write_file(base + ".tobj", texture_tobj_text(entry), why))
            return false;
    }
    return true;
}
