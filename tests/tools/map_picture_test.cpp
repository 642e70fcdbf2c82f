// An area's map picture as the map builder draws it, on a small ground of its own: what a level
// places is read from a plant list and a level script with their models, and each thing reads
// by the maps' legend at its place, north up and east to the right.
//
// The ground, 1600 units square (33 x 33 samples, 50 apart), the picture 128 texels a side:
//
//     z 0    +---------------------------------------+
//            |~~~~~~~~~~~~~~~~ bank ~~~~~~~~~~~~~~~~~|   a bank along the north edge, 300
//            |   T       T        |            t     |     high, falling 2 a unit to z 150
//            |                    |  ramp: rising    |   T: three pines about 400 units apart
//            |       T            |  0.1 a unit east |   t: a lone pine    f: a fern
//            |            |       |  of x 800        |   R: a rock    H: a hut turned to face
//            |  f         |wall R |   H              |     west (yaw 90)
//            | water       dirt   |                  |   water 20 deep in the south-west,
//     z 1600 +---------------------------------------+     dirt south of the middle
//            x 0                 800                 1600
#include "tools/map_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tests/support/map_picture.h"
#include "tools/psx_builder.h"

namespace {

constexpr int side = 128;   // texels: 12.5 units each

// A model of boxes: each with its flags and matter.
struct model_box_t {
    uint32_t flags;
    uint32_t matter;
    float lo[3], hi[3];
};

std::vector<uint8_t> model_of(const std::vector<model_box_t>& boxes)
{
    psx_builder_t b;
    const float origin[3] = {0, 0, 0}, upright[4] = {0, 0, 0, 1};
    (void)b.add_bone("root", -1, origin, upright);
    for (const model_box_t& box : boxes) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        psx_box_faces(box.lo, box.hi, -1, 8.0f, &v, &idx);
        const int material = b.use_material(("/materials/m" + std::to_string(box.matter)).c_str(), box.matter);
        (void)b.add_part("p", box.flags, material, 0, -1, v, idx);
    }
    b.add_variant("high", 0, static_cast<uint32_t>(boxes.size()));
    return b.bytes();
}

