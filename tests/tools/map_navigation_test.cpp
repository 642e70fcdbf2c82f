// The map builder's navigation on its own test grounds (800 units square, cells of 50): steep
// ground becomes "mountain" cells, a pond and the boxes of a room become holes whose neighbours
// are no longer linked to them, and the AI areas stand on open cells.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/navigation/path_search.h"
#include "tests/ai/navigation/nav_fixture.h"
#include "tools/areas_writer.h"
#include "tools/map_writer.h"
#include "tools/psx_builder.h"

namespace {

struct closing_case_t {
    const char* name;             // a named source of the builder
    i32 cells;                    // cells written: 256 less the holes
    vec3 closed;                  // a point of closed ground
    bool hole;                    // the ground there is a hole (else a type-4 cell)
    vec3 from, to;                // a walk of a "normal" animal across the ground
    i32 walk;                     // what its full search answers
};

const closing_case_t closing_cases[] = {
    // Rising 75 per 50 beyond x 400: normal y 0.555.
    {"steep", 256, {600, 0, 400}, false, {100, 0, 100}, {100, 0, 700}, path_reached},
    // The basin under x, z 300..500 holds water to y -10: its 16 cells and the 20 of its rim,
    // each with a corner in the water, are holes.
    {"wet", 220, {400, 0, 400}, true, {100, 0, 400}, {700, 0, 400}, path_reached},
    // The rim's corner cell x, z 250..300 has one corner in the water.
    {"wet", 220, {275, 0, 275}, true, {100, 0, 400}, {700, 0, 400}, path_reached},
    // A wall across the room at x 500..540 covers the centres of the column x 500..550; the slab
    // 80 over the floor covers 4 x 4 centres. The wall parts the room.
    {"room", 224, {525, 0, 400}, true, {100, 0, 100}, {700, 0, 100}, path_blocked},
};

class map_navigation_t : public nav_fixture_t, public testing::WithParamInterface<closing_case_t> {
protected:
    // Whether the point lies in an open (type 0) cell of the loaded mesh.
    bool on_open_cell(const vec3& point)
    {
        u32 cell = 0;
        bool inside = false;
        return mesh.locate(point, nav_normal, &cell, &inside) && inside && mesh.cell(cell)->type() == 0;
    }
};

TEST_P(map_navigation_t, closes_the_ground_an_animal_cannot_cross)
{
    const closing_case_t& c = GetParam();
    map_source_t source;
    ASSERT_TRUE(map_named_source(c.name, &source));
    const map_file_t file = map_build_navigation(source);
    write_file(nav_test_path, file.bytes);
    ASSERT_TRUE(mesh.load(0, nav_test_path));
    EXPECT_EQ(mesh.cell_count, c.cells);

    u32 cell = 0;
    bool inside = false;
    ASSERT_TRUE(mesh.locate(c.closed, nav_anywhere, &cell, &inside));
    if (c.hole) {
        EXPECT_FALSE(inside) << "no cell holds a point of the hole";
    } else {
        EXPECT_TRUE(inside);
        EXPECT_EQ(mesh.cell(cell)->type(), nav_type_mountain_only);
    }
    // Every link leads to a cell that links back: the edges of the holes' neighbours are open.
    for (i32 i = 0; i < mesh.cell_count; ++i) {
        const nav_cell_t* k = mesh.cell(static_cast<u32>(i));
        for (u32 e = 0; e < k->edge_count; ++e) {
            const nav_edge_t& edge = k->edges()[e];
            if (!(edge.flags & nav_edge_linked)) continue;
            const nav_edge_t& back = mesh.cell(edge.neighbour_cell)->edges()[edge.neighbour_edge];
            EXPECT_TRUE(back.flags & nav_edge_linked);
            EXPECT_EQ(back.neighbour_cell, static_cast<u32>(i));
        }
    }

    ASSERT_TRUE(mesh.locate(c.from, nav_normal, &cell, &inside));
    nav_route_t route;
    ASSERT_TRUE(route.init(static_cast<u32>(mesh.cell_count), 0, cell));
    route.set_current_waypoint(c.from);
    EXPECT_EQ(path_search(&mesh, &route, {0, c.to}, nav_normal), c.walk);
    for (u32 i = 0; i < route.count; ++i) EXPECT_EQ(mesh.cell(route.step(i).cell)->type(), 0u);

    // The AI areas stand on open cells.
    const std::string areas = areas_ai_for_map(source);
    u32 count = 0;
    ASSERT_GE(areas.size(), 8u);
    std::memcpy(&count, areas.data(), 4);
    EXPECT_EQ(count, 4u);
    ASSERT_EQ(areas.size(), 8u + count * areas_ai_record_bytes);
    for (u32 a = 0; a < count; ++a) {
        float centre[3];
        std::memcpy(centre, areas.data() + 8 + a * areas_ai_record_bytes, sizeof centre);
        EXPECT_TRUE(on_open_cell({centre[0], centre[1], centre[2]})) << "area " << a;
    }
}
INSTANTIATE_TEST_SUITE_P(sources, map_navigation_t, testing::ValuesIn(closing_cases),
                         [](const auto& info) { return std::string(info.param.name) + "_" + std::to_string(info.index); });

// A trunk: a box 20 wide and 300 high round the model's origin, colliding; a crown above it,
// colliding from 150 up and 160 wide; a fern beside it: drawn, colliding nowhere.
void write_tree_models(const std::string& root)
{
    psx_builder_t tree;
    const int m = tree.add_material("/materials/bark", 2);
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    const float tlo[3] = {-10, 0, -10}, thi[3] = {10, 300, 10};
    psx_box_vertices(tlo, thi, -1, &v, &idx);
    (void)tree.add_part("trunk", psx::part_visible | psx::part_collide, m, 0, -1, v, idx);
    v.clear();
    idx.clear();
    const float clo[3] = {-80, 150, -80}, chi[3] = {80, 400, 80};
    psx_box_vertices(clo, chi, -1, &v, &idx);
    (void)tree.add_part("crown", psx::part_visible | psx::part_collide, m, 0, -1, v, idx);
    tree.add_variant("high", 0, 2);
    psx_builder_t fern;
    v.clear();
    idx.clear();
    const float flo[3] = {-60, 0, -60}, fhi[3] = {60, 40, 60};
    psx_box_vertices(flo, fhi, -1, &v, &idx);
    (void)fern.add_part("fronds", psx::part_visible, fern.add_material("/materials/fern", 1), 0, -1, v, idx);
    fern.add_variant("high", 0, 1);
    std::filesystem::create_directories(root + "/defs");
    std::filesystem::create_directories(root + "/models");
    const auto put = [&root](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(root + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    put("/models/tree.psx", tree.bytes());
    put("/models/fern.psx", fern.bytes());
    std::ofstream(root + "/defs/tree.def") << "tree {\n    psx = \"/models/tree.psx\"\n    lod00 = \"high\"\n}\n";
    std::ofstream(root + "/defs/fern.def") << "fern {\n    psx = \"/models/fern.psx\"\n}\n";
}

// On the flat ground (cells of 50) a tree at (410, 0, 410) scaled by 1.5 stands in the cell
// x, z 400..450 without covering its centre: its trunk's reach sqrt(2) x 10 x 1.5 (the crown
// starts above 100) closes that cell and the three round the corner (400, 400) it reaches
// over; the fern closes nothing. A level script's static models count as the plants do.
TEST_F(map_navigation_t, closes_the_ground_under_the_static_models_a_level_places)
{
    const std::string root = data_dir + "/statics";
    write_tree_models(root);
    std::ofstream(root + "/plants.pos") << "# plants\n/defs/tree.def 410 0 410 0 30 0 1.5 1.5 1.5\n"
                                        << "/defs/fern.def 125 0 125 0 0 0 1 1 1\n";
    std::ofstream(root + "/world.esc") << "entity \"psm.server\" {\n    evalues {\n"
                                       << "        \"model_defs\" : \"/defs/fern.def\"\n"
                                       << "        \"model_defs\" : \"/defs/tree.def\"\n"
                                       << "        \"inst_look\" : \"1\"\n        \"inst_look\" : \"0\"\n"
                                       << "        \"inst_pos\" : \"410 0 410\"\n        \"inst_pos\" : \"125 0 125\"\n"
                                       << "        \"inst_rot\" : \"0 0 0\"\n        \"inst_rot\" : \"0 0 0\"\n"
                                       << "        \"inst_scale\" : \"1.5 1.5 1.5\"\n        \"inst_scale\" : \"1 1 1\"\n"
                                       << "    }\n}\n";
    for (const char* placements : {"/plants.pos", "/world.esc"}) {
        SCOPED_TRACE(placements);
        map_source_t source;
        ASSERT_TRUE(map_named_source("two_matters", &source));
        std::string why;
        ASSERT_TRUE(map_add_static_footprints(&source, root, root + placements, &why)) << why;
        ASSERT_EQ(source.footprints.size(), 1u);
        const float reach = 1.5f * std::sqrt(200.0f);
        EXPECT_NEAR(source.footprints[0].min[0], 410.0f - reach, 1e-3f);
        EXPECT_NEAR(source.footprints[0].max[1], 410.0f + reach, 1e-3f);
        write_file(nav_test_path, map_build_navigation(source).bytes);
        mesh.clear();
        ASSERT_TRUE(mesh.load(0, nav_test_path));
        EXPECT_EQ(mesh.cell_count, 252);
        for (const vec3 closed : {vec3(425, 0, 425), vec3(375, 0, 425), vec3(425, 0, 375), vec3(375, 0, 375)}) {
            u32 cell = 0;
            bool inside = false;
            ASSERT_TRUE(mesh.locate(closed, nav_anywhere, &cell, &inside));
            EXPECT_FALSE(inside) << closed.x << ", " << closed.z;
        }
        EXPECT_TRUE(on_open_cell({125, 0, 125}));
        EXPECT_TRUE(on_open_cell({475, 0, 425}));
    }
    map_source_t source;
    std::string why;
    EXPECT_FALSE(map_add_static_footprints(&source, root, root + "/missing.pos", &why));
    EXPECT_NE(why.find("cannot read"), std::string::npos) << why;
}

// The shipped navigation: no cell of the hunt valley holds the foot of a pine or a stump of its
// plant list, and none of the menu valley the foot of one of its static models.
TEST_F(map_navigation_t, the_shipped_valleys_have_no_cell_under_their_trees_and_static_models)
{
    struct valley_t { const char* map; const char* placements; };
    for (const valley_t& v : {valley_t{"demo_hunt", "plants.pos"}, valley_t{"menu", "world.esc"}}) {
        SCOPED_TRACE(v.map);
        std::ifstream built(std::string(TW_BIN_DIR) + "/data/maps/" + v.map + "/sector.ai", std::ios::binary);
        std::stringstream bytes;
        bytes << built.rdbuf();
        ASSERT_TRUE(built) << v.map;
        write_file(nav_test_path, bytes.str());
        mesh.clear();
        ASSERT_TRUE(mesh.load(0, nav_test_path));
        std::ifstream list(std::string(TW_SOURCE_DIR) + "/data/maps/" + v.map + "/" + v.placements);
        std::string line;
        u32 feet = 0;
        while (std::getline(list, line)) {
            std::istringstream words(line);
            std::string first;
            vec3 at;
            if (std::string(v.placements) == "plants.pos") {
                if (!(words >> first >> at.x >> at.y >> at.z) || first.find("fern") != std::string::npos) continue;
            } else {
                const size_t value = line.find("\"inst_pos\" : \"");
                if (value == std::string::npos) continue;
                std::istringstream numbers(line.substr(value + 14));
                if (!(numbers >> at.x >> at.y >> at.z)) continue;
            }
            ++feet;
            u32 cell = 0;
            bool inside = false;
            ASSERT_TRUE(mesh.locate(at, nav_anywhere, &cell, &inside));
            EXPECT_FALSE(inside) << at.x << ", " << at.z;
        }
        EXPECT_GT(feet, 10u);
    }
}

}  // namespace
