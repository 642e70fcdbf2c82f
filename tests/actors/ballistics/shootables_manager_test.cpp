// The shootables manager: the nearest touch along a segment by squared distance from the
// reference point (ties keep the first registered), the quiet walk, the order kept across removal,
// the references and per-call locks on the registered items, the hit and position calls, and the
// registration of the level's one manager.
#include "actors/ballistics/shootables_manager.h"

#include <string>
#include <vector>

#include "module/module.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/c_item.h"

namespace {

// A target that answers fixed touches and records what it was asked, with the lock count its
// item had at the time.
class fake_target_t : public projectile_target_t {
public:
    i32 id = 0;
    bool touches = false;       // ray_test's answer
    bool quiet_touches = false; // ray_test_quiet's answer
    vec3 touch;                 // where it is touched
    vec3 stands;                // get_target_position's answer
    const c_item_t* item = nullptr;
    std::vector<i32>* calls = nullptr;   // ids in calling order, shared by the fixture's targets
    std::vector<u32> locks_seen;
    i32 hits = 0;
    const part_hit_t* hit_given = nullptr;
    projectile_t* projectile_given = nullptr;
    const vec3* from_given = nullptr;
    const vec3* to_given = nullptr;
    const vec3* point_given = nullptr;

    bool ray_test(const vec3*, const vec3*, part_hit_t* hit, vec3* point) override
    {
        seen();
        if (!touches) return false;
        hit->part = static_cast<u32>(id);
        *point = touch;
        return true;
    }
    bool ray_test_quiet(const vec3*, const vec3*, projectile_t* projectile, vec3* point) override
    {
        seen();
        projectile_given = projectile;
        if (!quiet_touches) return false;
        *point = touch;
        return true;
    }
    void projectile_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from, const vec3* to,
                        const vec3* point) override
    {
        seen();
        ++hits;
        hit_given = hit;
        projectile_given = projectile;
        from_given = from;
        to_given = to;
        point_given = point;
    }
    void get_target_position(vec3* out) override
    {
        seen();
        *out = stands;
    }

private:
    void seen()
    {
        if (calls) calls->push_back(id);
        locks_seen.push_back(item ? item->locks : 0u);
    }
};

i32 null_data_given = 0;

projectile_target_t* target_of(void* data)
{
    if (!data) ++null_data_given;
    return static_cast<fake_target_t*>(data);
}

i32 refuse_load(c_item_t*)
{
    return 0;
}
const ci_ops_t refusing_ops = {&refuse_load, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0};

// Targets on stack items held once by the test (refs 1) and kept out of the host's lists, so the
// manager's references and locks come and go without the cache seeing them.
struct range_t {
    fake_target_t targets[4];
    c_item_t items[4] = {};
    std::vector<i32> calls;

    range_t()
    {
        for (i32 i = 0; i < 4; ++i) {
            targets[i].id = i;
            targets[i].item = &items[i];
            targets[i].calls = &calls;
            items[i].refs = 1;
            items[i].flags = ci_resident | ci_held;
            items[i].data = &targets[i];
        }
    }
    void place(i32 i, bool touches, const vec3& at)
    {
        targets[i].touches = touches;
        targets[i].quiet_touches = touches;
        targets[i].touch = at;
    }
};

class shootables_manager_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table);
        null_data_given = 0;
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    host_api_t table{};
};

class shootables_manager_t_trace : public shootables_manager_fixture_t {};

TEST_F(shootables_manager_t_trace, an_empty_list_finds_nothing_and_leaves_the_outputs)
{
    shootables_manager_t manager;
    const vec3 from(0, 0, 0), to(0, 0, -100);
    vec3 point(7, 7, 7);
    part_hit_t hit;
    hit.part = 77;
    EXPECT_EQ(manager.trace(&from, &from, &to, &point, &hit), nullptr);
    EXPECT_FALSE(manager.trace_quiet(nullptr, &from, &from, &to, &point));
    EXPECT_EQ(point, vec3(7, 7, 7));
    EXPECT_EQ(hit.part, 77u);
}

