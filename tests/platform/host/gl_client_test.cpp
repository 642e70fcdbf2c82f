// The game drawing on the GL device: the client opens its video on "mesa" as its settings ask, the
// front end's world loads the shipped demo map (the front end's area pointed at it), and a frame drawn from a fixed camera through
// the map's material shaders shows the terrain's colour below the horizon and the clear colour
// above it.
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>
#include <string>

#include "module/game_world_proc.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/platform/host/gl_frame.h"
#include "tests/support/view_marker.h"
#include "tests/support/world_frame.h"

namespace {

// The shipped files the front end's level is made of, the demo map the build wrote and the
// path-3 programs.
constexpr const char* level_files[] = {"/scripts/helpers/game_support.esc", "/scripts/helpers/ui_map.def",
                                       "/defs/game.def", "/maps/demo/world.esc"};

class gl_viewer_t : public object_e {};
constexpr entity_reg_t gl_viewer_class = {"test.gl_viewer", 0, 0, nullptr, nullptr, sizeof(gl_viewer_t),
                                          &test_create<gl_viewer_t>, &test_destroy};

class gl_client_test : public game_client_test_t {
protected:
    void TearDown() override
    {
        game_client_test_t::TearDown();   // the world and its entities end first
        (void)entity_unregister(&gl_viewer_class);
        (void)entity_unregister(&view_marker_class);
    }

    // Boots the client on the GL device at 320 x 240 into the front end's world; skips without EGL.
    void boot_on_gl()
    {
        ASSERT_NE(host_gfx_add_gl_device(), nullptr);
        host_gl_set_output(gl_output_t::offscreen);
        exec("set r_device mesa");   // waits for the client's variables, as a player's setting would
        exec("set r_mode 640x480x32x0");
        exec("set r_fullscreen 0");
        for (const char* path : level_files) {
            std::string text = gl_test_file(std::string(TW_SOURCE_DIR) + "/data" + path);
            // The front end's area on the demo map, which the fixed cameras here are placed for.
            const std::string menu_path = "path = \"/maps/menu\"";
            if (const size_t at = text.find(menu_path); at != std::string::npos)
                text.replace(at, menu_path.size(), "path = \"/maps/demo\"");
            write_file(path, text);
        }
        for (const char* folder : {"demo", "demo_water"}) {   // the map and its pond
            const std::string built = std::string(TW_BIN_DIR) + "/data/maps/" + folder;
            for (const auto& entry : std::filesystem::directory_iterator(built))
                if (entry.is_regular_file() && entry.path().filename() != "world.esc")
                    write_file(std::string("/maps/") + folder + "/" + entry.path().filename().string(),
                               gl_test_file(entry.path().string()));
        }
        for (const auto& entry : std::filesystem::directory_iterator(std::string(TW_SOURCE_DIR) + "/data/shaders/arb"))
            write_file("/shaders/arb/" + entry.path().filename().string(), gl_test_file(entry.path().string()));
        w = running();
        if (!host_gl_open() && log_count_containing(msg_error, "[gl] EGL") > 0)
            GTEST_SKIP() << "no EGL surfaceless platform here";
        std::string log;
        for (const log_line_t& line : log_lines()) log += line.text + "\n";
        ASSERT_TRUE(host_gl_open()) << log;
        ASSERT_NE(w, nullptr);
    }

    // Spawns the viewer at (100, 500, 0), turned by yaw 90 so that it looks along -x with its
    // right towards -z, followed by a marker at each position given; the viewer, or null.
    gl_viewer_t* spawn_viewer(std::initializer_list<const char*> markers)
    {
        if (!entity_register(&gl_viewer_class) || !entity_register(&view_marker_class)) return nullptr;
        std::string script = "entity \"test.gl_viewer\" { evalues { \"position\" : \"100 500 0\" } }\n";
        for (const char* at : markers)
            script += std::string("entity \"test.view_marker\" { evalues { \"position\" : \"") + at + "\" } }\n";
        write_file("/scripts/markers.esc", script);
        c_item_t* first = spawn_initialised("/scripts/markers.esc");
        auto* viewer = first ? static_cast<gl_viewer_t*>(static_cast<entity_base_t*>(first->data)) : nullptr;
        if (viewer) viewer->angles = vec3(0.0f, 90.0f, 0.0f);
        return viewer;
    }

