// The texture tool: every texture of its catalogue a power-of-two image whose tiling ones wrap
// without a seam, written as PNG bytes and a texture object the engine reads back; and the data
// the materials and the model tool's models name, all there.
#include "tools/texture_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/psm/psx_format.h"
#include "testkit/testkit.h"
#include "tolv/def_pool.h"
#include "tolv/tobj_file.h"

namespace {

bool power_of_two(int n) { return n > 0 && n <= 4096 && (n & (n - 1)) == 0; }

// The mean difference over the channels between texels (x0, y0) and (x1, y1), over a line of
// count texels stepping by (dx, dy).
double line_difference(const texture_image_t& im, int x0, int y0, int x1, int y1, int dx, int dy, int count)
{
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* a = &im.rgba[(static_cast<size_t>(y0 + i * dy) * im.width + x0 + i * dx) * 4];
        const uint8_t* b = &im.rgba[(static_cast<size_t>(y1 + i * dy) * im.width + x1 + i * dx) * 4];
        for (int c = 0; c < 4; ++c) sum += std::abs(a[c] - b[c]);
    }
    return sum / (4.0 * count);
}

// How much rougher a texture's seam is than its roughest step between neighbouring columns
// (across) or rows (down), in mean channel levels: a texture that wraps has a seam like any other
// step, so at most a little above 0.
double seam_excess(const texture_image_t& im, bool across)
{
    const int steps = across ? im.width - 1 : im.height - 1;
    double roughest = 0;
    for (int i = 0; i < steps; ++i)
        roughest = std::max(roughest, across ? line_difference(im, i, 0, i + 1, 0, 0, 1, im.height)
                                             : line_difference(im, 0, i, 0, i + 1, 1, 0, im.width));
    const double seam = across ? line_difference(im, im.width - 1, 0, 0, 0, 0, 1, im.height)
                               : line_difference(im, 0, im.height - 1, 0, 0, 1, 0, im.width);
    return seam - roughest;
}

TEST(texture_writer, every_texture_is_a_power_of_two_image_and_the_tiling_ones_wrap_without_a_seam)
{
    std::set<std::string> names;
    for (const texture_entry_t& e : texture_catalogue()) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(names.insert(e.name).second) << "twice in the catalogue";
        ASSERT_TRUE(power_of_two(e.width) && power_of_two(e.height));
        const texture_image_t im = texture_paint(e);
        ASSERT_EQ(im.rgba.size(), static_cast<size_t>(e.width) * e.height * 4);
        if (!e.tiles) continue;
        EXPECT_LE(seam_excess(im, true), 3.0) << "left and right edges";
        EXPECT_LE(seam_excess(im, false), 3.0) << "top and bottom edges";
    }
}

// What a tiling texture that does not wrap looks like to the check: a gradient across it.
TEST(texture_writer, a_gradient_across_a_texture_is_a_seam)
{
    const texture_entry_t ramp{"ramp", 64, 64, true, [](const texel_t& t) { return rgb(t.u, t.u, t.u); }};
    const texture_image_t im = texture_paint(ramp);
    EXPECT_GT(seam_excess(im, true), 100.0);
    EXPECT_LE(seam_excess(im, false), 0.0);
}

class texture_files_t : public host_fixture_t {};