// Three targets registered 0, 1, 2, the segment along -z from the origin; a touch at z = -d lies
// d^2 from the origin.
struct nearest_case_t {
    const char* name;
    bool touches[3];
    f32 at_z[3];
    vec3 reference;
    i32 winner;   // -1: none
};
const nearest_case_t nearest_cases[] = {
    {"nearer_later_target_wins", {true, true, true}, {-100, -50, -80}, {0, 0, 0}, 1},
    {"equal_distances_keep_the_first", {true, true, true}, {-60, -50, -50}, {0, 0, 0}, 1},
    {"a_miss_is_skipped", {true, false, true}, {-100, -50, -80}, {0, 0, 0}, 2},
    {"distance_from_the_reference_not_the_start", {true, true, false}, {-100, -50, 0}, {0, 0, -95}, 0},
    {"ahead_and_behind_the_reference_tie", {true, true, false}, {-40, -60, 0}, {0, 0, -50}, 0},
    {"nothing_touched", {false, false, false}, {-1, -2, -3}, {0, 0, 0}, -1},
};
class shootables_manager_t_nearest : public shootables_manager_fixture_t,
                                     public testing::WithParamInterface<nearest_case_t> {};

TEST_P(shootables_manager_t_nearest, trace_and_quiet_trace_keep_the_strictly_nearest)
{
    const nearest_case_t& c = GetParam();
    range_t range;
    shootables_manager_t manager;
    shootable_node_t* nodes[3];
    for (i32 i = 0; i < 3; ++i) {
        range.place(i, c.touches[i], vec3(0, 0, c.at_z[i]));
        nodes[i] = manager.add(&range.items[i], &target_of);
        ASSERT_NE(nodes[i], nullptr);
    }
    const vec3 from(0, 0, 0), to(0, 0, -200);
    vec3 point(7, 7, 7);
    part_hit_t hit;
    hit.part = 77;
    shootable_node_t* found = manager.trace(&c.reference, &from, &to, &point, &hit);
    EXPECT_EQ(range.calls, (std::vector<i32>{0, 1, 2}));
    if (c.winner < 0) {
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(point, vec3(7, 7, 7));
        EXPECT_EQ(hit.part, 77u);
    } else {
        EXPECT_EQ(found, nodes[c.winner]);
        EXPECT_EQ(point, vec3(0, 0, c.at_z[c.winner]));
        EXPECT_EQ(hit.part, static_cast<u32>(c.winner));
    }

    // The quiet walk finds the same point and hands every target the projectile.
    auto* projectile = reinterpret_cast<projectile_t*>(&range);
    vec3 quiet_point(7, 7, 7);
    EXPECT_EQ(manager.trace_quiet(projectile, &c.reference, &from, &to, &quiet_point), c.winner >= 0);
    EXPECT_EQ(quiet_point, c.winner < 0 ? vec3(7, 7, 7) : vec3(0, 0, c.at_z[c.winner]));
    for (i32 i = 0; i < 3; ++i) EXPECT_EQ(range.targets[i].projectile_given, projectile);
    manager.destroy(0);
}
INSTANTIATE_TEST_SUITE_P(cases, shootables_manager_t_nearest, testing::ValuesIn(nearest_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The quiet test is the one asked: a target that touches loudly but refuses quietly (a dead
// animal) is not found by the quiet walk.
TEST_F(shootables_manager_t_trace, the_quiet_walk_asks_the_quiet_test)
{
    range_t range;
    shootables_manager_t manager;
    range.place(0, true, vec3(0, 0, -50));
    range.targets[0].quiet_touches = false;
    ASSERT_NE(manager.add(&range.items[0], &target_of), nullptr);
    const vec3 from(0, 0, 0), to(0, 0, -200);
    vec3 point(7, 7, 7);
    EXPECT_FALSE(manager.trace_quiet(nullptr, &from, &from, &to, &point));
    EXPECT_EQ(point, vec3(7, 7, 7));
    part_hit_t hit;
    EXPECT_NE(manager.trace(&from, &from, &to, &point, &hit), nullptr);
    manager.destroy(0);
}

class shootables_manager_t_list : public shootables_manager_fixture_t {};

// Registered 0, 1, 2; 1 leaves and 3 joins: the walk asks 0, 2, 3.
TEST_F(shootables_manager_t_list, removing_and_adding_keeps_the_order_of_the_others)
{
    range_t range;
    shootables_manager_t manager;
    shootable_node_t* nodes[4] = {};
    for (i32 i = 0; i < 3; ++i) nodes[i] = manager.add(&range.items[i], &target_of);
    manager.remove(nodes[1]);
    nodes[3] = manager.add(&range.items[3], &target_of);
    ASSERT_NE(nodes[3], nullptr);
    const vec3 from(0, 0, 0), to(0, 0, -200);
    vec3 point;
    part_hit_t hit;
    EXPECT_EQ(manager.trace(&from, &from, &to, &point, &hit), nullptr);
    EXPECT_EQ(range.calls, (std::vector<i32>{0, 2, 3}));
    manager.destroy(0);
}

// A reference per node: taken by add, dropped by remove, and by the destroy for the nodes left;
// each call locks the item it reaches for that call only.
TEST_F(shootables_manager_t_list, nodes_hold_their_items_and_lock_them_per_call)
{
    range_t range;
    {
        shootables_manager_t manager;
        shootable_node_t* a = manager.add(&range.items[0], &target_of);
        shootable_node_t* b = manager.add(&range.items[1], &target_of);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(range.items[0].refs, 2);
        EXPECT_EQ(range.items[1].refs, 2);
        manager.remove(a);
        EXPECT_EQ(range.items[0].refs, 1);

        range.place(1, true, vec3(0, 0, -10));
        const vec3 from(0, 0, 0), to(0, 0, -200);
        vec3 point;
        part_hit_t hit;
        EXPECT_EQ(manager.trace(&from, &from, &to, &point, &hit), b);
        EXPECT_TRUE(manager.trace_quiet(nullptr, &from, &from, &to, &point));
        shootable_node_hit(b, &hit, nullptr, &from, &to, &point);
        vec3 at;
        shootable_node_position(b, &at);
        EXPECT_EQ(range.targets[1].locks_seen, (std::vector<u32>{1, 1, 1, 1}));
        EXPECT_EQ(range.items[1].locks, 0u);
        manager.destroy(0);
        EXPECT_EQ(range.items[1].refs, 1);
    }
    // A manager that goes without its destroy still lets its items go.
    {
        shootables_manager_t manager;
        ASSERT_NE(manager.add(&range.items[2], &target_of), nullptr);
        EXPECT_EQ(range.items[2].refs, 2);
    }
    EXPECT_EQ(range.items[2].refs, 1);
}

// More targets than a block of the pool holds: the later ones come from a second block and the
// walk still sees them all in order.
TEST_F(shootables_manager_t_list, the_list_grows_past_a_block)
{
    fake_target_t targets[shootables_block + 2];
    c_item_t items[shootables_block + 2] = {};
    std::vector<i32> calls;
    shootables_manager_t manager;
    std::vector<i32> expected;
    for (u32 i = 0; i < shootables_block + 2; ++i) {
        targets[i].id = static_cast<i32>(i);
        targets[i].calls = &calls;
        items[i].refs = 1;
        items[i].flags = ci_resident | ci_held;
        items[i].data = &targets[i];
        ASSERT_NE(manager.add(&items[i], &target_of), nullptr);
        expected.push_back(static_cast<i32>(i));
    }
    EXPECT_EQ(manager.node_pool.blocks_allocated(), 2u);
    const vec3 from(0, 0, 0), to(0, 0, -200);
    vec3 point;
    part_hit_t hit;
    EXPECT_EQ(manager.trace(&from, &from, &to, &point, &hit), nullptr);
    EXPECT_EQ(calls, expected);
    manager.destroy(0);
}

TEST_F(shootables_manager_t_list, add_refuses_without_an_item_or_memory)
{
    range_t range;
    shootables_manager_t manager;
    EXPECT_EQ(manager.add(nullptr, &target_of), nullptr);
    EXPECT_EQ(manager.add(&range.items[0], nullptr), nullptr);
    EXPECT_EQ(log_count(msg_error, "[shootables_manager_t] a target needs an item and an accessor"), 2);
    host_memory_fail_nth(1);
    EXPECT_EQ(manager.add(&range.items[0], &target_of), nullptr);
    host_memory_fail_nth(0);
    EXPECT_EQ(log_count(msg_error, "[shootables_manager_t] cannot add a target (0 listed)"), 1);
    EXPECT_EQ(range.items[0].refs, 1);
    EXPECT_NE(manager.add(&range.items[0], &target_of), nullptr);
    manager.destroy(0);
}

class shootables_manager_t_node : public shootables_manager_fixture_t {};

TEST_F(shootables_manager_t_node, hit_and_position_reach_the_nodes_target)
{
    range_t range;
    shootables_manager_t manager;
    shootable_node_t* node = manager.add(&range.items[2], &target_of);
    ASSERT_NE(node, nullptr);
    range.targets[2].stands = vec3(5, 6, 7);
    vec3 at;
    shootable_node_position(node, &at);
    EXPECT_EQ(at, vec3(5, 6, 7));

    const vec3 from(1, 2, 3), to(4, 5, 6), point(2, 3, 4);
    part_hit_t hit;
    auto* projectile = reinterpret_cast<projectile_t*>(&range);
    shootable_node_hit(node, &hit, projectile, &from, &to, &point);
    const fake_target_t& t = range.targets[2];
    EXPECT_EQ(t.hits, 1);
    EXPECT_EQ(t.hit_given, &hit);
    EXPECT_EQ(t.projectile_given, projectile);
    EXPECT_EQ(t.from_given, &from);
    EXPECT_EQ(t.to_given, &to);
    EXPECT_EQ(t.point_given, &point);
    manager.destroy(0);
}

// An item that does not load hands its accessor null data: no target, so the walks skip it, the
// hit goes nowhere and the position is the origin.
TEST_F(shootables_manager_t_node, an_item_that_does_not_load_gives_no_target)
{
    range_t range;
    range.items[0].flags = ci_held;
    range.items[0].data = nullptr;
    range.items[0].ops = &refusing_ops;
    range.place(1, true, vec3(0, 0, -30));
    shootables_manager_t manager;
    shootable_node_t* broken = manager.add(&range.items[0], &target_of);
    ASSERT_NE(manager.add(&range.items[1], &target_of), nullptr);
    const vec3 from(0, 0, 0), to(0, 0, -200);
    vec3 point;
    part_hit_t hit;
    EXPECT_NE(manager.trace(&from, &from, &to, &point, &hit), nullptr);
    vec3 at(9, 9, 9);
    shootable_node_position(broken, &at);
    EXPECT_EQ(at, vec3(0, 0, 0));
    shootable_node_hit(broken, &hit, nullptr, &from, &to, &point);
    EXPECT_EQ(null_data_given, 3);
    EXPECT_EQ(range.calls, (std::vector<i32>{1}));
    EXPECT_EQ(range.items[0].locks, 0u);
    manager.destroy(0);
}

// The level's one manager registers in the bridge at its init; a second is reported and stays
// out.
class shootables_manager_world_t : public game_client_test_t {};

TEST_F(shootables_manager_world_t, a_second_manager_is_reported_and_the_first_stays)
{
    write_file("/scripts/two.esc", "entity \"helpers.shootables_manager\" { name \"first\" }\n"
                                   "entity \"helpers.shootables_manager\" { name \"second\" }\n");
    boot();
    run_frames(2);
    ASSERT_NE(world(), nullptr);
    game_bridge_t* bridge = world()->bridge;
    ASSERT_EQ(bridge->get(slot_shootables_manager), nullptr);
    ASSERT_NE(spawn_initialised("/scripts/two.esc"), nullptr);
    c_item_t* item = bridge->get(slot_shootables_manager);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(static_cast<entity_base_t*>(item->data)->name, "first");
    EXPECT_EQ(log_count(msg_error, "[game_bridge_t] shootables_manager already registered"), 1);
}

}  // namespace
