// Mission trails: the anchors and their refusals, the linking of nodes into chains (the last
// child wins, a missing parent or a loop leaves nodes out), the spacing of blood marks by
// intensity, the mark budget when marks run short, and step 14 of the level load in a world.
#include "rules/level/mission_trail.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "environment/environment.h"
#include "testkit/mission_writer.h"
#include "rules/level/level_ctrl.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr const char* bits_defs =
    "blood_trail { type = \"blood\" limits = \"64:64\" pattern = \"1:4\" size = 2.0 }\n"
    "nogore_blood_trail { type = \"blood\" limits = \"64\" pattern = \"1\" size = 2.0 }\n"
    "deer_spoor { type = \"trail\" limits = \"64\" pattern = \"1\" size = 2.5 }\n";

constexpr const char* species_defs =
    "species {\n"
    "  deer { trail_type = \"deer_spoor\" spoor_dist = 2.0 }\n"
    "  notrail { spoor_dist = 2.0 }\n"
    "  nospoor { trail_type = \"deer_spoor\" }\n"
    "  lost { trail_type = \"nothing\" spoor_dist = 2.0 }\n"
    "}\n";

// Rings of a trail type as the level controller lays them out, in test memory.
struct test_rings_t {
    std::vector<vec3> slots;
    std::vector<spoor_ring_t> rings;

    test_rings_t(std::initializer_list<std::pair<u32, u32>> pairs)   // {capacity, step limit}
    {
        u32 total = 0;
        for (const auto& p : pairs) total += p.first;
        slots.resize(2 * total);
        u32 at = 0;
        for (const auto& p : pairs) {
            spoor_ring_t ring{};
            ring.capacity = p.first;
            ring.step_limit = p.second;
            ring.positions = slots.data() + at;
            ring.directions = slots.data() + at + p.first;
            at += 2 * p.first;
            rings.push_back(ring);
        }
    }
    std::vector<vec3> marks(u32 ring) const
    {
        const spoor_ring_t& r = rings[ring];
        return std::vector<vec3>(r.positions, r.positions + (r.wrapped ? r.capacity : r.write));
    }
};

class mission_trail_test_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table);
        def_pool_t bits_pool;
        ASSERT_TRUE(bits_pool.read_from(bits_defs, -1, "bits_server.def"));
        bits.emplace();
        bits->load_defs(&bits_pool);
        ASSERT_TRUE(species.read_from(species_defs, -1, "game.def"));
        reporter.emplace();
        std::snprintf(reporter->name, sizeof reporter->name, "level_ctrl");
    }
    void TearDown() override
    {
        bits.reset();
        reporter.reset();
        species.clear();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    bool load(mission_trail_t* trail, const std::string& section, bool gore = true)
    {
        def_pool_t mission;
        if (!mission.read_from(("trails {\n" + section + "}\n").c_str(), -1, "mission.def")) return false;
        return trail->load(mission.find("trails"), species.find("species"), &*bits, gore, &*reporter);
    }

    host_api_t table{};
    std::optional<bits_server_t> bits;     // built once the host is bound, gone before it goes
    def_pool_t species;
    std::optional<level_ctrl_t> reporter;  // whose error output the trails use
};

// ---- Anchors ----------------------------------------------------------------------------------

struct anchor_case_t {
    const char* name;
    const char* species;
    const char* error;
};
const anchor_case_t anchor_cases[] = {
    {"unknown_species", "unicorn", "level_ctrl: invalid species type (unicorn) for trail (a)"},
    {"no_trail_type", "notrail", "level_ctrl: cannot find trail type for species (notrail)"},
    {"no_spoor_distance", "nospoor", "level_ctrl: cannot find spoor distance for species (nospoor)"},
    {"trail_type_not_in_the_server", "lost", "level_ctrl: cannot get trails (nothing) for species (lost)"},
};
class mission_trail_anchor_t : public mission_trail_test_t, public testing::WithParamInterface<anchor_case_t> {};