    game_world_proc* w = nullptr;
};

// The map's terrain material with a grass-green PNG: from 14 units up at the near edge of the
// map, looking level along +z, every ray below the lower third meets the ground within the map
// (heights 1.5 to 8.5) and nothing of it reaches above the horizon.
TEST_F(gl_client_test, the_demo_map_shows_its_terrain_below_the_horizon_and_the_clear_colour_above)
{
    write_file("/textures/grass.png", png_of(60, 170, 40, 4));
    write_file("/materials/terrain.mat", "material { shader = \"plain\" texture0 = \"/textures/grass.png\" }");
    ASSERT_NO_FATAL_FAILURE(boot_on_gl());
    if (IsSkipped()) return;

    const float sky[3] = {0.5f, 0.7f, 0.9f};
    const float camera[3] = {64, 14, 10};
    for (int i = 0; i < 2; ++i)   // the first frame loads the chunks and their materials
        draw_world_frame(w, game_client_ptr->device, game_client_ptr->fbuffer, camera, sky, 640, 480);
    const u8* pixels = nullptr;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(host_gl_read_frame(&pixels, &width, &height));
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    auto pixel = [&](int x, int y) {
        const u8* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
        return rgb_t{p[0], p[1], p[2]};
    };
    // Above the horizon (the top 40 % of the rows): the clear colour, within 2 per channel.
    int sky_pixels = 0;
    int other = 0;
    for (int y = 0; y < height * 2 / 5; y += 4) {
        for (int x = 0; x < width; x += 4) {
            const rgb_t p = pixel(x, y);
            const bool clear = std::abs(p.r - 128) <= 2 && std::abs(p.g - 179) <= 2 && std::abs(p.b - 230) <= 2;
            clear ? ++sky_pixels : ++other;
        }
    }
    EXPECT_EQ(other, 0) << "pixels above the horizon that are not the clear colour";
    // Below (the bottom 30 %): the terrain, grass green under its light map; at most 5 % of the
    // samples (a box of the map) otherwise.
    int grass = 0;
    int samples = 0;
    for (int y = height * 7 / 10; y < height; y += 4) {
        for (int x = 0; x < width; x += 4) {
            const rgb_t p = pixel(x, y);
            ++samples;
            grass += p.g > p.r + 20 && p.g > p.b + 20;
        }
    }
    EXPECT_GE(grass * 100, samples * 95) << grass << " of " << samples << " samples below the horizon are grass";
}

// The whole frame of the client seen from a viewer 500 up at (100, 500, 0), turned by yaw 90: it
// looks along -x, its right towards -z. A red square 100 ahead and 30 to its right fills part of
// the right half of the picture (columns 352 to 480 of 640) and none of the left; its twin 100
// behind the viewer is culled and draws nothing. The demo map's ground is far below the view.
TEST_F(gl_client_test, a_turned_viewer_sees_the_marker_ahead_in_the_right_half_and_not_the_one_behind)
{
    write_file("/textures/red.png", png_of(230, 20, 20, 4));
    write_file("/m/marker.mat", "material { shader = \"plain\" texture0 = \"/textures/red.png\" }");
    ASSERT_NO_FATAL_FAILURE(boot_on_gl());
    if (IsSkipped()) return;
    ASSERT_TRUE(entity_register(&gl_viewer_class));
    ASSERT_TRUE(entity_register(&view_marker_class));
    write_file("/scripts/markers.esc",
               "entity \"test.gl_viewer\" { evalues { \"position\" : \"100 500 0\" } }\n"
               "entity \"test.view_marker\" { evalues { \"position\" : \"0 500 -30\" } }\n"
               "entity \"test.view_marker\" { evalues { \"position\" : \"200 500 -30\" } }\n");
    c_item_t* first = spawn_initialised("/scripts/markers.esc");
    ASSERT_NE(first, nullptr);
    auto* viewer = static_cast<gl_viewer_t*>(static_cast<entity_base_t*>(first->data));
    viewer->angles = vec3(0.0f, 90.0f, 0.0f);
    auto* ahead = static_cast<view_marker_t*>(viewer->block_next);
    auto* behind = static_cast<view_marker_t*>(ahead->block_next);
    c_item_t* material = host->mm_map("/m/marker.mat", 0);
    ASSERT_NE(material, nullptr);
    view_marker_t::material = material;
    host->ci_inc_refs(first);
    w->bridge->camera_override = first;   // the bridge's counted reference
    run_frames(2);                        // the first frame loads the material
    view_marker_t::material = nullptr;
    host->ci_dec_refs(material);
    EXPECT_GT(ahead->drawn, 0);
    EXPECT_EQ(behind->drawn, 0);

    const u8* pixels = nullptr;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(host_gl_read_frame(&pixels, &width, &height));
    int left = 0;
    int right = 0;
    for (int y = 0; y < height; y += 2) {
        for (int x = 0; x < width; x += 2) {
            const u8* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
            if (p[0] > p[1] + 80 && p[0] > p[2] + 80) x < width / 2 ? ++left : ++right;
        }
    }
    EXPECT_GT(right, 1000) << "red in the right half";
    EXPECT_EQ(left, 0) << "red in the left half";
}

// The wound decal as the game ships it (the blood_hole material: the blob shader, its dark red
// picture laid over by its alpha) queued as the impact bits queue theirs, six corners in order
// without indices, for the same viewer: its dark red shows in the right half and nowhere else.
TEST_F(gl_client_test, a_decal_drawn_without_indices_shows_its_picture_where_it_lies)
{
    ASSERT_NO_FATAL_FAILURE(boot_on_gl());
    if (IsSkipped()) return;
    write_file("/materials/decals/blood_hole.mat", gl_test_file(std::string(TW_SOURCE_DIR) + "/data/materials/decals/blood_hole.mat"));
    for (const char* name : {"/textures/decals/blood_hole.tobj", "/textures/decals/blood_hole.png"})
        write_file(name, gl_test_file(std::string(TW_BIN_DIR) + "/data" + name));
    gl_viewer_t* viewer = spawn_viewer({"0 500 -30"});
    ASSERT_NE(viewer, nullptr);
    c_item_t* first = viewer->item;
    auto* decal = static_cast<view_marker_t*>(viewer->block_next);
    c_item_t* material = host->mm_map("/materials/decals/blood_hole.mat", 0);
    ASSERT_NE(material, nullptr);
    view_marker_t::material = material;
    view_marker_t::instance = "decal";
    view_marker_t::as_decal = true;
    host->ci_inc_refs(first);
    w->bridge->camera_override = first;   // the bridge's counted reference
    run_frames(2);                        // the first frame loads the material
    view_marker_t::material = nullptr;
    view_marker_t::instance = "plain";
    view_marker_t::as_decal = false;
    host->ci_dec_refs(material);
    EXPECT_GT(decal->drawn, 0);

    const u8* pixels = nullptr;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(host_gl_read_frame(&pixels, &width, &height));
    int left = 0;
    int right = 0;
    for (int y = 0; y < height; y += 2) {
        for (int x = 0; x < width; x += 2) {
            const u8* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
            // Dark red: the picture is 0.10 to 0.35 red over 0.02 green and blue.
            if (p[0] > p[1] + 12 && p[0] > p[2] + 12 && p[0] < 110) x < width / 2 ? ++left : ++right;
        }
    }
    EXPECT_GT(right, 500) << "dark red in the right half";
    EXPECT_EQ(left, 0) << "dark red in the left half";
}

// The materials of 3-D surfaces the game ships (the 2-D images of "ui", "2d" and "maps" are drawn
// by the UI's path): their text, with what a test reads of it.
struct surface_material_t {
    std::string path;          // in the VFS, "/materials/..."
    std::string shader;        // the shader instance
    std::vector<std::string> textures;   // every textureN it names
    bool has_diffuse = false;
    float diffuse[3] = {1, 1, 1};
};

std::vector<surface_material_t> shipped_surface_materials()
{
    std::vector<surface_material_t> out;
    const std::filesystem::path root = std::filesystem::path(TW_SOURCE_DIR) / "data";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "materials")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".mat") continue;
        const std::string relative = "/" + entry.path().lexically_relative(root).generic_string();
        if (relative.rfind("/materials/ui/", 0) == 0 || relative.rfind("/materials/2d/", 0) == 0 ||
            relative.rfind("/materials/maps/", 0) == 0)
            continue;
        surface_material_t m;
        m.path = relative;
        std::istringstream text(gl_test_file(entry.path().string()));
        for (std::string line; std::getline(text, line);) {
            const size_t key = line.find_first_not_of(' ');
            if (key == std::string::npos || line[key] == '#') continue;
            const size_t open = line.find('"');
            const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            const std::string quoted = close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
            if (line.compare(key, 9, "shader = ") == 0) m.shader = quoted;
            else if (line.compare(key, 7, "texture") == 0) m.textures.push_back(quoted);
            else if (line.compare(key, 10, "diffuse = ") == 0) {
                std::string numbers = line.substr(key + 10);
                for (char& c : numbers)
                    if (c == '[' || c == ']' || c == ',') c = ' ';
                std::istringstream in(numbers);
                m.has_diffuse = static_cast<bool>(in >> m.diffuse[0] >> m.diffuse[1] >> m.diffuse[2]);
            }
        }
        out.push_back(m);
    }
    return out;
}

