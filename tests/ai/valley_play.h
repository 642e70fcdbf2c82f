// The game a suite of play tests shares in the demo valley of the data the build ships: booted
// once for the suite with the valley started for its ground, each test's mission written into the
// player's home folder (the "/" the game writes to) and started with the console's "start".
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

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

    inline static std::string* home = nullptr;       // the player's home folder; owned
    inline static hunt_driver_t* driver = nullptr;   // owned
    inline static move_driver_t* mover = nullptr;    // owned; plays through driver
    inline static bool started = false;              // the valley started
};
