// The worlds of the simple animal's tests, each with a deer whose root motion and brain inputs
// the test sets and reads: the front-end world with the testdeer's files, an impact bits server,
// the level's projectile targets and an AI environment (without the deer in its list), where
// the deer is drawn from a camera in front of it; and a hunt on the strip map of animal_ground.h
// with the AI environment and two navigation grids. The deer runs in the world without being
// inserted into it.
#pragma once

#include <string>
#include <vector>

#include "actors/actors.h"
#include "ai/ai.h"
#include "ai/environment/ai_environment.h"
#include "ai/simple/ai_simple.h"
#include "module/module.h"
#include "module/render_queues.h"
#include "testkit/sector_ai.h"
#include "testkit/testdeer.h"
#include "tests/actors/hunter/hunter_data.h"
#include "tests/ai/body/animal_ground.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"

// A deer that moves by the root motion the test gives it and keeps what its brain would hear.
class test_deer_t : public ai_deer_t {
public:
    vec3 root_motion{0.0f, 0.0f, 0.0f};   // model frame, each frame
    f32 noise = -1.0f;                    // the last on_noise value, -1 none
    f32 near_first = -1.0f;               // the last on_near_noise amounts, -1 none
    i32 dispatches = 0;                   // dispatch_command calls
    f32 call = -1.0f;                     // the last on_call value, -1 none
    const stimulus_source_t* attractor = nullptr;   // the source every attractor item carries

    // What the hits asked of the brain.
    std::vector<f32> severities;          // on_hit
    std::vector<std::vector<i32>> manners;   // play_manner: manner, channel, flag
    std::vector<i32> deaths;              // play_death parts
    i32 processor = -1;                   // what current_processor answers
    i32 script_hits = 0;
    i32 script_stops = 0;
    i32 brain_mates_forgotten = 0;

    void on_hit(f32 severity) override { severities.push_back(severity); }
    i32 play_manner(i32 manner, i32 channel, i32 flag) override
    {
        manners.push_back({manner, channel, flag});
        return 0;
    }
    void play_death(i32 part) override { deaths.push_back(part); }
    i32 current_processor() const override { return processor; }
    void mark_script_hit() override { ++script_hits; }
    void stop_script() override { ++script_stops; }
    void forget_brain_mate() override { ++brain_mates_forgotten; }
    void on_noise(f32 value, const vec3&) override { noise = value; }
    void on_near_noise(f32 first, f32, const vec3&) override { near_first = first; }
    void dispatch_command() override { ++dispatches; }
    void on_call(f32 value) override { call = value; }
    // The brain's first choice at start is rest, which would keep the deer at its spot: the goal
    // stays the test's.
    i32 cmd_rest(ai_command_t*) override { return 0; }

protected:
    vec3 take_root_motion() override { return root_motion; }
    const stimulus_source_t* attractor_source(const ai_attractor_event_t&) const override { return attractor; }
};

// The test deer with the pools its loads read: the "game.def" pool the fixture fills and the
// instance pool of the last load.
class test_deer_loader_t {
protected:
    // Loads the deer from an instance of the given keys (a buck of the testdeer).
    bool load(const std::string& keys)
    {
        const std::string text = "animal { species = \"testdeer\" type = \"male\" " + keys + " }\n";
        instances.clear();
        if (!instances.read_from(text.c_str(), static_cast<i32>(text.size()), "instance")) return false;
        return deer.load_definition(0, instances.find("animal"), game_pool.find("species.testdeer.male"), &game_pool);
    }
    // Gives the deer back what a load took and loads it afresh.
    bool reload(const std::string& keys)
    {
        deer.destroy(1);
        deer.state = 0;
        if (deer.init(0) != 0) return false;
        return load(keys);
    }

    test_deer_t deer;
    def_pool_t game_pool;
    def_pool_t instances;
};

