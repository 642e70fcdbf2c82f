// hunt_play: plays with the testkit's drivers in-process on the recording device, as
// scripts/hunt.sh asks it, through the host's input alone.
//   rifle, bow: the demo mission's hunt with the hunt driver (testkit/hunt_driver.h): from
//     the main menu to the stag, the shot of the rifle or the bow, the carcass, the score window
//     and the quit, with "screenshot" given at the aim, just after the shot, beside the carcass
//     and on the score window.
//   quad, horse: a ride with the move driver (testkit/move_driver.h) in a hunt area
//     ("demo_hunt" unless named): the walk to the vehicle, Enter, 5 s forward (the horse
//     galloping; headed for the area's middle), a turn left and one right, the brake, and Enter once it stands; "screenshot"
//     is given on the vehicle and after the ride.
// Every console text it gave goes to the exec file named on its command line (FRAME:TEXT lines,
// docs/formats/exec_file.md, ending with a "quit"), which the program plays again with
// --exec-file; the lines of the game's messages that mark the steps it saw go beside it, to
// "<exec file>.steps", as the program echoes them. It prints what the game reported at each step,
// its texts as a player reads them (localised, without mark-up), and exits with 0 when every
// step came about, 1 when one did not (named on the error output), 2 on a bad command line.
//
//   hunt_play <exec file to write> [rifle|bow]     (the rifle when not named)
//   hunt_play <exec file to write> quad|horse [AREA [SECONDS]]   (the forward ride, 5 s unless named)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/host.h"
#include "testkit/hunt_driver.h"
#include "testkit/move_driver.h"

namespace {

bool write_script(const hunt_driver_t& driver, const char* path)
{
    std::string script = driver.script();
    if (script.find(":quit\n") == std::string::npos) script += std::to_string(driver.frame() + 1) + ":quit\n";
    FILE* out = std::fopen(path, "w");
    if (!out || std::fputs(script.c_str(), out) < 0 || std::fclose(out) != 0) {
        std::fprintf(stderr, "hunt_play: cannot write %s\n", path);
        return false;
    }
    std::printf("exec file: %s (%ld frames)\n", path, driver.frame());
    return true;
}

int play_ride(const char* path, const char* class_name, const char* area, f32 seconds)
{
    hunt_driver_t driver;
    move_driver_t mover(&driver);
    ride_report_t r;
    bool played = mover.start_area(area);
    if (played) {
        driver.run(30);
        played = mover.ride(class_name, &r, seconds);
        driver.give("screenshot");
        driver.run(2);
    }
    std::printf("%s in %s: ridden %.0f units ahead in %.0f s (the camera %.0f), the camera %.0f degrees off the way; "
                "turned %.1f degrees left and %.1f right; %.0f units/s before the brake, %.0f after; %s\n",
                class_name, area, static_cast<double>(r.ridden), static_cast<double>(seconds), static_cast<double>(r.camera_moved),
                static_cast<double>(r.ahead_error), static_cast<double>(r.left_turn), static_cast<double>(r.right_turn),
                static_cast<double>(r.speed_before_brake), static_cast<double>(r.speed_after_brake),
                r.off ? "got off" : "still on");
    const bool written = write_script(driver, path);
    if (!played) std::fprintf(stderr, "hunt_play: the step \"%s\" did not come about\n", mover.failure.c_str());
    return played && written ? 0 : 1;
}

}  // namespace

// The lines of the driver's run that mark its steps: the worlds' starts and ends, the animals
// created and the hit with each part the shot crossed. (The pictures are numbered after those
// the home folder holds already; scripts/hunt.sh counts them.)
const char* const step_markers[] = {"game world ", "animals created", "parts hit", "ray coll:"};

int main(int argc, char** argv)
{
    const char* mode = argc >= 3 ? argv[2] : "rifle";
    const bool ride = std::strcmp(mode, "quad") == 0 || std::strcmp(mode, "horse") == 0;
    const bool bow = std::strcmp(mode, "bow") == 0;
    if (argc < 2 || argc > (ride ? 5 : 3) || (!ride && !bow && std::strcmp(mode, "rifle") != 0)) {
        std::fprintf(stderr, "usage: hunt_play <exec file to write> [rifle|bow] | hunt_play <exec file to write> quad|horse [AREA [SECONDS]]\n");
        return 2;
    }
    host_messages_echo(false);
    if (ride) {
        const f32 seconds = argc == 5 ? static_cast<f32>(std::atof(argv[4])) : 5.0f;
        if (!(seconds > 0.0f && seconds <= 600.0f)) {
            std::fprintf(stderr, "hunt_play: \"%s\" is no ride time (seconds, up to 600)\n", argv[4]);
            return 2;
        }
        return play_ride(argv[1], std::strcmp(mode, "quad") == 0 ? "actors.atv" : "actors.horse", argc >= 4 ? argv[3] : "demo_hunt",
                         seconds);
    }
    hunt_driver_t driver;
    hunt_report_t r;
    const bool played = driver.play_demo_stag(&r, true, hunt_until_t::score, bow ? hunt_weapon_t::bow : hunt_weapon_t::rifle);
    if (!write_script(driver, argv[1])) return 1;
    std::printf("shot in frame %ld with weapon kind %d at \"%s\": %d shot(s), hit code %d, hit parts 0x%x, level result %d\n",
                r.shot_frame, r.weapon_kind, r.aimed_part.c_str(), r.shots, r.hit_code, r.zones, r.result_after_shot);
    std::printf("kill: by the hit %s, zone \"%s\", shot by \"%s\" from %.0f units (%.1f yards); blood marks %u before, %u after\n",
                r.killed_by_hit ? "yes" : "no", r.kill_zone.c_str(), r.shoot_by.c_str(), static_cast<double>(r.shoot_distance),
                static_cast<double>(r.shoot_yards), r.blood_before, r.blood_after);
    std::printf("carcass: offered %s, level result %d, bags %d, trophies of the hunt %d\n", r.offered ? "yes" : "no",
                r.result_after_bag, r.bag_count, r.temp_trophies);
    std::printf("score window: %s, shots \"%s\", final score \"%s\" (the level's %d), trophy points %.1f\n",
                r.score_shown ? "shown" : "not shown", r.score_shots.c_str(), r.score_final.c_str(), r.level_final_score,
                static_cast<double>(r.trophy_points));
    std::printf("profile after the quit: total_shots %d, trophies %d\n", r.profile_shots, r.profile_trophies);
    // The steps the driver saw, as the program echoes their lines ("[level] text"): the replay
    // must show each of them.
    const std::string steps_path = std::string(argv[1]) + ".steps";
    FILE* steps = std::fopen(steps_path.c_str(), "w");
    static const char* const tags[] = {"verbose", "message", "warning", "error"};
    for (const std::string& line : r.log) {
        const size_t space = line.find(' ');
        const int level = std::atoi(line.c_str());
        const std::string text = space == std::string::npos ? "" : line.substr(space + 1);
        bool step = false;
        for (const char* marker : step_markers) step = step || text.find(marker) != std::string::npos;
        if (steps && step && level >= 0 && level < 4) std::fprintf(steps, "[%s] %s\n", tags[level], text.c_str());
    }
    if (!steps || std::fclose(steps) != 0) {
        std::fprintf(stderr, "hunt_play: cannot write %s\n", steps_path.c_str());
        return 1;
    }
    std::printf("its steps in %s\n", steps_path.c_str());
    if (!played) {
        std::fprintf(stderr, "hunt_play: the step \"%s\" did not come about\n", driver.failure.c_str());
        return 1;
    }
    return 0;
}
