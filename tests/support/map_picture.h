// An area's map picture as the map screens draw it, for the tests that read what lies under an
// icon: the material's texture as the build writes it into the data folder (the material's
// "texture0", its texture object's "image", the PNG), and what a texel shows by the maps' legend:
// the meadows' grass pale green, the hilltops' dirt tan, the rim grey, the hide red, water blue,
// woods and trees dark green, rocks dark grey, walls black, the height lines brown. The demo
// valley's hide, the landmark the tests walk to, is read where its level script stands it.
#pragma once

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/gcc_bounds_warnings.h"
#include "tolv/esc_block.h"
#include "tolv/ui_types.h"
#include "tolv/vmath.h"

enum class map_shows_t { grass, dirt, rim, hide, line, wood, water, rock, wall };

inline const char* map_shows_name(map_shows_t s)
{
    switch (s) {
    case map_shows_t::grass: return "grass";
    case map_shows_t::dirt: return "dirt";
    case map_shows_t::rim: return "rim";
    case map_shows_t::hide: return "hide";
    case map_shows_t::line: return "line";
    case map_shows_t::wood: return "wood";
    case map_shows_t::water: return "water";
    case map_shows_t::rock: return "rock";
    case map_shows_t::wall: return "wall";
    }
    return "?";
}

class map_picture_t {
public:
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;   // 4 bytes a texel, the top row first
    std::string why;                   // what did not read

    // Reads the picture of a material of the built data folder ("/materials/maps/x.mat"); false
    // with the reason in why.
    bool load(const std::string& material)
    {
        const std::string texture = quoted(read(material), "texture0");
        const std::string image = texture.empty() ? std::string() : quoted(read(texture), "image");
        if (image.empty()) {
            why = material + ": no texture image";
            return false;
        }
        TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
        const std::string path = std::string(TW_BIN_DIR) + "/data" + image;
        TW_GCC_BOUNDS_WARNINGS_ON
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&png, path.c_str())) {
            why = path + ": " + png.message;
            return false;
        }
        png.format = PNG_FORMAT_RGBA;
        width = static_cast<int>(png.width);
        height = static_cast<int>(png.height);
        rgba.assign(PNG_IMAGE_SIZE(png), 0);
        if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
            why = path + ": " + png.message;
            return false;
        }
        return true;
    }

    // What the texel at (u across from the left edge, v down from the top edge, each 0 to 1)
    // shows, by the legend.
    map_shows_t at(float u, float v) const
    {
        const int x = std::clamp(static_cast<int>(u * static_cast<float>(width)), 0, width - 1);
        const int y = std::clamp(static_cast<int>(v * static_cast<float>(height)), 0, height - 1);
        const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        const float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
        if (r > 0.6f && g < 0.35f && b < 0.35f) return map_shows_t::hide;
        if (b > g && b > r + 0.2f) return map_shows_t::water;
        if (g > r + 0.12f && g > b + 0.15f && g < 0.62f) return map_shows_t::wood;
        if (g > r && g > 0.6f) return map_shows_t::grass;
        if (r > 0.7f && r > g && r - b > 0.25f) return map_shows_t::dirt;
        if (r < 0.7f && r - b < 0.12f && r > 0.4f) return map_shows_t::rim;
        if (std::max({r, g, b}) < 0.2f) return map_shows_t::wall;
        if (r < 0.42f && std::fabs(r - g) < 0.05f && std::fabs(r - b) < 0.06f) return map_shows_t::rock;
        return map_shows_t::line;
    }
    // What most texels of the square of side texels around a point show, height lines aside (a
    // line where nothing else is).
    map_shows_t around(float u, float v, int side = 3) const
    {
        std::map<map_shows_t, int> count;
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                const float du = (static_cast<float>(i) - static_cast<float>(side - 1) * 0.5f) / static_cast<float>(width);
                const float dv = (static_cast<float>(j) - static_cast<float>(side - 1) * 0.5f) / static_cast<float>(height);
                const map_shows_t s = at(u + du, v + dv);
                if (s != map_shows_t::line) ++count[s];
            }
        map_shows_t most = map_shows_t::line;
        int best = 0;
        for (const auto& [shows, n] : count)
            if (n > best) {
                best = n;
                most = shows;
            }
        return most;
    }
    // The middle of the texels that show it, as (u, v); false when none does.
    bool middle_of(map_shows_t what, float* u, float* v) const
    {
        double su = 0.0, sv = 0.0;
        long n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const float cu = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
                const float cv = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
                if (at(cu, cv) != what) continue;
                su += cu;
                sv += cv;
                ++n;
            }
        if (n == 0) return false;
        *u = static_cast<float>(su / static_cast<double>(n));
        *v = static_cast<float>(sv / static_cast<double>(n));
        return true;
    }

    // A point of the screen (y growing upward) as (u, v) of the picture drawn over the box.
    static void on_picture(const ui_rect_t& box, float x, float y, float* u, float* v)
    {
        const float top = std::max(box.top, box.bottom), bottom = std::min(box.top, box.bottom);
        *u = (x - box.left) / (box.right - box.left);
        *v = (top - y) / (top - bottom);
    }

private:
    static std::string read(const std::string& virtual_path)
    {
        TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
        std::ifstream in(std::string(TW_BIN_DIR) + "/data" + virtual_path, std::ios::binary);
        TW_GCC_BOUNDS_WARNINGS_ON
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The quoted value of the first "key = "value"" of a definition text, or "".
    static std::string quoted(const std::string& text, const char* key)
    {
        const size_t at = text.find(key);
        const size_t open = at == std::string::npos ? at : text.find('"', at);
        const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        return close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
    }
};

// Where the built demo valley's level script stands its hide (the static model of
// "/defs/scenery/hide.def", its "inst_pos"); false when it stands none. Needs the host's memory.
inline bool map_demo_hide(vec3* at)
{
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    std::ifstream in(std::string(TW_BIN_DIR) + "/data/maps/demo_hunt/world.esc", std::ios::binary);
    TW_GCC_BOUNDS_WARNINGS_ON
    std::stringstream text;
    text << in.rdbuf();
    const std::string script = text.str();
    esc_block_t* block = esc_block_t::parse(script.data(), script.size(), "world.esc");
    if (!block) return false;
    bool hide = false, found = false;
    for (const esc_node_t& n : block->entities)
        for (const esc_value_t& v : n.values) {
            const std::string key = v.key.c_str(), value = v.value.c_str();
            if (key == "model_defs") hide = value == "/defs/scenery/hide.def";
            if (key == "inst_pos" && hide && !found) found = std::sscanf(value.c_str(), "%f %f %f", &at->x, &at->y, &at->z) == 3;
        }
    delete block;
    return found;
}