// Every material of a 3-D surface either names textures the build wrote, or, naming none, shows
// its diffuse colour: drawn on a square straight ahead of a viewer (lit or not, by the instance
// it names), the middle of the picture is that colour within 24 of 255 per channel, not white.
TEST_F(gl_client_test, every_surface_material_names_textures_that_exist_or_shows_its_diffuse_colour)
{
    const std::vector<surface_material_t> materials = shipped_surface_materials();
    ASSERT_GT(materials.size(), 40u);
    std::vector<const surface_material_t*> plain;
    for (const surface_material_t& m : materials) {
        SCOPED_TRACE(m.path);
        for (const std::string& t : m.textures) {
            if (t.rfind("/procedural/", 0) == 0) continue;   // made by the module at its start
            EXPECT_TRUE(std::filesystem::is_regular_file(std::string(TW_BIN_DIR) + "/data" + t)) << t;
        }
        if (m.textures.empty()) plain.push_back(&m);
    }
    ASSERT_FALSE(plain.empty());

    // The front end's clear noon lights the scene.
    write_file("/defs/sun/default.def", gl_test_file(std::string(TW_SOURCE_DIR) + "/data/defs/sun/default.def"));
    ASSERT_NO_FATAL_FAILURE(boot_on_gl());
    if (IsSkipped()) return;
    gl_viewer_t* viewer = spawn_viewer({"0 500 0"});
    ASSERT_NE(viewer, nullptr);
    c_item_t* first = viewer->item;
    host->ci_inc_refs(first);
    w->bridge->camera_override = first;   // the bridge's counted reference
    for (const surface_material_t* m : plain) {
        SCOPED_TRACE(m->path);
        write_file(m->path, gl_test_file(std::string(TW_SOURCE_DIR) + "/data" + m->path));
        c_item_t* material = host->mm_map(m->path.c_str(), 0);
        ASSERT_NE(material, nullptr);
        view_marker_t::material = material;
        view_marker_t::instance = m->shader.c_str();
        run_frames(2);   // the first frame loads the material
        view_marker_t::material = nullptr;
        view_marker_t::instance = "plain";
        host->ci_dec_refs(material);
        const u8* pixels = nullptr;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(host_gl_read_frame(&pixels, &width, &height));
        // The colour lit by the noon sun: the diffuse colour scaled by one brightness k for all
        // three channels.
        const u8* p = pixels + (static_cast<size_t>(height / 2) * width + width / 2) * 3;
        const float k = static_cast<float>(p[0] + p[1] + p[2]) / ((m->diffuse[0] + m->diffuse[1] + m->diffuse[2]) * 255.0f);
        EXPECT_GT(k, 0.35f) << "brightness of " << int{p[0]} << " " << int{p[1]} << " " << int{p[2]};
        EXPECT_LT(k, 2.5f) << "brightness of " << int{p[0]} << " " << int{p[1]} << " " << int{p[2]};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], std::min(255.0f, k * m->diffuse[c] * 255.0f), 24.0f)
                << "channel " << c << " of " << int{p[0]} << " " << int{p[1]} << " " << int{p[2]};
    }
}

