// The map builder's navigation on its own test grounds (800 units square, cells of 50): steep
// ground becomes "mountain" cells, a pond and the boxes of a room become holes whose neighbours
// are no longer linked to them, and the AI areas stand on open cells.
#include <cstring>

#include "ai/navigation/path_search.h"
#include "tests/ai/navigation/nav_fixture.h"
#include "tools/areas_writer.h"
#include "tools/map_writer.h"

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
    // The basin under x, z 300..500 holds water to y -10: its 16 cells and the 16 whose corners'
    // mean lies below the water are holes; the four corner cells of the rim stay.
    {"wet", 224, {400, 0, 400}, true, {100, 0, 400}, {700, 0, 400}, path_reached},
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
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
