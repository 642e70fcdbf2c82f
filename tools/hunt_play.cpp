// hunt_play: plays the demo mission's hunt with the testkit's hunt driver (platform/testkit/
// hunt_driver.h) in-process on the recording device, as scripts/hunt.sh asks it: from the main
// menu to the stag, the shot of the rifle or the bow, the carcass, the score window and the quit,
// with "screenshot" given at the aim, just after the shot, beside the carcass and on the score
// window.
// Every console text it gave goes to the exec file named on its command line (FRAME:TEXT lines,
// docs/formats/exec_file.md, ending with a "quit"), which the program plays again with
// --exec-file; the lines of the game's messages that mark the steps it saw go beside it, to
// "<exec file>.steps", as the program echoes them. It prints what the game reported at each step
// and exits with 0 when every step came about, 1 when one did not (named on the error output), 2 on a bad command line.
//
//   hunt_play <exec file to write> [rifle|bow]     (the rifle when not named)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/host.h"
#include "platform/testkit/hunt_driver.h"

// The lines of the driver's run that mark its steps: the worlds' starts and ends, the animals
// created and the hit with each part the shot crossed. (The pictures are numbered after those
// the home folder holds already; scripts/hunt.sh counts them.)
const char* const step_markers[] = {"game world ", "animals created", "parts hit", "ray coll:"};

int main(int argc, char** argv)
{
    const bool bow = argc == 3 && std::strcmp(argv[2], "bow") == 0;
    if (argc < 2 || argc > 3 || (argc == 3 && !bow && std::strcmp(argv[2], "rifle") != 0)) {
        std::fprintf(stderr, "usage: hunt_play <exec file to write> [rifle|bow]\n");
        return 2;
    }
    host_messages_echo(false);
    hunt_driver_t driver;
    hunt_report_t r;
    const bool played = driver.play_demo_stag(&r, true, hunt_until_t::score, bow ? hunt_weapon_t::bow : hunt_weapon_t::rifle);
    std::string script = driver.script();
    if (script.find(":quit\n") == std::string::npos) script += std::to_string(driver.frame() + 1) + ":quit\n";
    FILE* out = std::fopen(argv[1], "w");
    if (!out || std::fputs(script.c_str(), out) < 0 || std::fclose(out) != 0) {
        std::fprintf(stderr, "hunt_play: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("shot in frame %ld with weapon kind %d at \"%s\": %d shot(s), hit code %d, hit parts 0x%x, level result %d\n",
                r.shot_frame, r.weapon_kind, r.aimed_part.c_str(), r.shots, r.hit_code, r.zones, r.result_after_shot);
    std::printf("kill: by the hit %s, zone \"%s\", shot by \"%s\" from %.0f units; blood marks %u before, %u after\n",
                r.killed_by_hit ? "yes" : "no", r.kill_zone.c_str(), r.shoot_by.c_str(), static_cast<double>(r.shoot_distance),
                r.blood_before, r.blood_after);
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
    std::printf("exec file: %s (%ld frames), its steps in %s\n", argv[1], driver.frame(), steps_path.c_str());
    if (!played) {
        std::fprintf(stderr, "hunt_play: the step \"%s\" did not come about\n", driver.failure.c_str());
        return 1;
    }
    return 0;
}