// The console as the shipped data lays it out: the log over the top of the screen, the input
// line under it (reference units, y up: 0 to 1024 across, 400 to 768 up).
const char* const console_layout =
    "entity \"ui.handler.system.console\" { }\n"
    "entity \"ui.comp.historyline\" { evalues { \"id\" : \"1\" \"area\" : \"0 1024 420 400\" } }\n"
    "entity \"ui.comp.logview\" { evalues { \"id\" : \"2\" \"area\" : \"0 1024 768 420\" } }\n";

// The console open over the front end (which draws nothing but the black clear): its log's
// glyphs put ink in the console's rectangle, the rows above reference height 400 (row 230 of
// 480, with a row for rounding), and not one pixel below it.
TEST_F(gl_client_test, the_console_text_puts_glyph_pixels_inside_its_rectangle_and_none_outside)
{
    write_file("/ui/system/console.esc", console_layout);
    write_file("/fonts/default.font", gl_test_file(std::string(TW_BIN_DIR) + "/data/fonts/default.font"));
    exec("set g_minicon 0");
    ASSERT_NO_FATAL_FAILURE(boot_on_gl());
    if (IsSkipped()) return;
    exec("set g_console 1");
    run_frames(1);
    exec("echo the console draws this line with the font's glyphs");
    run_frames(2);
    const u8* pixels = nullptr;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(host_gl_read_frame(&pixels, &width, &height));
    const int console_bottom = (768 - 400) * height / 768 + 1;
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const u8* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
            if (p[0] + p[1] + p[2] == 0) continue;
            y <= console_bottom ? ++inside : ++outside;
        }
    }
    EXPECT_GT(inside, 200) << "glyph pixels in the console";
    EXPECT_LT(inside, width * console_bottom / 4) << "ink, not filled boxes";
    EXPECT_EQ(outside, 0) << "pixels below the console";
}

