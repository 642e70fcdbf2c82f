// The actor and placed-entity bases: placing on the ground (flat builder ground at y 0 in a
// running world), and what destroy releases in which stage.
#include "actors/hunter/actor.h"
#include "module/module.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/module_host.h"
#include "tools/map_writer.h"

namespace {

class actor_ground_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        map_source_t s;
        s.width = 5;
        s.depth = 5;
        s.spacing = 100.0f;
        s.heights.assign(25, 0.0f);
        std::vector<map_file_t> files;
        std::string why;
        ASSERT_TRUE(map_build(s, &files, &why)) << why;
        for (const map_file_t& f : files) write_file("/maps/ground/" + f.name, f.bytes);
        write_file("/scripts/ground.esc", "entity \"world.map\" { evalues { \"path\" : \"/maps/ground\" } }\n");
        boot();
        run_frames(2);
        ASSERT_NE(spawn_initialised("/scripts/ground.esc"), nullptr);
    }
};

// A 20-unit box: its centre comes to rest 10 above the ground when there is ground within
// 1000 units below the point; otherwise it keeps the point. Without a geom the position is
// the point.
TEST_F(actor_ground_t, place_on_ground_stands_the_geom_on_what_lies_below)
{
    struct row_t { const char* name; vec3 point; f32 y; };
    const row_t rows[] = {
        {"ground_below", vec3(200, 300, 200), 10.0f},
        {"ground_far_below", vec3(200, 1200, 200), 1200.0f},
        {"nothing_below", vec3(5000, 300, 5000), 300.0f},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        actor_t a;
        a.proc = world();
        const vec3 size(20, 20, 20);
        a.geom = cd_geo_box_t::build(&size, nullptr, -1, -1);
        ASSERT_NE(a.geom, nullptr);
        a.place_on_ground(r.point);
        EXPECT_NEAR(a.position.y, r.y, 0.6f);
        EXPECT_EQ(a.position.x, r.point.x);
        EXPECT_EQ(a.geom->xf.position.y, a.position.y);
        a.destroy(0);
        a.proc = nullptr;
    }
    actor_t bare;
    bare.proc = world();
    bare.place_on_ground(vec3(1, 2, 3));
    EXPECT_EQ(bare.position.y, 2.0f);
    bare.proc = nullptr;
}

class actor_destroy_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
};

// Stage 0 frees the body and drops the geom; other stages release nothing. A geom another
// owner still counts survives.
TEST_F(actor_destroy_t, stage_0_releases_body_then_geom_and_a_shared_geom_survives)
{
    actor_t a;
    const vec3 size(10, 10, 10);
    a.geom = cd_geo_box_t::build(&size, nullptr, -1, -1);
    ASSERT_NE(a.geom, nullptr);
    a.body = host_new<phys_body_t>();
    ASSERT_NE(a.body, nullptr);
    a.attach_body();
    EXPECT_EQ(a.body->geom, a.geom);
    EXPECT_EQ(a.body->slope_limit, 0.7f);
    EXPECT_EQ(a.geom->owner_entity, &a);
    EXPECT_EQ(placed_entity_owner_of(&a), static_cast<geom_owner_t*>(&a));
    EXPECT_EQ(placed_entity_owner_of(nullptr), nullptr);
    cd_geo_t* shared = a.geom;
    shared->refs += 1;   // a second owner
    a.destroy(1);
    EXPECT_NE(a.body, nullptr);
    EXPECT_EQ(a.geom, shared);
    a.destroy(0);
    EXPECT_EQ(a.body, nullptr);
    EXPECT_EQ(a.geom, nullptr);
    EXPECT_EQ(shared->refs, 1u);
    EXPECT_EQ(shared->body, nullptr);
    (void)shared->release(1);
}

}  // namespace