class map_picture_paint_t : public host_fixture_t {
protected:
    // The definitions and models of a tree (a trunk that collides and a crown of foliage 200
    // wide, 500 high), a rock, a hut (150 high, 120 wide along its x, 80 along its z) and a fern (leaves, 40
    // high, not colliding), then the plant list and the level script that place them.
    void write_level()
    {
        const uint32_t shown = psx::part_visible, solid = psx::part_visible | psx::part_collide;
        const std::vector<std::pair<std::string, std::vector<model_box_t>>> models = {
            {"tree", {{solid, 9, {-10, 0, -10}, {10, 500, 10}}, {shown, 14, {-100, 150, -100}, {100, 500, 100}}}},
            {"rock", {{solid, 6, {-50, 0, -50}, {50, 60, 50}}}},
            {"hut", {{solid, 9, {-60, 0, -40}, {60, 150, 40}}}},
            {"fern", {{shown, 15, {-40, 0, -40}, {40, 40, 40}}}},
        };
        std::filesystem::create_directories(data_dir + "/defs");
        std::filesystem::create_directories(data_dir + "/models");
        for (const auto& [name, boxes] : models) {
            const std::vector<uint8_t> bytes = model_of(boxes);
            std::ofstream(data_dir + "/models/" + name + ".psx", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            std::ofstream(data_dir + "/defs/" + name + ".def")
                << name << " {\n    psx = \"/models/" << name << ".psx\"\n    lod00 = \"high\"\n}\n";
        }
        std::ofstream(data_dir + "/plants.pos") << "# pines and a fern\n"
                                                << "/defs/tree.def 300 0 300 0 0 0 1 1 1\n"
                                                << "/defs/tree.def 700 0 300 0 40 0 1 1 1\n"
                                                << "/defs/tree.def 500 0 650 0 80 0 1 1 1\n"
                                                << "/defs/tree.def 1400 0 250 0 0 0 1 1 1\n"
                                                << "/defs/fern.def 300 0 1100 0 0 0 1 1 1\n";
        std::ofstream(data_dir + "/world.esc") << "entity \"psm.server\" {\n    evalues {\n"
                                               << "        \"model_defs\" : \"/defs/rock.def\"\n"
                                               << "        \"model_defs\" : \"/defs/hut.def\"\n"
                                               << "        \"inst_look\" : \"0\"\n        \"inst_look\" : \"1\"\n"
                                               << "        \"inst_pos\" : \"800 0 1000\"\n        \"inst_pos\" : \"1050 25 1000\"\n"
                                               << "        \"inst_rot\" : \"0 0 0\"\n        \"inst_rot\" : \"0 90 0\"\n"
                                               << "    }\n}\n";
    }

    static map_source_t ground()
    {
        map_source_t s;
        s.width = s.depth = 33;
        s.spacing = 50.0f;
        s.tile_quads = 8;
        s.heights.resize(size_t{33} * 33);
        s.quad_matters.assign(size_t{32} * 32, 1);
        for (uint32_t j = 0; j < 33; ++j)
            for (uint32_t i = 0; i < 33; ++i) {
                const float x = static_cast<float>(i) * 50.0f, z = static_cast<float>(j) * 50.0f;
                float h = 0.1f * std::max(0.0f, x - 800.0f);
                h += std::max(0.0f, 300.0f - 2.0f * z);
                if (x <= 350.0f && z >= 1250.0f) h = -20.0f;
                s.heights[size_t{j} * 33 + i] = h;
                if (i < 32 && j < 32 && x >= 500.0f && x < 800.0f && z >= 1300.0f) s.quad_matters[size_t{j} * 32 + i] = 2;
            }
        s.water_level = -10.0f;
        s.boxes.push_back({{620, 0, 700}, {640, 50, 1100}, 6});
        return s;
    }

    // The picture of the ground with what the level places, read as the tests read the maps.
    map_picture_t painted()
    {
        std::vector<map_placement_t> placements;
        std::string why;
        EXPECT_TRUE(map_read_placements(data_dir + "/plants.pos", &placements, &why)) << why;
        EXPECT_TRUE(map_read_placements(data_dir + "/world.esc", &placements, &why)) << why;
        std::vector<map_mark_t> marks;
        EXPECT_TRUE(map_marks_of(data_dir, placements, &marks, &why)) << why;
        const texture_image_t image = map_picture_paint(ground(), marks, side);
        map_picture_t picture;
        picture.width = image.width;
        picture.height = image.height;
        picture.rgba = image.rgba;
        return picture;
    }
};

struct place_case_t {
    const char* name;
    float x, z;          // world units
    map_shows_t shows;   // by the legend: the texel there (exact) or most of the 3 x 3 round it
    bool exact;
};

const place_case_t places[] = {
    {"the_north_bank_too_steep_to_walk_is_the_rim_at_the_top", 1000, 75, map_shows_t::rim, false},
    // Between two of the three pines, beyond both crowns (141 units): the wood closes the gap.
    {"between_two_pines_of_three_standing_together_is_a_wood", 500, 300, map_shows_t::wood, false},
    {"the_lone_pine_is_a_tree", 1400, 250, map_shows_t::wood, false},
    {"the_fern_is_not_drawn", 300, 1100, map_shows_t::grass, false},
    {"the_rock", 800, 1000, map_shows_t::rock, false},
    {"the_huts_middle_is_red", 1050, 1000, map_shows_t::hide, false},
    {"the_huts_back_to_the_east_is_red", 1100, 1000, map_shows_t::hide, true},
    {"the_huts_front_turned_to_the_west_is_dark", 995, 1000, map_shows_t::wall, true},
    {"the_wall_box", 630, 900, map_shows_t::wall, true},
    {"the_water_in_the_south_west", 150, 1450, map_shows_t::water, false},
    {"the_dirt_south_of_the_middle", 650, 1450, map_shows_t::dirt, false},
    {"a_bold_height_line_where_the_ramp_passes_50_to_the_east", 1300, 500, map_shows_t::line, true},
    {"the_meadow_between_two_height_lines", 1250, 500, map_shows_t::grass, true},
};

TEST_F(map_picture_paint_t, each_thing_the_level_places_and_each_ground_reads_by_the_legend_at_its_place)
{
    write_level();
    const map_picture_t picture = painted();
    ASSERT_EQ(picture.width, side);
    ASSERT_EQ(picture.height, side);
    for (const place_case_t& c : places) {
        SCOPED_TRACE(c.name);
        const float u = c.x / 1600.0f, v = c.z / 1600.0f;
        const map_shows_t shows = c.exact ? picture.at(u, v) : picture.around(u, v);
        EXPECT_EQ(map_shows_name(shows), std::string(map_shows_name(c.shows))) << "at (" << c.x << ", " << c.z << ")";
    }
}

// A placement whose definition has no model refuses the marks and names it; a side that is no
// power of two or a ground the builder refuses paints nothing.
TEST_F(map_picture_paint_t, a_missing_model_is_named_and_a_bad_side_or_ground_paints_nothing)
{
    std::vector<map_mark_t> marks;
    std::string why;
    EXPECT_FALSE(map_marks_of(data_dir, {map_placement_t{"/defs/none.def"}}, &marks, &why));
    EXPECT_NE(why.find("/defs/none.def: no model to read"), std::string::npos) << why;
    EXPECT_TRUE(marks.empty());
    EXPECT_TRUE(map_picture_paint(ground(), marks, 100).rgba.empty());
    EXPECT_TRUE(map_picture_paint(ground(), marks, 8).rgba.empty());
    map_source_t short_of_heights = ground();
    short_of_heights.heights.pop_back();
    EXPECT_TRUE(map_picture_paint(short_of_heights, marks, side).rgba.empty());
    EXPECT_EQ(map_picture_paint(ground(), marks, 16).rgba.size(), size_t{16} * 16 * 4);
}

}  // namespace
