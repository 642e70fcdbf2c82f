// A deer walking the demo valley the build ships (its data folder mounted at "/"): the valley's
// navigation is a grid of 80-unit cells, smaller than the 200 units within which the walls of a
// walking animal's cell steer it. The stag and doe of the valley's mission stand where it places
// them, each with the feeding ground its first feed command chose there behind it. Walking there
// by root motion for a minute, each turns and comes at least half way to its ground, rather than
// being led on, cell by cell, the way it faced.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/ai/simple/simple_world.h"

namespace {

class ai_simple_valley_walk_t : public game_client_test_t {
protected:
    void TearDown() override
    {
        deer.destroy(0);
        game_client_test_t::TearDown();
    }

    test_deer_t deer;
};

TEST_F(ai_simple_valley_walk_t, a_deer_facing_away_from_its_feeding_ground_walks_to_it)
{
    game_world_proc* w = enter_shipped_demo("map demo_hunt");
    ASSERT_NE(w, nullptr);
    ai_environment_t* env = ai_environment_of(w->bridge);
    ASSERT_NE(env, nullptr);
    ASSERT_NE(env->navigation, nullptr);
    ASSERT_FALSE(env->navigation->empty());
    res_lock_t game_def("/defs/game.def", 0xa00);
    const auto* pool = game_def.get<const def_pool_t>();
    ASSERT_NE(pool, nullptr);

    struct grazer_t {
        const char* name;
        const char* keys;   // the mission's record
        vec3 ground;        // where its first feed goal lies
    };
    const grazer_t grazers[] = {
        {"stag", "animal { species = \"deer\" type = \"buck\" position = (1900, 60, 1950) }",
         {1160, 0, 1080}},
        {"doe", "animal { species = \"deer\" type = \"doe\" position = (2000, 60, 1800) }",
         {1160, 0, 840}},
    };
    deer.proc = w;
    for (const grazer_t& g : grazers) {
        SCOPED_TRACE(g.name);
        def_pool_t instances;
        ASSERT_TRUE(instances.read_from(g.keys, static_cast<i32>(std::strlen(g.keys)), "instance"));
        const def_obj_t* record = instances.find("animal");
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(deer.init(0), 0);
        const std::string species = std::string("species.deer.") + record->get_dvalue("type", "");
        ASSERT_TRUE(deer.load_definition(0, record, pool->find(species.c_str()), pool));
        ASSERT_FALSE(deer.route.empty());
        const vec3 ground(g.ground.x, deer.position.y, g.ground.z);
        // A feeding goal: stand within 100 units of the point, which lies straight behind it.
        deer.heading = vec3(deer.position.x - ground.x, 0, deer.position.z - ground.z);
        deer.heading.normalize();
        deer.set_goal(ai_goal_point, ground, deer.heading, 100.0f, 0.0f, 100.0f, false);
        deer.root_motion = vec3(0, 0, -1);   // a walk of 60 units a second
        deer.ai_simple_t::start();
        const auto off = [&]() {
            return std::sqrt((g.ground.x - deer.position.x) * (g.ground.x - deer.position.x) +
                             (g.ground.z - deer.position.z) * (g.ground.z - deer.position.z));
        };
        const f32 start = off();
        f32 farthest = start, nearest = start;
        i32 frames = 0;
        for (; frames < 3600 && deer.status != ai_move_arrived; ++frames) {
            if (frames % 4 == 0) deer.move_step();
            deer.handler();
            farthest = std::max(farthest, off());
            nearest = std::min(nearest, off());
        }
        std::printf("%s: %.0f units from its feeding ground, %.0f at the most, %.0f at the least, %s after %.1f s\n",
                    g.name, start, farthest, nearest, deer.status == ai_move_arrived ? "there" : "not there",
                    static_cast<f32>(frames) / 60.0f);
        EXPECT_LT(farthest, start + 1000.0f) << "its turns take it a few hundred units on at most";
        EXPECT_LT(nearest, start * 0.5f) << "it walks to its ground";
        EXPECT_EQ(deer.state & ai_simple_out, 0);
        deer.destroy(0);
    }
}

}  // namespace