TEST_P(mission_trail_anchor_t, an_invalid_only_anchor_is_reported_and_nothing_is_kept)
{
    const anchor_case_t& c = GetParam();
    mission_trail_t trail;
    EXPECT_FALSE(load(&trail, std::string("a { bond = \"-\" position = (0, 0, 0) species = \"") + c.species +
                                  "\" }\n b { bond = \"a\" position = (100, 0, 0) }\n"));
    EXPECT_EQ(log_count(msg_error, c.error), 1);
    EXPECT_EQ(log_count(msg_error, "level_ctrl: no valid anchor trail nodes !"), 1);
    EXPECT_EQ(trail.nodes, nullptr);
    EXPECT_EQ(trail.anchor_count, 0u);
}
INSTANTIATE_TEST_SUITE_P(cases, mission_trail_anchor_t, testing::ValuesIn(anchor_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The blood takes "blood_trail", or "nogore_blood_trail" with the gore off; a server without it
// is reported once and the anchor still lays its spoor, without blood.
TEST_F(mission_trail_test_t, the_blood_trail_follows_the_gore_switch)
{
    const std::string section = "a { bond = \"-\" species = \"deer\" blood = true blood_intensity = 0.5 }\n";
    struct case_t {
        const char* name;
        bool gore;
        const char* trail;
    };
    for (const case_t& c : {case_t{"gore", true, "blood_trail"}, case_t{"no_gore", false, "nogore_blood_trail"}}) {
        SCOPED_TRACE(c.name);
        mission_trail_t trail;
        ASSERT_TRUE(load(&trail, section, c.gore));
        EXPECT_EQ(trail.blood_trail, bits->find_trail_type(c.trail));
        EXPECT_TRUE(trail.anchors[0].flags & trail_anchor_bleeds);
    }

    std::optional<bits_server_t> bare;
    bare.emplace();
    def_pool_t only_spoor;
    ASSERT_TRUE(only_spoor.read_from("deer_spoor { type = \"trail\" limits = \"8\" pattern = \"1\" }", -1, "b.def"));
    bare->load_defs(&only_spoor);
    def_pool_t mission;
    ASSERT_TRUE(mission.read_from(("trails { " + section + section + "}").c_str(), -1, "m.def"));
    mission_trail_t trail;
    ASSERT_TRUE(trail.load(mission.find("trails"), species.find("species"), &*bare, false, &*reporter));
    EXPECT_EQ(log_count(msg_error, "level_ctrl: cannot get blood trail (nogore_blood_trail)"), 2);
    EXPECT_EQ(trail.blood_trail, -1);
    for (u32 a = 0; a < 2; ++a) {
        EXPECT_TRUE(trail.anchors[a].flags & trail_anchor_valid);
        EXPECT_FALSE(trail.anchors[a].flags & trail_anchor_bleeds);
    }
}

// ---- Linking ------------------------------------------------------------------------------------

// a(0) - b(1) - c(2): a also has the later child e(4), which wins; "x"(3) names no node and d(5)
// continues x, so both stay out of every chain. a - e runs 300 units.
TEST_F(mission_trail_test_t, the_last_child_wins_and_a_missing_parent_leaves_nodes_out)
{
    mission_trail_t trail;
    ASSERT_TRUE(load(&trail, "a { bond = \"-\" position = (0, 0, 0) species = \"deer\" }\n"
                             "b { bond = \"a\" position = (100, 0, 0) }\n"
                             "c { bond = \"b\" position = (200, 0, 0) }\n"
                             "x { bond = \"nowhere\" position = (0, 0, 50) }\n"
                             "e { bond = \"a\" position = (0, 0, 300) }\n"
                             "d { bond = \"x\" position = (0, 0, 90) }\n"));
    EXPECT_EQ(log_count(msg_error, "level_ctrl: cannot find parent (nowhere) of node (3)"), 1);
    ASSERT_EQ(trail.node_count, 6u);
    EXPECT_EQ(trail.nodes[0].next, 4);
    EXPECT_EQ(trail.nodes[4].next, -1);
    EXPECT_TRUE(trail.nodes[4].flags & trail_node_end);
    ASSERT_EQ(trail.anchor_count, 1u);
    EXPECT_FLOAT_EQ(trail.anchors[0].length, 300.0f);
}

// A node bonded to itself, and two nodes bonded to each other, never join a chain; the walk of
// the anchor's chain ends.
TEST_F(mission_trail_test_t, a_bond_loop_ends_the_walk)
{
    mission_trail_t trail;
    ASSERT_TRUE(load(&trail, "a { bond = \"-\" position = (0, 0, 0) species = \"deer\" }\n"
                             "b { bond = \"a\" position = (400, 0, 0) }\n"
                             "s { bond = \"s\" position = (9, 9, 9) }\n"
                             "p { bond = \"q\" position = (1, 0, 0) }\n"
                             "q { bond = \"p\" position = (2, 0, 0) }\n"));
    EXPECT_EQ(log_count(msg_error, "level_ctrl: trail node (2) is bonded to itself"), 1);
    EXPECT_EQ(trail.nodes[0].next, 1);
    EXPECT_EQ(trail.nodes[1].next, -1);
    EXPECT_FLOAT_EQ(trail.anchors[0].length, 400.0f);
    test_rings_t rings{{64, 1}};
    // 400 / 100 = 4 marks needed, a budget of 5 rounds: the anchor and 100, 200, 300.
    EXPECT_EQ(trail.walk(trail.anchors[0].trail_type, false, rings.rings.data(), 1), 4u);
}

// ---- Walking ------------------------------------------------------------------------------------

struct spacing_case_t {
    const char* name;
    f32 intensity;
    f32 spacing;   // (1.3 - 0.6 x intensity) x 265
    u32 marks;     // of a 2000-unit chain: budget trunc(2000 / spacing) + 1 rounds of 2000 / budget
};
const spacing_case_t spacing_cases[] = {
    {"full_intensity", 1.0f, 185.5f, 10},   // 10 needed, 11 rounds reach 1818: 0 .. 9 x 185.5
    {"no_intensity", 0.0f, 344.5f, 5},      // 5 needed, 6 rounds reach 1667: 0 .. 4 x 344.5
};
class mission_trail_blood_t : public mission_trail_test_t, public testing::WithParamInterface<spacing_case_t> {};

// A bleeding anchor at the origin, a bend at x = 1200 and the end at x = 2000, all on z = 0.
// Each blood mark lies within 50 units along and 150 across of its place on the chain.
TEST_P(mission_trail_blood_t, blood_marks_are_spaced_by_intensity)
{
    const spacing_case_t& c = GetParam();
    mission_trail_t trail;
    ASSERT_TRUE(load(&trail, "a { bond = \"-\" position = (0, 0, 0) species = \"deer\" blood = true "
                             "blood_intensity = " + std::to_string(c.intensity) + " }\n"
                             "b { bond = \"a\" position = (1200, 0, 0) }\n"
                             "c { bond = \"b\" position = (2000, 0, 0) }\n"));
    ASSERT_GE(trail.blood_trail, 0);
    test_rings_t rings{{64, 1}, {64, 4}};
    EXPECT_EQ(trail.walk(trail.blood_trail, true, rings.rings.data(), 2), c.marks);
    EXPECT_TRUE(rings.marks(1).empty());   // counter steps of 1 to 3 never cross a step of 4 from 0
    std::vector<vec3> marks = rings.marks(0);
    ASSERT_EQ(marks.size(), c.marks);
    std::sort(marks.begin(), marks.end(), [](const vec3& a, const vec3& b) { return a.x < b.x; });
    for (u32 k = 0; k < marks.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(marks[k].x, static_cast<f32>(k) * c.spacing, 50.01f);
        EXPECT_LE(std::abs(marks[k].z), 150.01f);
        EXPECT_EQ(marks[k].y, 0.0f);
    }
}
INSTANTIATE_TEST_SUITE_P(cases, mission_trail_blood_t, testing::ValuesIn(spacing_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Spoor of 2 m (100 units) on a 1000-unit chain needs 10 marks; with 8 slots a ring of step 1
// allows trunc(0.75 x 8) = 6 rounds, so the chain is spaced at 1000 / 6 and marked every round.
// A ring of one slot allows none: three anchors share no marks and nothing is divided by zero.
TEST_F(mission_trail_test_t, a_short_budget_spreads_the_marks_or_lays_none)
{
    mission_trail_t trail;
    ASSERT_TRUE(load(&trail, "a { bond = \"-\" position = (0, 0, 0) species = \"deer\" }\n"
                             "b { bond = \"a\" position = (1000, 0, 0) }\n"));
    test_rings_t short_rings{{8, 1}};
    EXPECT_EQ(trail.walk(trail.anchors[0].trail_type, false, short_rings.rings.data(), 1), 6u);
    const std::vector<vec3> marks = short_rings.marks(0);
    ASSERT_EQ(marks.size(), 6u);
    for (u32 k = 0; k < 6; ++k) EXPECT_NEAR(marks[k].x, static_cast<f32>(k) * 1000.0f / 6.0f, 0.01f) << k;

    mission_trail_t three;
    ASSERT_TRUE(load(&three, "a { bond = \"-\" species = \"deer\" }\nb { bond = \"-\" species = \"deer\" }\n"
                             "c { bond = \"-\" species = \"deer\" }\n"));
    test_rings_t tiny{{1, 1}};
    EXPECT_EQ(three.walk(three.anchors[0].trail_type, false, tiny.rings.data(), 1), 0u);
    test_rings_t unusable{{64, 0}};   // a step limit of 0 takes no mark
    EXPECT_EQ(three.walk(three.anchors[0].trail_type, false, unusable.rings.data(), 1), 0u);
}

// ---- Step 14 of the level load ------------------------------------------------------------------

// A running world whose map script places an impact-bits server that knows the spoor and only
// the no-gore blood; the level has no ground, so every walked mark reports that it cannot be
// placed.
class level_trails_load_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        write_file("/scripts/helpers/game_support.esc", "entity \"logic.level_ctrl\" { name \"level_ctrl\" }\n");
        write_file("/defs/game.def", std::string("map_areas { scene { name = \"Scene\" path = \"/maps/scene\" "
                                                 "interactive = false weather_off = true } }\n") +
                                         species_defs);
        write_file("/defs/bits_server.def",
                   "nogore_blood_trail { type = \"blood\" limits = \"64\" pattern = \"1\" size = 2.0 }\n"
                   "deer_spoor { type = \"trail\" limits = \"64\" pattern = \"1\" size = 2.5 }\n");
        write_file("/maps/scene/world.esc", "entity \"psm.bits\" { name \"bits\" }\n");
        boot();
        run_frames(2);
        host_messages_reset();
    }

    // A mission in the scene whose trails section the case fills.
    void start(const mission_writer_t& mission)
    {
        write_file("/missions/t.def", mission.text());
        exec("start /missions/t.def");
        run_frames(1);
    }
};

TEST_F(level_trails_load_t, the_load_reports_an_anchor_of_an_unknown_species)
{
    mission_writer_t m;
    m.section("general").set_text("area", "scene");
    m.section("trails").object("a").set_text("bond", "-").set_text("species", "unicorn");
    m.section("trails").object("b").set_text("bond", "a");
    start(m);
    EXPECT_EQ(log_count(msg_error, "level_ctrl: invalid species type (unicorn) for trail (a)"), 1);
    EXPECT_EQ(log_count(msg_error, "level_ctrl: no valid anchor trail nodes !"), 1);
    EXPECT_EQ(log_count(msg_error, "level_ctrl: cannot place spoor !"), 0);
}

// A bleeding deer trail of 400 units: 4 spoor marks (every 100 units) and 2 of blood (every
// 185.5), none of which finds ground. The blood trail follows g_gore: with gore on the server
// lacks "blood_trail" and the trail lays its spoor only.
TEST_F(level_trails_load_t, the_blood_follows_g_gore_and_every_walked_mark_looks_for_ground)
{
    mission_writer_t m;
    m.section("general").set_text("area", "scene");
    m.section("trails").object("a").set_text("bond", "-").set_text("species", "deer").set_bool("blood", true)
        .set_number("blood_intensity", 1.0).set_point("position", 0, 0, 0);
    m.section("trails").object("b").set_text("bond", "a").set_point("position", 400, 0, 0);
    struct case_t { const char* gore; int missing_blood; int unplaced; };
    for (const case_t& c : {case_t{"1", 1, 4}, case_t{"0", 0, 4 + 2}}) {
        SCOPED_TRACE(c.gore);
        exec(std::string("set g_gore ") + c.gore);
        host_messages_reset();
        start(m);
        EXPECT_EQ(log_count(msg_error, "level_ctrl: cannot get blood trail (blood_trail)"), c.missing_blood);
        EXPECT_EQ(log_count(msg_error, "level_ctrl: cannot place spoor !"), c.unplaced);
    }
}

}  // namespace
