// The game a suite of play tests shares in the demo valley of the data the build ships: booted
// once for the suite with the valley started for its ground, each test's mission written into the
// player's home folder (the "/" the game writes to) and started with the console's "start".
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "module/base/host_table.h"
#include "module/entry/game_client.h"
#include "module/entry/game_module.h"
#include "module/game_world_proc.h"
#include "platform/host/host.h"
#include "testkit/hunt_driver.h"
#include "testkit/mission_writer.h"
#include "testkit/move_driver.h"
#include "tolv/vmath.h"

class valley_play_t {
protected:
    // Boots the game in a home folder of its own and starts the demo valley; started says
    // whether the hunter took the input there (mover's failure says why not).
    static void start_suite(const char* home_name)
    {
        home = new std::string(play_home(home_name));
        driver = new hunt_driver_t;
        mover = new move_driver_t(driver);
        started = mover->start_area("demo_hunt");
    }
    // Quits the game and removes its home folder.
    static void end_suite()
    {
        (void)driver->quit();
        if (seeding_table) module_set_host(played_table);
        delete seeding_table;
        seeding_table = nullptr;
        delete mover;
        delete driver;
        std::error_code ec;
        std::filesystem::remove_all(*home, ec);
        delete home;
        mover = nullptr;
        driver = nullptr;
        home = nullptr;
    }

    // A mission of the demo valley at noon with a steady wind, one trophy slot for a deer and the
    // hunter's start facing the way given over the ground.
    static mission_writer_t valley_mission(const char* name, const vec3& hunter_at, const vec3& facing, const vec3& wind)
    {
        mission_writer_t m;
        m.section("general")
            .set_text("area", "demo_hunt")
            .set_text("name", name)
            .set_number("time", 12)
            .set_point("wind_dir", wind.x, wind.y, wind.z);
        m.section("goals").set_text("slot0", "deer");
        m.section("start_positions")
            .object("start")
            .set_point("position", hunter_at.x, hunter_at.y, hunter_at.z)
            .set_point("orientation", facing.x, 0.0, facing.z);
        return m;
    }
    // Writes the mission as "/missions/<file>.def" of the player's home folder; whether it was
    // written whole.
    static bool write_mission_file(const char* file, const mission_writer_t& m)
    {
        const std::filesystem::path folder = std::filesystem::path(*home) / "Tarnwold 3" / "missions";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::ofstream out(folder / (std::string(file) + ".def"));
        out << m.text();
        out.close();
        return static_cast<bool>(out);
    }

    // Gives "start /missions/<file>.def". The console executes it at the end of the next frame:
    // the level before runs that frame (drawing on the host's random numbers as that level goes),
    // ends, and the new one loads. At the new level's first draw the host's random stream is
    // seeded and the physics accumulator emptied, as at the game's boot, so that the new level
    // loads and plays on the same draws and steps whatever mission ran before it.
    static void start_mission(const char* file, u32 seed)
    {
        if (!seeding_table) {
            played_table = host;
            seeding_table = new host_api_t(*host);
            seeding_table->sys_rand = &seeded_rand;
            module_set_host(seeding_table);
        }
        ended_world = world_serial();
        start_seed = seed;
        seed_due = true;
        driver->give(std::string("start /missions/") + file + ".def");
        driver->run(1);
        // A level that draws nothing as it loads starts on the seed all the same.
        if (seed_due && world_serial() != ended_world) seed_level();
    }

    // The serial of the world the game runs, -1 for none.
    static i32 world_serial() { return game_client_ptr && game_client_ptr->world ? game_client_ptr->world->serial : -1; }
    static void seed_level()
    {
        host_time_seed(start_seed);
        world_physics_pending = 0.0;
        seed_due = false;
    }
    // The host's random numbers as the module draws them: the first draw of a world other than
    // the one a start ended seeds the stream first.
    static f32 seeded_rand()
    {
        if (seed_due && world_serial() != ended_world) seed_level();
        return played_table->sys_rand();
    }

    inline static std::string* home = nullptr;       // the player's home folder; owned
    inline static hunt_driver_t* driver = nullptr;   // owned
    inline static move_driver_t* mover = nullptr;    // owned; plays through driver
    inline static bool started = false;              // the valley started
    inline static const host_api_t* played_table = nullptr;   // the module's host table as bound
    inline static host_api_t* seeding_table = nullptr;        // its copy with seeded_rand; owned
    inline static i32 ended_world = -1;                       // the world a start ends
    inline static u32 start_seed = 1;                         // the seed of the level it starts
    inline static bool seed_due = false;                      // the level has not drawn yet
};