// The console's log ending across its last line's letters: the log's bottom edge at 448 runs
// through the tails of the g's of its 17th line. The lines below the newest few read the same
// row of g's; a line takes 19 (the font's 15 above and 4 below the base line), so the lines'
// tops are 768, 749, ... 483 (line 15) and 464 (line 16), whose g's reach 461 .. 446 around the
// base line at 449. At 640 x 480 a reference unit is 0.625 rows: line 15's g's lie in rows 180
// to 189, line 16's from row 192 to the edge at row 200 (drawn from the font's strike for that
// scale, they ink rows 182 to 188, and 194 to 199 above the edge). Line 16 is drawn down to the
// edge, in the same columns as line 15, and nothing below it down to the input line (reference
// height 40).
TEST_F(gl_client_test, the_console_cuts_the_letters_of_its_last_line_at_its_bottom_edge)
{
    write_file("/ui/system/console.esc", "entity \"ui.handler.system.console\" { }\n"
                                         "entity \"ui.comp.historyline\" { evalues { \"id\" : \"1\" \"area\" : \"0 1024 40 20\" } }\n"
                                         "entity \"ui.comp.logview\" { evalues { \"id\" : \"2\" \"area\" : \"0 1024 768 448\" } }\n");
    write_file("/fonts/default.font", gl_test_file(std::string(TW_BIN_DIR) + "/data/fonts/default.font"));
    exec("set g_minicon 0");
    ASSERT_NO_FATAL_FAILURE(boot_on_gl());
    if (IsSkipped()) return;
    exec("set g_console 1");
    for (int i = 0; i < 20; ++i) exec("echo gggggggggggggggggggggggggggggggggggggggg");
    run_frames(3);
    const u8* pixels = nullptr;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(host_gl_read_frame(&pixels, &width, &height));
    ASSERT_EQ(height, 480);
    const auto inked = [&](int x, int y) {
        const u8* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
        return p[0] + p[1] + p[2] > 0;
    };
    // The columns a band of rows holds ink in.
    const auto columns = [&](int from_row, int to_row) {
        std::vector<bool> out(static_cast<size_t>(width), false);
        for (int y = from_row; y <= to_row; ++y)
            for (int x = 0; x < width; ++x)
                if (inked(x, y)) out[static_cast<size_t>(x)] = true;
        return out;
    };
    const std::vector<bool> above = columns(180, 189);
    const std::vector<bool> last = columns(192, 199);
    int above_count = 0;
    int missing = 0;
    for (int x = 0; x < width; ++x) {
        above_count += above[static_cast<size_t>(x)];
        missing += above[static_cast<size_t>(x)] && !last[static_cast<size_t>(x)];
    }
    EXPECT_GT(above_count, 200) << "columns of line 15's ink";
    EXPECT_LE(missing, 2) << "columns of line 15's ink without ink in line 16";
    int below = 0;
    for (int y = 200; y < 480 - 40 * 480 / 768; ++y)
        for (int x = 0; x < width; ++x) below += inked(x, y);
    EXPECT_EQ(below, 0) << "pixels below the log's edge";
}

}  // namespace