class simple_world_t : public game_client_test_t, protected test_deer_loader_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        for (const testkit_file_t& f : testdeer_files(game_def())) write_file(f.path, f.bytes);
        write_file("/scripts/level_bits.esc", "entity \"psm.bits\" { name \"bits\" }\n"
                                              "entity \"helpers.shootables_manager\" { name \"shootables\" }\n"
                                              "entity \"ai.environment\" { name \"ai\" }\n");
        boot();
        run_frames(2);
        ASSERT_NE(world(), nullptr);
        ASSERT_NE(spawn_initialised("/scripts/level_bits.esc"), nullptr);
        const std::string text = read_file("/defs/game.def");
        ASSERT_TRUE(game_pool.read_from(text.c_str(), static_cast<i32>(text.size()), "game"));
        deer.proc = world();
        ASSERT_EQ(deer.init(0), 0);
    }
    void TearDown() override
    {
        deer.destroy(0);
        game_client_test_t::TearDown();
    }
    virtual std::string game_def() const { return testdeer_game_def(); }

    game_bridge_t* bridge() const { return world()->bridge; }
    // Draws the entity once from a camera 800 units in front of at along +z, looking at it.
    static void draw_from(entity_base_t* entity, const vec3& at)
    {
        gfx_camera_reset();
        const gfx_view_t view{1.0f, 30000.0f, 90.0f, 0, 0, 800, 600};
        ASSERT_TRUE(gfx_view_push(&view));
        const f32 camera[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, at.x, at.y, at.z + 800.0f, 1};
        gfx_camera_load(camera);
        entity->draw();
        (void)gfx_view_pop();
    }
    // The prototypes waiting in one of the world's queues.
    static i32 queued(const char* name)
    {
        const r_queue_t* q = gfx_queue_find(render_queue_table(), name);
        return q ? q->count : 0;
    }
    // Lets go of what the draws queued, as the world's queue pass does once it has drawn.
    void flush_queues()
    {
        for (const char* name : render_queue_names) gfx_queue_flush(gfx_queue_find(render_queue_table(), name));
        world()->frame_data.free_all();
    }
};

// The files of a hunt on the strip map: the area "hunt" added to a game.def text of the
// testdeer, the testdeer's files, the level's support script (AI environment, bits, level
// controller), the map, the in-game windows and the hunter's data.
class strip_hunt_files_t : public game_client_test_t {
protected:
    void write_strip_hunt(std::string game_def)
    {
        const std::string empty_areas = "map_areas {\n}\n";
        game_def.replace(game_def.find(empty_areas), empty_areas.size(),
                         "map_areas { hunt { name = \"Hunt\" path = \"/maps/strips\" interactive = true\n"
                         "  avatar = \"/scripts/profiles/player.esc\" weather_off = true } }\n");
        for (const testkit_file_t& f : testdeer_files(game_def)) write_file(f.path, f.bytes);
        write_file("/scripts/helpers/game_support.esc", "entity \"ai.environment\" { name \"ai\" }\n"
                                                        "entity \"psm.bits\" { name \"bits\" }\n"
                                                        "entity \"logic.level_ctrl\" { name \"level_ctrl\" }\n");
        write_file("/maps/strips/world.esc", "entity \"world.map\" { evalues { \"path\" : \"/maps/strips\" } }\n"
                                             "entity \"player_start\" { evalues { \"position\" : \"2600 50 700\" } }\n");
        for (const map_file_t& f : ground_strip_map()) write_file("/maps/strips/" + f.name, f.bytes);
        write_file("/ui/ghud.esc", "entity \"ui.handler.ingame.hud\" { }\n");
        write_file("/ui/gflash.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        write_file("/ui/sload.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        write_hunter_data([this](const std::string& p, const std::string& b) { write_file(p, b); });
    }
};

// A hunt on the strip map with the AI environment, the testdeer and two navigation grids of two
// rows of three cells of 400 units from the origin: "/maps/walk" all open, "/maps/wall" with the
// middle cell of the first row one only "anywhere" crosses.
class simple_hunt_t : public strip_hunt_files_t, protected test_deer_loader_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        write_strip_hunt(testdeer_game_def());
        write_file("/maps/walk/sector.ai",
                   testkit_sector_ai("/maps/walk/sector.ai", testkit_sector_grid(3, 2, 400.0f)).bytes);
        write_file("/maps/wall/sector.ai",
                   testkit_sector_ai("/maps/wall/sector.ai", testkit_sector_grid(3, 2, 400.0f, {0, 3, 0})).bytes);
        write_file("/missions/h.def", "general { area = \"hunt\" }\n");
        boot();
        run_frames(2);
        ASSERT_NE(enter_level("start /missions/h.def"), nullptr);
        env = ai_environment_of(world()->bridge);
        ASSERT_NE(env, nullptr);
        const std::string text = read_file("/defs/game.def");
        ASSERT_TRUE(game_pool.read_from(text.c_str(), static_cast<i32>(text.size()), "game"));
        deer.proc = world();
        ASSERT_EQ(deer.init(0), 0);
    }
    void TearDown() override
    {
        deer.destroy(0);
        game_client_test_t::TearDown();
    }

    game_bridge_t* bridge() const { return world()->bridge; }
    // The level's hunter, in the avatar slot.
    hunter_t* level_hunter() const { return dynamic_cast<hunter_t*>(entity_of(bridge()->get(slot_avatar))); }

    ai_environment_t* env = nullptr;
};
