// The physics processor: registration, query frames, traces and the hit list, line tests,
// sphere and box queries, overlap tests, sweeps, the step order and the profile lines.
#include "world/physics/physproc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/world/physics/phys_test_scene.h"
#include "world/physics/phys_scratch.h"
#include "tolv/entity_base.h"
#include "tolv/entity_reg.h"
#include "tolv/matter_db.h"
#include "world/collision/geom_owner.h"

namespace {

const vec3 unit2(2.0f, 2.0f, 2.0f);   // boxes of half extent 1

// Boxes of half extent 1 on the x axis; the segment runs from x = 0 to x = 40.
//   x:  0 ........ 9 [10] 11 ..... 19 [20] 21 ..... 29 [30] 31 ..... 40
struct trace_case_t {
    const char* name;
    const char* at10;            // names of the boxes at x = 10, 20, 30 (null: no box)
    const char* at20;
    const char* at30;
    std::vector<hit_view_t> hits;   // expected hit list: name and squared distance of entry
    bool nearest_is_null;
};

const trace_case_t trace_cases[] = {
    {"touch_in_front_of_solid_comes_first", "touch", "solid", nullptr, {{"touch", 81.0f}, {"solid", 361.0f}}, false},
    {"touch_behind_the_solid_is_dropped", "solid", "touch", nullptr, {{"solid", 81.0f}}, false},
    {"only_touches_are_all_reported_nearest_first", "touch", nullptr, "touch", {{"touch", 81.0f}, {"touch", 841.0f}}, false},
    {"nearest_solid_wins_over_a_farther_one", nullptr, "solid", "solid", {{"solid", 361.0f}}, false},
    {"skipped_geoms_are_not_reported", "skip", nullptr, "solid", {{"solid", 841.0f}}, false},
    {"nothing_on_the_segment", nullptr, nullptr, nullptr, {}, true},
};

class physproc_trace_t : public phys_scene_t, public testing::WithParamInterface<trace_case_t> {};

TEST_P(physproc_trace_t, fills_the_hit_list_nearest_first)
{
    const trace_case_t& c = GetParam();
    const char* names[3] = {c.at10, c.at20, c.at30};
    for (int i = 0; i < 3; ++i)
        if (names[i]) add_box({10.0f * static_cast<float>(i + 1), 0.0f, 0.0f}, unit2, names[i]);
    const vec3 from(0, 0, 0), to(40, 0, 0);
    const cd_hit_t* nearest = phys_trace(proc, &from, &to, &name_filter, nullptr, 0, 0);
    EXPECT_EQ(nearest == nullptr, c.nearest_is_null);
    const std::vector<hit_view_t> got = hit_views();
    ASSERT_EQ(got.size(), c.hits.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_STREQ(got[i].name, c.hits[i].name) << i;
        EXPECT_NEAR(got[i].key, c.hits[i].key, 0.05f) << i;
    }
    if (nearest) {
        EXPECT_EQ(nearest, &phys_hit_list()->first()->hit);
        EXPECT_NEAR(nearest->point.x, std::sqrt(c.hits[0].key), 1e-3f);
        EXPECT_NEAR(nearest->normal.x, -1.0f, 1e-5f);   // the face turned to the segment
    }
}
INSTANTIATE_TEST_SUITE_P(cases, physproc_trace_t, testing::ValuesIn(trace_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Glancing traces: each row sends 2,000 rays that pass depth units inside a sphere of radius 25,
// starting distance units before their nearest approach and ending as far past it. Directions
// turn through the whole sphere of directions, and the side of approach turns with them.
//
//      start ------------------------------ . ---------- end
//                                          /|\  depth inside the surface
//                                         ( + )  sphere r = 25
struct glancing_case_t {
    const char* name;
    double distance;   // from the start to the nearest approach, world units
    double depth;      // how far inside the surface the nearest approach lies
};

const glancing_case_t glancing_cases[] = {
    {"at_100_by_0_003", 100.0, 0.003},     {"at_1800_by_0_003", 1800.0, 0.003},
    {"at_5000_by_0_003", 5000.0, 0.003},   {"at_1800_by_0_03", 1800.0, 0.03},
    {"at_5000_by_0_03", 5000.0, 0.03},     {"at_5000_by_0_3", 5000.0, 0.3},
};

class physproc_glancing_t : public phys_scene_t, public testing::WithParamInterface<glancing_case_t> {};

TEST_P(physproc_glancing_t, every_ray_passing_inside_a_sphere_hits_its_surface)
{
    const glancing_case_t& c = GetParam();
    constexpr double radius = 25.0;
    constexpr int rays = 2000;
    const double centre[3] = {310.0, 42.0, -190.0};
    cd_geo_sphere_t* sphere = add_sphere(vec3(310.0f, 42.0f, -190.0f), static_cast<float>(radius));
    int lost = 0, off_surface = 0;
    for (int i = 0; i < rays; ++i) {
        // Direction on a spiral over the sphere of directions; side a unit vector across it.
        const double z = 1.0 - (2.0 * i + 1.0) / rays;
        const double ring = std::sqrt(1.0 - z * z), phi = 2.399963229728653 * i;
        const double d[3] = {ring * std::cos(phi), z, ring * std::sin(phi)};
        const double a[3] = {std::fabs(d[0]) < 0.9 ? 1.0 : 0.0, std::fabs(d[0]) < 0.9 ? 0.0 : 1.0, 0.0};
        double u[3] = {d[1] * a[2] - d[2] * a[1], d[2] * a[0] - d[0] * a[2], d[0] * a[1] - d[1] * a[0]};
        const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        const double v[3] = {(d[1] * u[2] - d[2] * u[1]) / ul, (d[2] * u[0] - d[0] * u[2]) / ul,
                             (d[0] * u[1] - d[1] * u[0]) / ul};
        const double turn = 0.37 * i;
        double side[3];
        for (int k = 0; k < 3; ++k) side[k] = std::cos(turn) * u[k] / ul + std::sin(turn) * v[k];
        vec3 from, to;
        for (int k = 0; k < 3; ++k) {
            const double nearest = centre[k] + side[k] * (radius - c.depth);
            from[k] = static_cast<float>(nearest - d[k] * c.distance);
            to[k] = static_cast<float>(nearest + d[k] * c.distance);
        }
        const cd_hit_t* h = phys_trace(proc, &from, &to, nullptr, nullptr, 0, 0);
        if (!h || h->geom != sphere) {
            ++lost;
            continue;
        }
        double r2 = 0.0;
        for (int k = 0; k < 3; ++k) r2 += (h->point[k] - centre[k]) * (h->point[k] - centre[k]);
        if (std::fabs(std::sqrt(r2) - radius) > 0.02) ++off_surface;
    }
    EXPECT_EQ(lost, 0) << "of " << rays;
    EXPECT_EQ(off_surface, 0) << "hits farther than 0.02 from the surface";
}
INSTANTIATE_TEST_SUITE_P(cases, physproc_glancing_t, testing::ValuesIn(glancing_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(phys_scene_t, trace_degenerate_segments_and_boxes_do_not_crash)
{
    add_box({10, 0, 0}, vec3(0, 0, 0));       // a box of no size
    add_box({20, 0, 0}, unit2);
    const vec3 p(5, 0, 0);
    EXPECT_EQ(phys_trace(proc, &p, &p, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_TRUE(phys_hit_list()->empty());
    EXPECT_EQ(phys_line_clear(proc, &p, &p, nullptr, nullptr, 0, 0), 1u);
    const vec3 from(0, 0, 0), to(40, 0, 0);
    const cd_hit_t* h = phys_trace(proc, &from, &to, nullptr, nullptr, 0, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(h->point.x, h->geom == geoms[0] ? 10.0f : 19.0f, 1e-3f);
}

// A filter that runs a trace of its own over the same boxes, nested to a depth of six.
int nesting = 0;
int most_reserve_used = 0;
physproc* nesting_proc = nullptr;
u32 nesting_filter(uintptr_t argument, const cd_geo_t* moving, const cd_geo_t* candidate)
{
    most_reserve_used = std::max(most_reserve_used, nesting_proc->reserve_in_use());
    if (nesting < 6) {
        ++nesting;
        if (nesting == 4) host_memory_fail_nth(1);   // the fifth frame needs a new pool block
        const cd_filter_t f = {&nesting_filter, 0};
        const vec3 from(0, 0, 0), to(40, 0, 0);
        (void)phys_trace(nesting_proc, &from, &to, &f, nullptr, 0, 0);
    }
    return filter_by_name(argument, moving, candidate);
}

TEST_F(phys_scene_t, a_query_frame_the_pool_cannot_supply_still_gives_the_callers_state_back)
{
    add_box({10, 0, 0}, unit2, "skip");
    add_box({20, 0, 0}, unit2, "solid");
    nesting = 0;
    most_reserve_used = 0;
    nesting_proc = proc;
    const cd_filter_t f = {&nesting_filter, 0};
    const vec3 from(0, 0, 0), to(40, 0, 0);
    const cd_hit_t* h = phys_trace(proc, &from, &to, &f, nullptr, 0, 0);
    EXPECT_EQ(nesting, 6);
    EXPECT_EQ(most_reserve_used, 1);       // one frame came from the reserve
    ASSERT_NE(h, nullptr);                 // the outer trace kept its own filter: the skipped box
    EXPECT_NEAR(h->point.x, 19.0f, 1e-3f); // is passed and the solid one is hit
    EXPECT_EQ(proc->running(), nullptr);   // no query is left open
}

// A filter that nests traces up to 24 deep, every new frame block refused by the host: the
// frames beyond the pool's first block come from the reserve until it is used up, the query
// after that is refused (no hit), and every outer one still answers.
int refused_depth = 0;
int deepest_answered = 0;
u32 exhausting_filter(uintptr_t argument, const cd_geo_t* moving, const cd_geo_t* candidate)
{
    if (refused_depth < 24) {
        ++refused_depth;
        const int depth = refused_depth;
        host_memory_fail_nth(1);
        const cd_filter_t f = {&exhausting_filter, 0};
        const vec3 from(0, 0, 0), to(40, 0, 0);
        if (phys_trace(nesting_proc, &from, &to, &f, nullptr, 0, 0) && depth > deepest_answered)
            deepest_answered = depth;
        host_memory_fail_nth(0);
    }
    return filter_by_name(argument, moving, candidate);
}

TEST_F(phys_scene_t, a_query_beyond_the_pool_and_the_reserve_is_refused_and_the_outer_ones_answer)
{
    add_box({20, 0, 0}, unit2, "solid");
    refused_depth = 0;
    deepest_answered = 0;
    nesting_proc = proc;
    const cd_filter_t f = {&exhausting_filter, 0};
    const vec3 from(0, 0, 0), to(40, 0, 0);
    const cd_hit_t* h = phys_trace(proc, &from, &to, &f, nullptr, 0, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(h->point.x, 19.0f, 1e-3f);
    // The frames of the pool's first block and the 16 of the reserve answer; the next query is
    // refused, so its filter never runs and the nesting ends there.
    EXPECT_GE(refused_depth, physproc::query_reserve);
    EXPECT_LT(refused_depth, 24);
    EXPECT_EQ(deepest_answered, refused_depth - 1);
    EXPECT_GE(log_count(msg_error, "[physproc] queries nested deeper than the frame pool and its reserve"), 1);
    EXPECT_EQ(proc->running(), nullptr);
    EXPECT_EQ(proc->reserve_in_use(), 0);
}

TEST_F(phys_scene_t, line_clear_ignores_touches_and_stops_at_solids)
{
    add_box({10, 0, 0}, unit2, "touch");
    const vec3 from(0, 0, 0), to(40, 0, 0);
    EXPECT_EQ(phys_line_clear(proc, &from, &to, &name_filter, nullptr, 0, 0), 1u);
    add_box({30, 0, 0}, unit2, "solid");
    EXPECT_EQ(phys_line_clear(proc, &from, &to, &name_filter, nullptr, 0, 0), 0u);
    const vec3 short_to(20, 0, 0);
    EXPECT_EQ(phys_line_clear(proc, &from, &short_to, &name_filter, nullptr, 0, 0), 1u);
}

TEST_F(phys_scene_t, unbounded_geoms_are_offered_to_every_query)
{
    // A mesh without triangles has empty bounds (min > max): it goes to the unbounded list.
    cd_geo_mesh_t* empty = new cd_geo_mesh_t(1);
    empty->build_begin(false);
    empty->build_tree(0.0f, 4);
    geoms.push_back(empty);
    ASSERT_TRUE(proc->insert_geom(empty));
    EXPECT_EQ(proc->unbounded_count(), 1u);
    EXPECT_FALSE(proc->spatial_hash().contains(empty));
    vptrlist_t found(&list_nodes);
    const vec3 far(5000, 5000, 5000);
    EXPECT_TRUE(phys_sphere_query(proc, &far, 1.0f, &found, nullptr));
    EXPECT_EQ(found.first()->data, empty);
    found.remove_all();
    EXPECT_TRUE(proc->remove_geom(empty));
    EXPECT_EQ(proc->unbounded_count(), 0u);
}

TEST_F(phys_scene_t, sphere_query_finds_geoms_whose_bounding_sphere_may_touch)
{
    add_sphere({0, 0, 0}, 2.0f);               // bounding radius 3
    add_sphere({20, 0, 0}, 2.0f);
    add_sphere({0, 9, 0}, 2.0f, "skip");
    vptrlist_t found(&list_nodes);
    const vec3 c(6, 0, 0);
    EXPECT_TRUE(phys_sphere_query(proc, &c, 3.5f, &found, &name_filter));   // 6 <= 3.5 + 3
    EXPECT_EQ(found.get_count(), 1u);
    found.remove_all();
    const vec3 c2(0, 5, 0);
    EXPECT_FALSE(phys_sphere_query(proc, &c2, 0.5f, &found, &name_filter));   // only the skipped one is near
}

// Boxes of half extent 1 at x = 0, 6 and 12 and one skipped at x = -6: their bounds, widened by
// the leaf margin, reach 2 from each centre. The query box is taken against those bounds,
// bounds included, and nothing is found by the sphere around the box alone.
TEST_F(phys_scene_t, box_query_finds_geoms_whose_bounds_overlap_the_box)
{
    add_box({0, 0, 0}, unit2, "a");
    add_box({6, 0, 0}, unit2, "b");
    add_box({12, 0, 0}, unit2, "c");
    add_box({-6, 0, 0}, unit2, "skip");
    struct row_t { vec3 lo, hi; std::string found; };
    const row_t rows[] = {
        {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, "a"},
        {{2.0f, -0.5f, -0.5f}, {4.0f, 0.5f, 0.5f}, "ab"},      // touches both
        {{2.1f, -0.5f, -0.5f}, {3.9f, 0.5f, 0.5f}, ""},        // the gap between them
        {{2.1f, 2.1f, -0.5f}, {3.9f, 3.9f, 0.5f}, ""},         // the sphere around it reaches both
        {{-8.0f, -4.0f, -4.0f}, {20.0f, 4.0f, 4.0f}, "abc"},   // the skipped one never comes
        {{5.0f, 1.9f, 1.9f}, {13.0f, 5.0f, 5.0f}, "bc"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.found);
        vptrlist_t found(&list_nodes);
        EXPECT_EQ(phys_box_query(proc, &r.lo, &r.hi, &found, &name_filter), !r.found.empty());
        std::string names;
        for (const vptrlist_node_t* n = found.first(); n; n = n->next)
            names += static_cast<const cd_geo_t*>(n->data)->type_name;
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, r.found);
        found.remove_all();
    }
    EXPECT_FALSE(phys_box_query(proc, &rows[0].lo, &rows[0].hi, nullptr, nullptr));
}

TEST_F(phys_scene_t, removing_twice_reports_and_changes_nothing)
{
    cd_geo_box_t* b = add_box({0, 0, 0}, unit2);
    EXPECT_TRUE(proc->remove_geom(b));
    EXPECT_FALSE(proc->remove_geom(b));
    char text[128];
    std::snprintf(text, sizeof text, "trying to remove geom not inserted into physproc (%p '?" "?')", static_cast<void*>(b));
    EXPECT_EQ(log_count(msg_error, text), 1);
    EXPECT_EQ(proc->static_count(), 0u);
}

// A geom placed at a position no box can hold (a level's animal at (1e30, nan, -1e30)) is refused,
// and the message names the entity that owns it, with its class, not the geom's address.
TEST_F(phys_scene_t, a_geom_at_a_bad_position_is_refused_by_its_owners_name)
{
    static constexpr entity_reg_t deer_class = {"ai.animal.deer", 0, 0, nullptr, nullptr, sizeof(entity_base_t),
                                                nullptr, nullptr};
    entity_base_t deer;
    deer.reg = &deer_class;
    std::strcpy(deer.name, "doe_7");
    cd_geo_box_t* owned = make_box({1e30f, std::nanf(""), -1e30f}, unit2, "animal_box");
    owned->owner_entity = &deer;
    EXPECT_FALSE(proc->insert_geom(owned));
    EXPECT_EQ(log_count_containing(msg_error, "[spatialhash_t] bad box for ai.animal.deer 'doe_7' (its animal_box): ("),
              1);
    cd_geo_box_t* ownerless = make_box({0, std::nanf(""), 0}, unit2, "crate_box");
    EXPECT_FALSE(proc->insert_geom(ownerless));
    EXPECT_EQ(log_count_containing(msg_error, "[spatialhash_t] bad box for an ownerless crate_box: ("), 1);
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(owned));
    EXPECT_EQ(log_count_containing(msg_error, address), 0);
    EXPECT_EQ(proc->static_count(), 0u);
}

// A geom whose bounds hold no order because its position holds no number (a box at x = nan), and
// one without bounds (as a grid has them) at a position that holds none, are not offered to
// every query as unbounded geoms: both are refused, by their owner's name and the place.
TEST_F(phys_scene_t, a_geom_at_a_position_that_is_not_finite_is_not_filed_as_unbounded)
{
    static constexpr entity_reg_t hide_class = {"psm.server", 0, 0, nullptr, nullptr, sizeof(entity_base_t), nullptr,
                                                nullptr};
    entity_base_t hide;
    hide.reg = &hide_class;
    std::strcpy(hide.name, "hide");
    cd_geo_box_t* at_nan = make_box({std::nanf(""), 75, 2331}, unit2, "hide_box");
    at_nan->owner_entity = &hide;
    EXPECT_FALSE(proc->insert_geom(at_nan));
    EXPECT_EQ(log_count(msg_error, "[physproc] psm.server 'hide' (its hide_box) is not filed: it stands at (nan, 75, 2331)"), 1);
    cd_geo_box_t* unbounded = make_box({0, 0, 0}, unit2, "plain_box");
    unbounded->bbox.min[0] = 1.0f;   // bounds without order, as a grid has them
    unbounded->bbox.max[0] = -1.0f;
    const vec3 nowhere(0, std::nanf(""), 0);
    unbounded->set_position(&nowhere);
    EXPECT_FALSE(proc->insert_geom(unbounded));
    EXPECT_EQ(log_count(msg_error, "[physproc] an ownerless plain_box is not filed: it stands at (0, nan, 0)"), 1);
    EXPECT_EQ(proc->unbounded_count(), 0u);
    EXPECT_EQ(proc->static_count(), 0u);
}

TEST_F(phys_scene_t, overlap_test_tells_free_placements_from_blocked_ones)
{
    add_box({0, 0, 0}, vec3(10, 10, 10));
    cd_geo_box_t* probe = make_box({50, 0, 0}, unit2);
    phys_motion_t inside;
    inside.position = vec3(3, 0, 0);
    phys_motion_t outside;
    outside.position = vec3(8, 0, 0);
    EXPECT_FALSE(phys_test_overlap(proc, &inside, probe, nullptr));
    EXPECT_TRUE(phys_test_overlap(proc, &outside, probe, nullptr));
    EXPECT_EQ(phys_api_geom, nullptr);
}

TEST_F(phys_scene_t, sweep_stops_within_a_unit_in_front_of_an_obstacle)
{
    // A 1000-unit path with a wall halfway; tests of at most 100 units.
    add_box({500, 0, 0}, vec3(2, 40, 40));     // near face at x = 499
    cd_geo_box_t* mover = make_box({0, 0, 0}, unit2);
    phys_motion_t from, to, reached;
    to.position = vec3(1000, 0, 0);
    const cd_hit_t* h = phys_move_geom(proc, &from, &to, mover, 100.0f, 0.0f, nullptr, &reached);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->solid, 1u);
    EXPECT_LT(reached.position.x, 498.0f);          // the mover's face stays in front of the wall
    EXPECT_GE(reached.position.x, 497.0f - 0.01f);  // and within one unit of it
    // Nothing in the way: the sweep reaches its end and reports no hit.
    phys_motion_t back;
    back.position = vec3(-1000, 0, 0);
    EXPECT_EQ(phys_move_geom(proc, &from, &back, mover, 100.0f, 0.0f, nullptr, &reached), nullptr);
    EXPECT_FLOAT_EQ(reached.position.x, -1000.0f);
}

// Boxes of 10 units turning in place beside a neighbour: only a turned corner reaches out to
// 7.07 units, so at 12 units the quarter-way turn meets the neighbour and stops short of it,
// while at 18 units (beyond both half diagonals, 8.66 each) the turn runs free. The neighbour
// is found in both cases by its bounding sphere; whether it can be touched is the shapes'.
TEST_F(phys_scene_t, a_turn_is_stopped_by_a_corner_and_free_beyond_both_reaches)
{
    const struct {
        float gap;         // centre distance
        bool blocked;
    } cases[] = {{12.0f, true}, {16.5f, false}, {18.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        cd_geo_box_t* still = add_box({c.gap, 0, 0}, vec3(10, 10, 10));
        cd_geo_box_t* mover = make_box({0, 0, 0}, vec3(10, 10, 10));
        phys_motion_t from, to, reached;
        to.orientation.set(vec3(0, 1, 0), 45.0f);
        const cd_hit_t* h = phys_move_geom(proc, &from, &to, mover, 100.0f, 1.0f, nullptr, &reached);
        if (c.blocked) {
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->geom, still);
            EXPECT_GT(reached.orientation.w, to.orientation.w);   // turned less than asked
        } else {
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(std::memcmp(&reached.orientation, &to.orientation, sizeof to.orientation), 0);
        }
        drop(still);
        drop(mover);
    }
}

TEST_F(phys_scene_t, query_frames_nest_and_restore_the_outer_query)
{
    add_box({10, 0, 0}, unit2, "touch");
    bmem_manager_t pool;
    ASSERT_TRUE(pool.set_pars(sizeof(cd_hit_node_t), cd_hit_list_t::nodes_per_block));
    cd_hit_list_t outer(&pool);
    phys_scratch_t s(proc);
    cd_geo_box_t* mover = make_box({100, 0, 0}, unit2);
    phys_query_t* q = proc->push_query(mover, 7.0f, 3.0f, &name_filter, &outer, &s, 5);
    ASSERT_NE(q, nullptr);
    // A query run from inside (as an owner callback would) opens its own frame.
    const vec3 from(0, 0, 0), to(40, 0, 0);
    ASSERT_NE(phys_trace(proc, &from, &to, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(proc->running(), q);
    EXPECT_EQ(q->filter, &name_filter);
    EXPECT_EQ(q->result, &outer);
    EXPECT_EQ(q->moving, mover);
    EXPECT_EQ(q->scratch, &s);
    proc->pop_query(q);
    EXPECT_EQ(proc->running(), nullptr);
}

// A closed query's record is kept for the next one to open: a query opened after earlier ones
// (which left such a record) and a query run from inside it must still each get a record of
// their own, however many queries ran before.
TEST_F(phys_scene_t, queries_opened_after_earlier_ones_nest_on_records_of_their_own)
{
    add_box({10, 0, 0}, unit2, "touch");
    bmem_manager_t pool;
    ASSERT_TRUE(pool.set_pars(sizeof(cd_hit_node_t), cd_hit_list_t::nodes_per_block));
    cd_hit_list_t outer(&pool);
    cd_geo_box_t* mover = make_box({100, 0, 0}, unit2);
    const vec3 from(0, 0, 0), to(40, 0, 0);
    for (int before = 0; before < 3; ++before) {
        SCOPED_TRACE(testing::Message() << before << " traces before");
        for (int i = 0; i < before; ++i) ASSERT_NE(phys_trace(proc, &from, &to, nullptr, nullptr, 0, 0), nullptr);
        phys_scratch_t s(proc);
        phys_query_t* q = proc->push_query(mover, 7.0f, 3.0f, &name_filter, &outer, &s, 5);
        ASSERT_NE(q, nullptr);
        const cd_hit_t* inner = phys_trace(proc, &from, &to, nullptr, nullptr, 0, 0);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->geom, geoms[0]);
        EXPECT_EQ(proc->running(), q);
        EXPECT_EQ(q->filter, &name_filter);
        EXPECT_EQ(q->result, &outer);
        EXPECT_EQ(q->moving, mover);
        EXPECT_EQ(q->scratch, &s);
        EXPECT_EQ(q->param_a, 7.0f);
        EXPECT_EQ(q->trace_flag, 5u);
        proc->pop_query(q);
        EXPECT_EQ(proc->running(), nullptr);
    }
}

TEST_F(phys_scene_t, default_filter_is_used_and_can_be_replaced)
{
    add_box({10, 0, 0}, unit2, "skip");
    const vec3 from(0, 0, 0), to(40, 0, 0);
    EXPECT_NE(phys_trace(proc, &from, &to, nullptr, nullptr, 0, 0), nullptr);   // every geom is solid
    phys_set_default_filter(proc, &name_filter);
    EXPECT_EQ(phys_trace(proc, &from, &to, nullptr, nullptr, 0, 0), nullptr);
}

TEST_F(phys_scene_t, queries_allocate_nothing_after_warm_up)
{
    for (int i = 0; i < 200; ++i)
        add_box({static_cast<float>(i % 20) * 10.0f, 0.0f, static_cast<float>(i / 20) * 10.0f}, unit2,
                i % 3 ? "solid" : "touch");
    cd_geo_box_t* probe = make_box({-50, 0, 0}, unit2);
    auto run = [&] {
        for (int i = 0; i < 300; ++i) {
            const vec3 from(-5.0f, 0.0f, static_cast<float>(i % 100)), to(250.0f, 0.0f, static_cast<float>(i % 97));
            (void)phys_trace(proc, &from, &to, &name_filter, nullptr, 0, 0);
            (void)phys_line_clear(proc, &from, &to, &name_filter, nullptr, 0, 0);
            phys_motion_t a, b, r;
            a.position = vec3(-20.0f, 0.0f, static_cast<float>(i % 90));
            b.position = vec3(120.0f, 0.0f, static_cast<float>(i % 90));
            (void)phys_move_geom(proc, &a, &b, probe, 25.0f, 0.0f, &name_filter, &r);
            (void)phys_test_overlap(proc, &b, probe, &name_filter);
        }
    };
    run();
    const i64 live = host_memory_live_blocks();
    run();
    EXPECT_EQ(host_memory_live_blocks(), live);
}

// --- the step ---

// An owner that records its calls and may run a query of its own during its step.
class probe_owner_t : public geom_owner_t {
public:
    std::vector<std::string>* log = nullptr;
    const char* name = "";
    physproc* proc = nullptr;
    bool trace_in_step = false;
    bool veto = false;
    int hits_seen = -1;
    cd_geo_t* remove_in_step = nullptr;   // a geom this owner takes out of the processor in its step

    void on_contact(const cd_hit_t*, u32) override {}
    bool test(vec3*, quat_t*) override { return veto; }
    void on_step(float) override
    {
        if (log) log->push_back(name);
        if (remove_in_step) (void)proc->remove_geom(remove_in_step);
        if (trace_in_step) {
            const vec3 from(0, 50, 0), to(40, 50, 0);
            hits_seen = phys_trace(proc, &from, &to, nullptr, nullptr, 0, 0) ? 1 : 0;
        }
    }
    void apply_forces() override {}
    bool accept_contact(u32, vec3*, vec3*, const cd_hit_t*) override { return false; }
};

geom_owner_t* owner_of(void* data)
{
    return static_cast<probe_owner_t*>(data);
}

TEST_F(phys_scene_t, bodies_step_by_priority_later_equal_first_and_skip_held_ones)
{
    std::vector<std::string> order;
    probe_owner_t owners[4];
    const char* names[4] = {"a_prio2", "b_prio1", "c_prio1", "d_held"};
    const u16 prio[4] = {2, 1, 1, 0};
    phys_body_t bodies[4];
    std::vector<owner_item_t*> items;
    for (int i = 0; i < 4; ++i) {
        owners[i].log = &order;
        owners[i].name = names[i];
        owners[i].owner_flags = geom_owner_wants_step;
        cd_geo_box_t* b = make_box({static_cast<float>(i) * 10.0f, 0.0f, 0.0f}, unit2);
        items.push_back(new owner_item_t(&owners[i]));
        b->owner_item = &items.back()->item;
        b->owner_fn = &owner_of;
        bodies[i].priority = prio[i];
        bodies[i].attach_geom(b);
        if (i == 3) bodies[i].activity |= phys_held;
        ASSERT_TRUE(proc->insert_geom(b));
    }
    proc->step(phys_step_time);
    EXPECT_EQ(order, (std::vector<std::string>{"c_prio1", "b_prio1", "a_prio2"}));
    // The held body still collides.
    const vec3 from(25, 0, 0), to(35, 0, 0);
    const cd_hit_t* h = phys_trace(proc, &from, &to, nullptr, nullptr, 0, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->geom, bodies[3].geom);
    // An inactive body neither steps nor collides.
    bodies[3].activity = 0;
    EXPECT_EQ(phys_trace(proc, &from, &to, nullptr, nullptr, 0, 0), nullptr);
    for (int i = 0; i < 4; ++i) (void)proc->remove_geom(bodies[i].geom);
    for (owner_item_t* it : items) {
        EXPECT_EQ(it->item.locks, 0u);
        delete it;
    }
}

// An owner may take another entity's geom out during its step (the entity was killed, say):
// the body of that geom is not stepped again in the step that is running, and the bodies
// after it are.
TEST_F(phys_scene_t, a_body_removed_by_an_earlier_owner_is_not_stepped)
{
    std::vector<std::string> order;
    probe_owner_t owners[3];
    const char* names[3] = {"a_removes_b", "b_removed", "c_steps"};
    phys_body_t bodies[3];
    std::vector<owner_item_t*> items;
    for (int i = 0; i < 3; ++i) {
        owners[i].log = &order;
        owners[i].name = names[i];
        owners[i].proc = proc;
        owners[i].owner_flags = geom_owner_wants_step;
        cd_geo_box_t* b = make_box({static_cast<float>(i) * 10.0f, 0.0f, 0.0f}, unit2);
        items.push_back(new owner_item_t(&owners[i]));
        b->owner_item = &items.back()->item;
        b->owner_fn = &owner_of;
        bodies[i].priority = static_cast<u16>(i);
        bodies[i].attach_geom(b);
        ASSERT_TRUE(proc->insert_geom(b));
    }
    owners[0].remove_in_step = bodies[1].geom;
    bodies[1].move_delta = vec3(5, 0, 0);
    proc->step(phys_step_time);
    EXPECT_EQ(order, (std::vector<std::string>{"a_removes_b", "c_steps"}));
    EXPECT_EQ(bodies[1].geom->xf.position, vec3(10, 0, 0));   // not moved by a step it left
    owners[0].remove_in_step = nullptr;
    order.clear();
    proc->step(phys_step_time);
    EXPECT_EQ(order, (std::vector<std::string>{"a_removes_b", "c_steps"}));
    (void)proc->remove_geom(bodies[0].geom);
    (void)proc->remove_geom(bodies[2].geom);
    for (owner_item_t* it : items) {
        EXPECT_EQ(it->item.locks, 0u);
        delete it;
    }
}

TEST_F(phys_scene_t, an_owner_may_query_during_its_step)
{
    add_box({20, 50, 0}, unit2);
    probe_owner_t owner;
    owner.proc = proc;
    owner.trace_in_step = true;
    owner.owner_flags = geom_owner_wants_step;
    owner_item_t item(&owner);
    cd_geo_box_t* g = make_box({0, 0, 0}, unit2);
    g->owner_item = &item.item;
    g->owner_fn = &owner_of;
    phys_body_t body;
    body.attach_geom(g);
    ASSERT_TRUE(proc->insert_geom(g));
    body.move_delta = vec3(5, 0, 0);
    proc->step(phys_step_time);
    EXPECT_EQ(owner.hits_seen, 1);
    EXPECT_NEAR(g->xf.position.x, 5.0f, 1e-4f);   // the mover's own query went on unharmed
    EXPECT_EQ(proc->running(), nullptr);
    (void)proc->remove_geom(g);
}

TEST_F(phys_scene_t, a_body_that_did_not_move_is_not_rehashed)
{
    cd_geo_box_t* g = make_box({0, 0, 0}, unit2);
    phys_body_t body;
    body.attach_geom(g);
    ASSERT_TRUE(proc->insert_geom(g));
    // Filed by its bounds at insertion; an update would file it by its bounding sphere.
    const vec3 lo(-2.5f, -2.5f, -2.5f), hi(-2.1f, -2.1f, -2.1f);   // inside the sphere only
    void* found[4];
    EXPECT_EQ(proc->spatial_hash().query(&lo.x, &hi.x, found, 4), 0);
    proc->step(phys_step_time);
    EXPECT_EQ(proc->spatial_hash().query(&lo.x, &hi.x, found, 4), 0);
    body.move_delta = vec3(0.5f, 0, 0);
    proc->step(phys_step_time);
    const vec3 lo2(-1.9f, -1.9f, -1.9f), hi2(-1.8f, -1.8f, -1.8f);   // re-filed by its sphere
    EXPECT_EQ(proc->spatial_hash().query(&lo2.x, &hi2.x, found, 4), 1);
    (void)proc->remove_geom(g);
}

// Two 10-unit boxes side by side on x, both turning in place about y, a little in the first step
// (which files them in the hash by their reach), then at 20 rad/s (38 degrees a step), against
// the same box stepped alone in a processor of its own. At 12 units apart the
// turning corners strike each other and the first box stops short; at 16.5 units the boxes'
// held boxes overlap, so the mover sweeps, but finds nothing; at 40 they are apart, and the
// step commits the target without a sweep. Both free cases turn bit for bit as the box alone.
TEST_F(phys_scene_t, bodies_turning_in_place_turn_as_alone_unless_a_neighbour_is_in_reach)
{
    const vec3 size(10, 10, 10);
    const vec3 nudge(0, 0.01f, 0), spin(0, 20.0f, 0);
    struct spinner_t {
        phys_body_t body;
        cd_geo_box_t* geom;
    };
    auto add_spinner = [&](physproc* p, spinner_t* s, const vec3& at) {
        s->geom = make_box(at, size);
        (void)s->body.set_box_mass(&size, 1.0f);
        s->body.attach_geom(s->geom);
        ASSERT_TRUE(p->insert_geom(s->geom));
    };
    physproc alone_proc;
    spinner_t alone;
    add_spinner(&alone_proc, &alone, {0, 0, 0});
    for (const vec3& rate : {nudge, spin}) {
        alone.geom->xf.angular = rate;
        alone_proc.step(phys_step_time);
    }
    const quat_t free_turn = alone.geom->xf.orientation;
    ASSERT_LT(free_turn.w, 0.95f) << "the box alone turned";
    (void)alone_proc.remove_geom(alone.geom);

    const struct {
        float gap;      // centre distance, units
        bool blocked;
    } cases[] = {{12.0f, true}, {16.5f, false}, {40.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        spinner_t first, second;
        add_spinner(proc, &first, {0, 0, 0});
        add_spinner(proc, &second, {c.gap, 0, 0});
        for (const vec3& rate : {nudge, spin}) {
            first.geom->xf.angular = rate;
            second.geom->xf.angular = rate;
            proc->step(phys_step_time);
        }
        const quat_t& got = first.geom->xf.orientation;
        if (c.blocked) {
            EXPECT_GT(got.w, free_turn.w) << "turned less than alone";
        } else {
            EXPECT_EQ(std::memcmp(&got, &free_turn, sizeof got), 0);
            EXPECT_EQ(std::memcmp(&first.geom->xf, &alone.geom->xf, sizeof first.geom->xf), 0);
        }
        (void)proc->remove_geom(first.geom);
        (void)proc->remove_geom(second.geom);
    }
}

// A bar of 8 x 2 x 2 along x turns a little (and is filed again), then about a quarter turn in
// one step, in place: its ends now reach along z, where a box query must still meet it.
TEST_F(phys_scene_t, a_box_turned_in_place_is_met_where_its_ends_now_reach)
{
    const vec3 bar(8, 2, 2);
    cd_geo_box_t* g = make_box({0, 0, 0}, bar);
    phys_body_t body;
    (void)body.set_box_mass(&bar, 1.0f);
    body.attach_geom(g);
    ASSERT_TRUE(proc->insert_geom(g));
    g->xf.angular = vec3(0, 0.3f, 0);
    proc->step(phys_step_time);
    g->xf.angular = vec3(0, 45.0f, 0);
    proc->step(phys_step_time);
    const cd_bvnode_t* b = g->get_bbox();
    ASSERT_GT(b->max[2], 4.5f) << "the bar turned toward z";
    vptrlist_t found(&list_nodes);
    const vec3 lo(-0.5f, -0.5f, 3.5f), hi(0.5f, 0.5f, 4.0f);
    EXPECT_TRUE(phys_box_query(proc, &lo, &hi, &found, nullptr));
    EXPECT_EQ(found.get_count(), 1u);
    found.remove_all();
    (void)proc->remove_geom(g);
}

// Top view (x right, z down) over a ground whose top is y = 0; every box is a 2-unit cube:
//   resting boxes at x = -80, a box driven to and fro along x at x = -50, one spinning at
//   x = -20, and a walker at x = 10 that slides along the wall at x = 19..21 every step.
TEST_F(phys_scene_t, the_step_allocates_nothing_after_warm_up)
{
    add_box({0, -1, 0}, {400, 2, 400});
    add_box({20, 10, 0}, {2, 20, 400});
    const vec3 at[5] = {{-80, 1.5f, -30}, {-80, 1.5f, 30}, {-50, 1.5f, 0}, {-20, 1.5f, 30}, {10, 1.5f, 0}};
    phys_body_t bodies[5];
    for (int i = 0; i < 5; ++i) {
        bodies[i].attach_geom(make_box(at[i], unit2));
        ASSERT_TRUE(proc->insert_geom(bodies[i].geom));
    }
    int n = 0;
    auto run = [&](int steps) {
        for (int k = 0; k < steps; ++k, ++n) {
            bodies[2].geom->xf.velocity = vec3((n / 30) % 2 ? -6.0f : 6.0f, 0.0f, 0.0f);
            if (n % 30 == 0) bodies[3].geom->xf.angular = vec3(0.0f, 1.0f, 0.0f);
            bodies[4].move_delta = vec3(0.5f, 0.0f, 0.5f);
            proc->step(phys_step_time);
        }
    };
    run(60);                    // the pools grow to what the scene needs
    const i64 live = host_memory_live_blocks();
    host_memory_fail_nth(1);    // the next host allocation fails
    run(60);
    void* next = tw_mem_sys_alloc(16);
    EXPECT_EQ(next, nullptr) << "the step allocated from the host";   // the failure was still pending
    host_memory_fail_nth(0);
    if (next) tw_mem_sys_free(next);
    EXPECT_EQ(host_memory_live_blocks(), live);
    EXPECT_GT(bodies[4].geom->xf.position.z, 5.0f);   // the walker did slide along the wall
    for (phys_body_t& b : bodies) (void)proc->remove_geom(b.geom);
}

TEST_F(phys_scene_t, profile_lines_follow_p_verbose)
{
    exec("set p_verbose d\n");
    proc->step(phys_step_time);   // no body: nothing printed
    EXPECT_EQ(log_count_containing(msg_message, "physics proc"), 0);
    cd_geo_box_t* g = make_box({0, 0, 0}, unit2);
    phys_body_t body;
    body.attach_geom(g);
    ASSERT_TRUE(proc->insert_geom(g));
    proc->step(phys_step_time);
    EXPECT_EQ(log_count_containing(msg_message, "\\b++ physics proc[  1]          (bld:det/phy:cb)"), 1);
    EXPECT_EQ(log_count_containing(msg_message, "\\b++ proc cdet(s)["), 1);
    EXPECT_EQ(log_count_containing(msg_message, "\\b++ physics API [  0]"), 1);
    EXPECT_EQ(log_count_containing(msg_message, "\\b++ API cdet(s) ["), 1);
    EXPECT_EQ(proc->steps(), 2u);
    (void)proc->remove_geom(g);
}

}  // namespace

// The processor holds the matter database for its life: names resolve while it exists (the
// fixture's processor holds one) and a second processor adds a hold rather than re-reading.
TEST_F(phys_scene_t, the_matter_database_is_held_for_the_processors_life)
{
    EXPECT_EQ(matter_name2idx("default"), 0);
    const i32 holds_before = matter_db_request();
    (void)matter_db_release();
    auto* second = new physproc();
    EXPECT_EQ(matter_db_request(), holds_before + 1);
    (void)matter_db_release();
    delete second;
    EXPECT_EQ(matter_db_request(), holds_before);
    (void)matter_db_release();
    delete proc;
    proc = nullptr;
    EXPECT_EQ(matter_db_count(), 0);
    EXPECT_EQ(matter_name2idx("default"), -1);
}

// --- replays: the step and the traces give the bits they gave when the scene was recorded ---

namespace {

// FNV-1a over bytes, 64 bits.
struct fnv_t {
    u64 h = 14695981039346656037ull;
    void add(const void* p, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <typename T>
    void add(const T& v)
    {
        add(&v, sizeof v);
    }
};

// A rolling ground of 24 x 24 quads of 10 units (x and z from -120 to 120), as one mesh.
struct replay_ground_t {
    std::vector<vec3> corners;
    std::vector<u16> indices;
    replay_ground_t()
    {
        constexpr int quads = 24;
        for (int z = 0; z <= quads; ++z)
            for (int x = 0; x <= quads; ++x) {
                const float fx = static_cast<float>(x), fz = static_cast<float>(z);
                corners.push_back(vec3(fx * 10.0f - 120.0f, 4.0f * std::sin(fx * 0.45f) * std::cos(fz * 0.3f) + 0.7f * fx,
                                       fz * 10.0f - 120.0f));
            }
        for (int z = 0; z < quads; ++z)
            for (int x = 0; x < quads; ++x) {
                const u16 a = static_cast<u16>(z * (quads + 1) + x), b = static_cast<u16>(a + 1);
                const u16 c = static_cast<u16>(a + quads + 1), d = static_cast<u16>(c + 1);
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
    }
};

}  // namespace

// Top view of the replayed scene, over the rolling ground (heights -4 to 21):
//   a 3 x 3 block of 8-unit boxes 10 units apart, high above the ground, spinning about axes
//   of their own, so that their corners strike their neighbours'; four 2-unit walkers driven
//   down onto the ground and across it, into a wall, a ledge and a ball; and three tumblers
//   pushed off centre in open air. 90 steps. The hash covers every geom's transform block and
//   every box's corners and planes, so any change in the integration, the sweeps, the contacts
//   or the slides shows. Recorded from the processor as it stepped before it was made faster.
TEST_F(phys_scene_t, a_crowded_scene_steps_to_the_recorded_state_bit_for_bit)
{
    const replay_ground_t ground_data;
    cd_geo_mesh_t* ground = new cd_geo_mesh_t(1);
    ASSERT_TRUE(ground->add_mesh(ground_data.corners.data(), static_cast<u32>(ground_data.corners.size()),
                                 ground_data.indices.data(), static_cast<u32>(ground_data.indices.size()), nullptr, 0,
                                 nullptr, 0));
    ground->build_tree(0.0f, 2);
    geoms.push_back(ground);
    ASSERT_TRUE(proc->insert_geom(ground));
    add_box({60, 30, -20}, {4, 60, 80});        // a wall across the walkers' way
    add_box({-40, 12, 60}, {30, 8, 30});        // a ledge
    add_sphere({0, 20, -60}, 9.0f);             // a ball on the ground

    std::vector<phys_body_t*> bodies;
    auto add_body = [&](const vec3& at, const vec3& size, float mass) {
        phys_body_t* b = new phys_body_t();
        (void)b->set_box_mass(&size, mass);
        b->attach_geom(make_box(at, size));
        EXPECT_TRUE(proc->insert_geom(b->geom));
        bodies.push_back(b);
        return b;
    };
    const vec3 spin_size(8, 8, 8);
    std::vector<vec3> spins;
    for (int i = 0; i < 9; ++i) {
        phys_body_t* b = add_body(vec3(-30.0f + 10.0f * static_cast<float>(i % 3), 80.0f, -30.0f + 10.0f * static_cast<float>(i / 3)),
                                  spin_size, 1.0f);
        b->priority = static_cast<u16>(i % 3);
        vec3 axis(std::sin(1.7f * static_cast<float>(i)), std::cos(0.9f * static_cast<float>(i)), 0.5f);
        axis.normalize();
        spins.push_back(axis * 2.5f);
    }
    // A tenth box spinning as the first, alone far above: it turns freely all the way.
    phys_body_t* loner = add_body(vec3(100, 200, 100), spin_size, 1.0f);
    const vec3 walker(2, 2, 2);
    const vec3 walk_from[4] = {{10, 40, -20}, {-80, 40, 60}, {-20, 40, -60}, {-100, 40, -100}};
    const vec3 walk_pace[4] = {{40, 0, 5}, {45, 0, 0}, {20, 0, 0}, {30, 0, 30}};
    phys_body_t* walkers[4];
    for (int i = 0; i < 4; ++i) {
        walkers[i] = add_body(walk_from[i], walker, 2.0f);
        walkers[i]->step_height = 2;
        walkers[i]->slope_limit = i == 3 ? 0.7f : -1.0f;
        walkers[i]->max_advance = 1.0f + static_cast<float>(i);
    }
    phys_body_t* tumblers[3];
    for (int i = 0; i < 3; ++i) tumblers[i] = add_body(vec3(-100.0f + 20.0f * static_cast<float>(i), 150.0f, 100.0f), {1, 2, 4}, 3.0f);

    for (int n = 0; n < 90; ++n) {
        for (size_t i = 0; i < spins.size(); ++i) bodies[i]->geom->xf.angular = spins[i];
        loner->geom->xf.angular = spins[0];
        for (int i = 0; i < 4; ++i) {
            const vec3 v = walk_pace[i] * (n / 50 % 2 ? -1.0f : 1.0f);
            walkers[i]->geom->xf.velocity = vec3(v.x, -30.0f, v.z);
            if (n % 7 == 0) walkers[i]->move_delta = vec3(0.3f, 0.0f, -0.2f);
        }
        for (int i = 0; i < 3; ++i) {
            const vec3 f(0.0f, 5.0f + static_cast<float>(i), 9.0f), at(1.0f, 0.5f * static_cast<float>(i), 0.0f);
            tumblers[i]->add_force_at_point(&f, tumblers[i]->geom, &at, tumblers[i]->geom);
            const vec3 lift(0.0f, -1.0f, 0.5f);
            tumblers[i]->add_force(&lift, nullptr);
        }
        proc->step(phys_step_time);
    }
    fnv_t hash;
    for (const cd_geo_t* g : geoms) {
        hash.add(g->xf);
        if (g->kind == 3) {
            const auto* box = static_cast<const cd_geo_box_t*>(g);
            hash.add(box->corners);
            hash.add(box->planes);
        }
    }
    // The scene did what it is there for: the walkers moved along the ground, the first stopped
    // by the wall, and the block's first box met its neighbours where the loner turned freely.
    EXPECT_GT((walkers[0]->geom->xf.position - walk_from[0]).length(), 20.0f);
    EXPECT_LT(walkers[0]->geom->xf.position.x, 57.0f);
    EXPECT_NE(std::memcmp(&bodies[0]->geom->xf.orientation, &loner->geom->xf.orientation, sizeof(quat_t)), 0);
    EXPECT_EQ(hash.h, 0x3d5fff6096f45422ull) << std::hex << hash.h;
    for (phys_body_t* b : bodies) {
        (void)proc->remove_geom(b->geom);
        delete b;
    }
}

// Traces through the rolling ground and a field of 160 boxes and balls (every fifth a touch,
// every seventh skipped by the name filter) with 24 bodies among them, then with 8 bodies
// (the trace then takes the statics from their tree): long and short, level and steep, some
// from inside a shape, with the default filter and the name filter. The hash covers every hit
// of every trace (geom, point, normal, features, key) and every line test's answer; recorded
// from the processor as it traced before it was made faster.
TEST_F(phys_scene_t, traces_through_a_field_return_the_recorded_hits)
{
    const replay_ground_t ground_data;
    cd_geo_mesh_t* ground = new cd_geo_mesh_t(1);
    ASSERT_TRUE(ground->add_mesh(ground_data.corners.data(), static_cast<u32>(ground_data.corners.size()),
                                 ground_data.indices.data(), static_cast<u32>(ground_data.indices.size()), nullptr, 0,
                                 nullptr, 0));
    ground->build_tree(0.0f, 4);
    geoms.push_back(ground);
    ASSERT_TRUE(proc->insert_geom(ground));
    u32 seed = 12345;
    auto next = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    // x, then y, then z: the order in which a call's arguments are evaluated is the compiler's.
    auto next3 = [&](const vec3& lo, const vec3& hi) {
        const float x = next(lo.x, hi.x), y = next(lo.y, hi.y), z = next(lo.z, hi.z);
        return vec3(x, y, z);
    };
    for (int i = 0; i < 160; ++i) {
        const char* name = i % 5 == 0 ? "touch" : i % 7 == 0 ? "skip" : "solid";
        const vec3 at = next3({-110, 0, -110}, {110, 40, 110});
        if (i % 2) add_sphere(at, next(1, 6), name);
        else add_box(at, next3({1, 1, 1}, {12, 12, 12}), name);
    }
    std::vector<phys_body_t*> bodies;
    for (int i = 0; i < 24; ++i) {
        phys_body_t* b = new phys_body_t();
        const vec3 size = next3({1, 1, 1}, {5, 5, 5});
        (void)b->set_box_mass(&size, 1.0f);
        cd_geo_box_t* g = make_box(next3({-100, 5, -100}, {100, 35, 100}), size, i % 4 ? "solid" : "touch");
        quat_t q;
        const float ax = next(-1, 1), az = next(-1, 1), angle = next(0, 90);
        q.set(vec3(ax, 1.0f, az), angle);
        g->set_orientation(&q);
        b->attach_geom(g);
        ASSERT_TRUE(proc->insert_geom(g));
        bodies.push_back(b);
    }
    fnv_t hash;
    auto trace_all = [&] {
        for (int i = 0; i < 400; ++i) {
            vec3 from = next3({-130, -5, -130}, {130, 60, 130});
            if (i % 9 == 0) from = geoms[static_cast<size_t>(1 + i % 150)]->xf.position;   // from inside a shape
            const float len = i % 3 == 0 ? next(5, 40) : next(60, 400);
            const float dx = next(-1, 1), dy = i % 4 == 0 ? next(-1, -0.5f) : next(-0.15f, 0.1f), dz = next(-1, 1);
            vec3 dir(dx, dy, dz);
            dir.normalize();
            const vec3 to = from + dir * len;
            for (const cd_filter_t* f : {static_cast<const cd_filter_t*>(nullptr), &name_filter}) {
                const cd_hit_t* first = phys_trace(proc, &from, &to, f, nullptr, 0, 0);
                hash.add(first != nullptr);
                for (const cd_hit_node_t* n = phys_hit_list()->first(); n; n = n->next) {
                    const cd_hit_t& h = n->hit;
                    const size_t index = static_cast<size_t>(std::find(geoms.begin(), geoms.end(), h.geom) - geoms.begin());
                    hash.add(index);
                    hash.add(h.point);
                    hash.add(h.orientation);
                    hash.add(h.normal);
                    hash.add(h.feature);
                    hash.add(h.feature2);
                    hash.add(h.key);
                }
                hash.add(phys_line_clear(proc, &from, &to, f, nullptr, 0, 0));
            }
        }
    };
    trace_all();
    for (size_t i = 8; i < bodies.size(); ++i) {
        (void)proc->remove_geom(bodies[i]->geom);
        bodies[i]->detach_geom();
    }
    trace_all();
    EXPECT_EQ(hash.h, 0xb3fd99cf447ed6c2ull) << std::hex << hash.h;
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (i < 8) (void)proc->remove_geom(bodies[i]->geom);
        delete bodies[i];
    }
}
