// The processor's queries on segments, points and boxes a damaged value hands them: every trace,
// line test, sweep, sphere query, box query and overlap test ends having offered each geom to
// its filter at most once and opened no node of the static tree or of the mesh's flat walk
// twice; one that is not finite meets nothing; a finite one meets what a test of every geom on
// its own, without the broad phase, meets.
#include <cmath>
#include <cstring>
#include <string>

#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tests/world/collision/damaged_inputs.h"
#include "tests/world/physics/query_scene.h"
#include "world/physics/phys_scratch.h"

namespace {

class phys_damaged_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        scene = new query_scene_t();
        ASSERT_TRUE(scene->ready);
        ASSERT_TRUE(nodes.set_pars(vptrlist_t::node_size, 16));
    }
    void TearDown() override
    {
        delete scene;
        host_fixture_t::TearDown();
    }
    // Runs the query and expects its work within the scene's bounds.
    template <class query_fn> void run(query_fn&& query, u32 placements = 0)
    {
        const query_scene_t::work_t w = scene->run(query);
        EXPECT_TRUE(scene->within_bounds(w, placements))
            << w.offered << " offered of " << scene->filed.size() << ", " << w.tree_nodes << " tree nodes of "
            << scene->proc.statics_tree().wide_nodes() << ", " << w.walk_nodes << " walk nodes of "
            << scene->ground->walk.node_count << ", " << w.placements << " placements of " << placements;
    }

    query_scene_t* scene = nullptr;
    bmem_manager_t nodes;   // of the queries' result lists
};

class phys_damaged_segment_t : public phys_damaged_t, public testing::WithParamInterface<damaged::segment_t> {};

TEST_P(phys_damaged_segment_t, traces_line_tests_and_sweeps_end_and_meet_what_the_geoms_meet)
{
    const damaged::segment_t& c = GetParam();
    physproc* proc = &scene->proc;
    const bool hit = c.finite && scene->any_geom_hit(c.from, c.to);
    const cd_hit_t* first = nullptr;
    run([&](const cd_filter_t* f) { first = phys_trace(proc, &c.from, &c.to, f, nullptr, 0, 0); });
    EXPECT_EQ(first != nullptr, hit);
    if (!c.finite) {
        EXPECT_TRUE(phys_hit_list()->empty());
    }
    u32 clear = 2;
    run([&](const cd_filter_t* f) { clear = phys_line_clear(proc, &c.from, &c.to, f, nullptr, 0, 0); });
    EXPECT_EQ(clear, hit ? 0u : 1u);

    // The probe swept along the segment, 25 units a test on a path of ordinary length.
    phys_motion_t from, to, reached;
    from.position = c.from;
    to.position = c.to;
    run([&](const cd_filter_t* f) { (void)phys_move_geom(proc, &from, &to, scene->probe, 25.0f, 0.0f, f, &reached); },
        query_scene_t::sweep_placements * static_cast<u32>(scene->filed.size()));
    if (!c.finite) {
        EXPECT_EQ(std::memcmp(&reached.position, &from.position, sizeof(vec3)), 0) << "a path not finite goes nowhere";
        EXPECT_TRUE(phys_hit_list()->empty());
    }
    EXPECT_EQ(phys_api_geom, nullptr);
    EXPECT_EQ(proc->running(), nullptr);
}
INSTANTIATE_TEST_SUITE_P(cases, phys_damaged_segment_t, testing::ValuesIn(damaged::segments),
                         [](const auto& info) { return std::string(info.param.name); });

class phys_damaged_point_t : public phys_damaged_t, public testing::WithParamInterface<damaged::point_t> {};

TEST_P(phys_damaged_point_t, sphere_queries_and_overlap_tests_end_and_find_what_lies_there)
{
    const damaged::point_t& c = GetParam();
    vptrlist_t found;
    ASSERT_TRUE(found.set_pool(&nodes));
    run([&](const cd_filter_t* f) { (void)phys_sphere_query(&scene->proc, &c.at, c.radius, &found, f); });
    // Every geom whose bounding sphere the query's sphere reaches (in double precision) is found.
    for (cd_geo_t* g : scene->filed) {
        const cd_bsphere_t* s = g->get_bsphere();
        const vec3 centre = g->xf.position + s->centre;
        double d2 = 0.0;
        for (int k = 0; k < 3; ++k) d2 += (double(centre[k]) - c.at[k]) * (double(centre[k]) - c.at[k]);
        const double reach = double(c.radius) + s->radius;
        if (c.finite && d2 <= reach * reach) {
            EXPECT_NE(found.find(g), nullptr) << g->type_name << " at " << centre.x << " " << centre.y << " " << centre.z;
        }
    }
    if (!c.finite) {
        EXPECT_TRUE(found.empty());
    }
    found.remove_all();

    // The probe placed there: taken where it overlaps a geom, and where no test can be made.
    phys_motion_t at;
    at.position = c.at;
    const bool at_finite = std::isfinite(c.at.x) && std::isfinite(c.at.y) && std::isfinite(c.at.z);
    const bool taken = !at_finite || scene->probe_overlaps_at(c.at);
    bool free_place = false;
    run([&](const cd_filter_t* f) { free_place = phys_test_overlap(&scene->proc, &at, scene->probe, f); },
        static_cast<u32>(scene->filed.size()));
    EXPECT_EQ(free_place, !taken);
}
INSTANTIATE_TEST_SUITE_P(cases, phys_damaged_point_t, testing::ValuesIn(damaged::points),
                         [](const auto& info) { return std::string(info.param.name); });

class phys_damaged_box_t : public phys_damaged_t, public testing::WithParamInterface<damaged::box_t> {};

TEST_P(phys_damaged_box_t, box_queries_end_and_find_every_geom_whose_bounds_overlap)
{
    const damaged::box_t& c = GetParam();
    vptrlist_t found;
    ASSERT_TRUE(found.set_pool(&nodes));
    run([&](const cd_filter_t* f) { (void)phys_box_query(&scene->proc, &c.lo, &c.hi, &found, f); });
    for (cd_geo_t* g : scene->filed) {
        const cd_bvnode_t* b = g->get_bbox();
        bool overlap = c.finite;
        for (int k = 0; k < 3; ++k)
            overlap = overlap && double(b->min[k]) + g->xf.position[k] <= c.hi[k] &&
                      double(b->max[k]) + g->xf.position[k] >= c.lo[k];
        if (overlap) {
            EXPECT_NE(found.find(g), nullptr) << g->type_name;
        }
    }
    if (!c.finite) {
        EXPECT_TRUE(found.empty());
    }
    found.remove_all();
}
INSTANTIATE_TEST_SUITE_P(cases, phys_damaged_box_t, testing::ValuesIn(damaged::boxes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