// The PNG bytes decode (as the GL device decodes them) to the painted texels, and the texture
// object reads back through the engine's reader with the image's path and size.
TEST_F(texture_files_t, the_png_and_the_texture_object_read_back_as_the_engine_reads_them)
{
    for (const char* name : {"ground/grass", "sky/side", "decals/shadow", "ui/icon/rifle_scoped"}) {
        SCOPED_TRACE(name);
        const texture_entry_t* e = nullptr;
        for (const texture_entry_t& x : texture_catalogue())
            if (std::strcmp(x.name, name) == 0) e = &x;
        ASSERT_NE(e, nullptr);
        const texture_image_t im = texture_paint(*e);
        const std::string png = texture_png_bytes(im);
        png_image read{};
        read.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&read, png.data(), png.size()));
        read.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(read));
        ASSERT_TRUE(png_image_finish_read(&read, nullptr, rgba.data(), 0, nullptr));
        EXPECT_EQ(static_cast<int>(read.width), e->width);
        EXPECT_EQ(static_cast<int>(read.height), e->height);
        EXPECT_TRUE(rgba == im.rgba);

        const std::string text = texture_tobj_text(*e);
        def_pool_t pool;
        ASSERT_TRUE(pool.read_from(text.c_str(), static_cast<i32>(text.size()), "t.tobj"));
        tobj_file_t t;
        ASSERT_TRUE(tobj_file_read(&pool, "t.tobj", &t));
        EXPECT_EQ(std::string(t.image), std::string("/textures/") + name + ".png");
        EXPECT_EQ(t.descriptor[tobj_word_width], static_cast<u32>(e->width));
        EXPECT_EQ(t.descriptor[tobj_word_height], static_cast<u32>(e->height));
    }
}

std::string file_text(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every texture a material of the data names is one the tool draws (or an area's map picture the
// map builder wrote into the built data), and every material a model the model tool built names
// is in the data; every part of those models has one.
TEST(texture_writer, the_materials_and_the_built_models_name_only_what_the_data_holds)
{
    std::set<std::string> drawn;
    for (const texture_entry_t& e : texture_catalogue()) drawn.insert(std::string("/textures/") + e.name + ".tobj");
    const std::filesystem::path source = std::filesystem::path(TW_SOURCE_DIR) / "data";
    const std::regex texture_key(R"(texture\d\s*=\s*\"([^\"]*)\")");
    int materials = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(source / "materials")) {
        if (f.path().extension() != ".mat") continue;
        ++materials;
        const std::string text = file_text(f.path());
        for (std::sregex_iterator m(text.begin(), text.end(), texture_key), end; m != end; ++m) {
            // An area's map picture is the map builder's, written into its built map folder.
            const std::string named = (*m)[1].str();
            const bool map_picture = std::regex_match(named, std::regex("/maps/[a-z_]+/map\\.tobj")) &&
                                     std::filesystem::exists(std::filesystem::path(TW_BIN_DIR + std::string("/data") + named));
            EXPECT_TRUE(drawn.count(named) || map_picture) << f.path() << " names " << named;
        }
    }
    EXPECT_GT(materials, 50);

    int models = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(std::filesystem::path(TW_BIN_DIR) / "data")) {
        if (f.path().extension() != ".psx") continue;
        ++models;
        const std::string bytes = file_text(f.path());
        psx::model_header_t h{};
        ASSERT_GE(bytes.size(), sizeof h) << f.path();
        std::memcpy(&h, bytes.data(), sizeof h);
        const size_t materials_at = sizeof h + h.variant_count * sizeof(psx::variant_t) + h.bone_count * sizeof(psx::bone_t);
        const size_t parts_at = materials_at + h.material_count * sizeof(psx::material_t);
        ASSERT_GE(bytes.size(), parts_at + h.part_count * sizeof(psx::part_t)) << f.path();
        EXPECT_GT(h.material_count, 0u) << f.path() << " has no material table";
        for (u32 i = 0; i < h.material_count; ++i) {
            psx::material_t m{};
            std::memcpy(&m, bytes.data() + materials_at + i * sizeof m, sizeof m);
            const std::string path(m.path, strnlen(m.path, sizeof m.path));
            EXPECT_TRUE(std::filesystem::exists(source / path.substr(1))) << f.path() << " names " << path;
        }
        for (u32 i = 0; i < h.part_count; ++i) {
            psx::part_t p{};
            std::memcpy(&p, bytes.data() + parts_at + i * sizeof p, sizeof p);
            EXPECT_LT(p.material, h.material_count) << f.path() << " part " << p.name;
        }
    }
    EXPECT_GT(models, 20);
}

}  // namespace
