// Debug drawing of geoms: the lines a box and a triangle mesh put into the recording back end's
// call log (leaf boxes at the chosen level, three edges per triangle, normals only when asked),
// nothing for geoms out of range or out of view, and one refusal outside a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/gfx_target.h"
#include "tests/world/collision/cd_test_helpers.h"
#include "tolv/engine.h"
#include "tolv/gfx_line.h"
#include "tolv/gfx_view.h"
#include "world/collision/cd_geo_box.h"
#include "world/collision/cd_geo_compound.h"
#include "world/collision/cd_geo_mesh.h"

namespace {

// One line draw of the call log: its primitive, colour and points.
struct drawn_t {
    bool strip;
    u32 colour;
    std::vector<vec3> points;
};

std::vector<drawn_t> line_draws()
{
    std::vector<drawn_t> out;
    for (i32 i = 0; i < host_gfx_call_count(); ++i) {
        const std::string call = host_gfx_call(i);
        if (call.rfind("gfx_draw(", 0) != 0) continue;
        const size_t kind = call.find(", line");
        const size_t colon = call.find(':');
        if (kind == std::string::npos || colon == std::string::npos) continue;
        drawn_t d{call.compare(kind + 2, 10, "line_strip") == 0, 0, {}};
        std::sscanf(call.c_str() + call.find("0x"), "0x%x", &d.colour);
        const char* at = call.c_str() + colon + 1;
        vec3 p;
        int used = 0;
        while (std::sscanf(at, " %f %f %f%n", &p.x, &p.y, &p.z, &used) == 3) {
            d.points.push_back(p);
            at += used;
            if (*at == ',') ++at;
        }
        out.push_back(d);
    }
    return out;
}

int count(const std::vector<drawn_t>& draws, bool strip)
{
    int n = 0;
    for (const drawn_t& d : draws) n += d.strip == strip;
    return n;
}

bool near(const vec3& a, const vec3& b)
{
    return (a - b).length() < 1e-3f;
}

// A camera at the origin looking along +z (its own -z turned half round about y; 90 degrees,
// far 10000) and the frame of fb1 open.
class cd_geo_debug_draw_t : public cd_fixture_t {
protected:
    void SetUp() override
    {
        cd_fixture_t::SetUp();
        ASSERT_TRUE(tolv_engine_bind(host_module()));
        gfx_view_reset();
        gfx_camera_reset();
        const f32 looking_along_plus_z[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
        gfx_camera_load(looking_along_plus_z);
        const gfx_view_t view{10.0f, 10000.0f, 90.0f, 0, 0, 800, 600};
        ASSERT_TRUE(gfx_view_push(&view));
        fb = open_test_fbuffer();
        ASSERT_NE(fb, nullptr);
        gfx_frame_begin(fb);
    }
    void TearDown() override
    {
        gfx_frame_end();
        EXPECT_EQ(gfx_matrix_depth(), 0) << "the drawing pops what it pushed";
        gfx_view_reset();
        cd_fixture_t::TearDown();
    }
    gfx_fbuffer_t* fb = nullptr;
    const vec3 eye{0, 0, 0};
};

// A 2 x 2 x 2 box at (0, 0, 500): triangle corners at +-1 around it, its leaf's box widened by
// 1 to +-2.
cd_geo_box_t* box_ahead(const vec3& at = vec3(0, 0, 500))
{
    const vec3 size(2, 2, 2);
    cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
    if (box) box->set_position(&at);
    return box;
}

TEST_F(cd_geo_debug_draw_t, a_box_draws_its_leaf_box_then_its_triangle_edges)
{
    cd_geo_box_t* box = box_ahead();
    ASSERT_NE(box, nullptr);
    const cd_draw_rec_t rec{&eye, 1500.0f, nullptr, 0, true, false};
    cd_geo_t::debug_draw(fb, box, &rec);
    const std::vector<drawn_t> draws = line_draws();
    ASSERT_EQ(draws.size(), 2u + 4u + 36u);
    for (const drawn_t& d : draws) EXPECT_EQ(d.colour, 0xFF00008Fu);

    // The leaf's box: the ring at y = -2, the ring at y = 2, then the uprights.
    const std::vector<vec3> low = {{-2, -2, 498}, {2, -2, 498}, {2, -2, 502}, {-2, -2, 502}, {-2, -2, 498}};
    for (int ring = 0; ring < 2; ++ring) {
        ASSERT_TRUE(draws[ring].strip);
        ASSERT_EQ(draws[ring].points.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            const vec3 want(low[i].x, ring ? 2.0f : -2.0f, low[i].z);
            EXPECT_TRUE(near(draws[ring].points[i], want)) << ring << " " << i;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const drawn_t& d = draws[2 + i];
        ASSERT_FALSE(d.strip);
        EXPECT_TRUE(near(d.points[0], low[i]));
        EXPECT_TRUE(near(d.points[1], vec3(low[i].x, 2, low[i].z)));
    }

    // Twelve triangles, three edges each, between the corners at +-1: every box edge (length
    // 2) belongs to two triangles, every face diagonal (length 2 sqrt 2) to the two of its face.
    int edges = 0, diagonals = 0;
    for (size_t i = 6; i < draws.size(); ++i) {
        const drawn_t& d = draws[i];
        ASSERT_EQ(d.points.size(), 2u);
        for (const vec3& p : d.points) {
            EXPECT_NEAR(std::fabs(p.x), 1.0f, 1e-3f);
            EXPECT_NEAR(std::fabs(p.y), 1.0f, 1e-3f);
            EXPECT_NEAR(std::fabs(p.z - 500.0f), 1.0f, 1e-3f);
        }
        const float length = (d.points[1] - d.points[0]).length();
        edges += std::fabs(length - 2.0f) < 1e-3f;
        diagonals += std::fabs(length - 2.0f * std::sqrt(2.0f)) < 1e-3f;
    }
    EXPECT_EQ(edges, 24);
    EXPECT_EQ(diagonals, 12);
    box->release(1);
}

struct box_case_t {
    const char* name;
    vec3 at;            // the box's position
    vec3 view_point;
    u32 box_level;
    bool draw_boxes;
    bool draw_normals;
    int strips;         // line strips drawn
    int lines;          // single segments drawn
};
// The box's leaf is the root, at level 0; the camera sees along +z from the origin.
const box_case_t box_cases[] = {
    {"box_at_its_level", {0, 0, 500}, {0, 0, 0}, 0, true, false, 2, 4 + 36},
    {"box_at_another_level_is_left_out", {0, 0, 500}, {0, 0, 0}, 1, true, false, 0, 36},
    {"boxes_not_asked_for", {0, 0, 500}, {0, 0, 0}, 0, false, false, 0, 36},
    {"normals_when_asked", {0, 0, 500}, {0, 0, 0}, 0, false, true, 0, 36 + 12},
    {"out_of_range_of_the_view_point", {0, 0, 500}, {0, 0, 2100}, 0, true, true, 0, 0},
    {"just_in_range_of_the_view_point", {0, 0, 500}, {0, 0, 2000}, 0, true, false, 2, 40},
    {"behind_the_camera", {0, 0, -500}, {0, 0, 0}, 0, true, true, 0, 0},
    {"beside_the_view", {3000, 0, 500}, {3000, 0, 500}, 0, true, true, 0, 0},
};
class cd_geo_debug_draw_box_t : public cd_geo_debug_draw_t, public testing::WithParamInterface<box_case_t> {};

TEST_P(cd_geo_debug_draw_box_t, draws_what_is_asked_and_in_view)
{
    const box_case_t& c = GetParam();
    cd_geo_box_t* box = box_ahead(c.at);
    ASSERT_NE(box, nullptr);
    // Range 1500: the leaf's box reaches z = 502, the query around a view point at z = 2000
    // down to z = 500 (touching it on every axis), the one around z = 2100 only down to 600.
    const cd_draw_rec_t rec{&c.view_point, 1500.0f, nullptr, c.box_level, c.draw_boxes, c.draw_normals};
    cd_geo_t::debug_draw(fb, box, &rec);
    const std::vector<drawn_t> draws = line_draws();
    EXPECT_EQ(count(draws, true), c.strips);
    EXPECT_EQ(count(draws, false), c.lines);
    box->release(1);
}
INSTANTIATE_TEST_SUITE_P(cases, cd_geo_debug_draw_box_t, testing::ValuesIn(box_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each normal runs 200 outward from a point on a face, along that face's axis.
TEST_F(cd_geo_debug_draw_t, box_normals_leave_their_faces_outward)
{
    cd_geo_box_t* box = box_ahead();
    ASSERT_NE(box, nullptr);
    const cd_draw_rec_t rec{&eye, 1500.0f, nullptr, 0, false, true};
    cd_geo_t::debug_draw(fb, box, &rec);
    int normals = 0;
    for (const drawn_t& d : line_draws()) {
        const vec3 run = d.points[1] - d.points[0];
        if (std::fabs(run.length() - 200.0f) > 1e-2f) continue;
        ++normals;
        const vec3 start = d.points[0] - vec3(0, 0, 500);
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (std::fabs(run[k]) > std::fabs(run[axis])) axis = k;
        EXPECT_NEAR(std::fabs(run[axis]), 200.0f, 1e-2f);
        EXPECT_NEAR(start[axis], run[axis] > 0 ? 1.0f : -1.0f, 1e-3f) << "starts on the face it leaves";
    }
    EXPECT_EQ(normals, 12);
    box->release(1);
}

// A 4 x 4 quad terrain at y = -100 in front of the camera: 32 triangles (both of each quad face
// up), four to a leaf at most.
struct terrain_t {
    std::vector<vec3> corners;
    std::vector<u16> indices;
    terrain_t()
    {
        for (int z = 0; z <= 4; ++z)
            for (int x = 0; x <= 4; ++x) corners.push_back(vec3(30.0f * x - 60.0f, -100.0f, 30.0f * z + 400.0f));
        for (int z = 0; z < 4; ++z)
            for (int x = 0; x < 4; ++x) {
                const u16 a = static_cast<u16>(z * 5 + x), b = static_cast<u16>(a + 1);
                const u16 c = static_cast<u16>(a + 5), d = static_cast<u16>(c + 1);
                indices.insert(indices.end(), {a, b, c, b, d, c});
            }
    }
};

// Leaves of a tree at one level, counted by walking it.
int leaves_at(const cd_bvnode_t* n, u32 level, u32 want)
{
    if (!n) return 0;
    if (n->is_leaf()) return level == want && cd_as_leaf(n)->count > 0 ? 1 : 0;
    return leaves_at(n->left, level + 1, want) + leaves_at(n->right, level + 1, want);
}

TEST_F(cd_geo_debug_draw_t, a_mesh_draws_three_edges_a_triangle_and_the_boxes_of_one_level)
{
    const terrain_t t;
    cd_geo_mesh_t* mesh = new cd_geo_mesh_t(4);
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(mesh->add_mesh(t.corners.data(), static_cast<u32>(t.corners.size()), t.indices.data(),
                               static_cast<u32>(t.indices.size()), nullptr, 0, nullptr, 0));
    mesh->build_tree(0.0f, 4);
    void* ctx = nullptr;
    const cd_bvnode_t* root = mesh->get_tree(&ctx);
    ASSERT_NE(root, nullptr);
    int boxes_drawn = 0;
    for (u32 level = 0; level < 6; ++level) {
        SCOPED_TRACE(level);
        host_gfx_clear_calls();
        const cd_draw_rec_t rec{&eye, 1500.0f, nullptr, level, true, false};
        cd_geo_t::debug_draw(fb, mesh, &rec);
        const std::vector<drawn_t> draws = line_draws();
        const int boxes = leaves_at(root, 0, level);
        EXPECT_EQ(count(draws, true), 2 * boxes);
        EXPECT_EQ(count(draws, false), 4 * boxes + 3 * 32);
        boxes_drawn += boxes;
    }
    EXPECT_GE(boxes_drawn, 8) << "32 triangles, at most 4 to a leaf, every leaf above level 6";
    mesh->release_tree(&ctx);

    // With normals and no boxes: 96 edges and 32 normals, each straight up from a centroid.
    host_gfx_clear_calls();
    const cd_draw_rec_t rec{&eye, 1500.0f, nullptr, 0, false, true};
    cd_geo_t::debug_draw(fb, mesh, &rec);
    int normals = 0;
    for (const drawn_t& d : line_draws()) {
        const vec3 run = d.points[1] - d.points[0];
        if (!near(run, vec3(0, 200, 0))) continue;
        ++normals;
        // A centroid lies a third of the spacing from the grid lines: (x + 60) / 30 is k + 1/3
        // or k + 2/3.
        const float fx = std::fmod(d.points[0].x + 60.0f, 30.0f);
        EXPECT_TRUE(std::fabs(fx - 10.0f) < 1e-2f || std::fabs(fx - 20.0f) < 1e-2f) << d.points[0].x;
        EXPECT_NEAR(d.points[0].y, -100.0f, 1e-3f);
    }
    EXPECT_EQ(normals, 32);
    EXPECT_EQ(count(line_draws(), false), 96 + 32);

    // The drawing takes nothing from the host's allocator: its walk and its lines use fixed room.
    const i64 allocations = host_memory_allocations();
    for (int frame = 0; frame < 3; ++frame) cd_geo_t::debug_draw(fb, mesh, &rec);
    EXPECT_EQ(host_memory_allocations(), allocations);
    mesh->release(1);
}

// A quad of two triangles 500 ahead as the only child of a compound, which tags the child's
// tree with its own feature encoding: the child drawn alone and the compound both draw its six
// edges, the child's primitives answered through the compound.
TEST_F(cd_geo_debug_draw_t, a_child_of_a_compound_draws_its_triangles_through_the_compound)
{
    const vec3 corners[4] = {{-10, 0, 490}, {10, 0, 490}, {-10, 0, 510}, {10, 0, 510}};
    const u16 indices[6] = {0, 1, 2, 1, 3, 2};
    cd_geo_mesh_t* quad = new cd_geo_mesh_t(1);
    ASSERT_NE(quad, nullptr);
    ASSERT_TRUE(quad->add_mesh(corners, 4, indices, 6, nullptr, 0, nullptr, 0));
    quad->build_tree(0.0f, 4);
    cd_geo_compound_t* compound = new cd_geo_compound_t(1);
    ASSERT_NE(compound, nullptr);
    ASSERT_TRUE(compound->build_object(quad));
    compound->build_tree();
    const cd_draw_rec_t rec{&eye, 1500.0f, nullptr, 0, false, false};
    for (cd_geo_t* drawn : {static_cast<cd_geo_t*>(quad), static_cast<cd_geo_t*>(compound)}) {
        SCOPED_TRACE(drawn->type_name);
        host_gfx_clear_calls();
        cd_geo_t::debug_draw(fb, drawn, &rec);
        EXPECT_EQ(count(line_draws(), false), 6);
    }
    compound->release(1);   // releases the quad with it
}

TEST_F(cd_geo_debug_draw_t, outside_a_frame_it_is_refused_once_and_draws_nothing)
{
    gfx_frame_end();
    cd_geo_box_t* box = box_ahead();
    ASSERT_NE(box, nullptr);
    const cd_draw_rec_t rec{&eye, 1500.0f, nullptr, 0, true, true};
    cd_geo_t::debug_draw(fb, box, &rec);
    EXPECT_EQ(log_count(msg_error, "[gfx] line outside a frame"), 1);
    EXPECT_EQ(host_gfx_find_call("gfx_draw(", 0), -1);
    box->release(1);
}

}  // namespace
