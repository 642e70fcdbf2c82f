// Hunts played from start to score on the data the build ships, by the testkit's hunt driver
// through the host's input alone, once with the rifle the mission hands the hunter and once with
// the bow dragged onto its weapons screen: from the main menu to the demo mission "Stag and
// doe", up to the stag, the weapon raised and its sights taken, the crosshair on a vital part
// of the stag, the shot (the bow's draw and release); then the chain the game reports, step by
// step: the hit through the part aimed at and the kill named by its zone, the stag's trophy
// record, the blood marks, the carcass offered and bagged with "item_activate", the trophy in
// the profile and its points; Escape, the HUD's menu and its "exit hunt", the score window with
// the final score it shows; after the quit, the profile's shot and trophy counts. Each hunt is
// played a second time from the script the driver wrote, as the program plays an exec file,
// and gives the same messages.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/hunt_driver.h"
#include "testkit/testkit.h"

namespace {

// A home folder of its own below the temporary folder, empty, for one run.
std::string fresh_home(const char* name)
{
    const std::string home = std::filesystem::temp_directory_path().string() + "/" + name + "-" + std::to_string(getpid());
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    std::filesystem::create_directories(home);
    setenv("XDG_DOCUMENTS_DIR", home.c_str(), 1);
    return home;
}

// The messages that name the home folder differ between two runs, and so do the numbers of the
// game worlds, which count on over the starts in one process; the rest must not.
std::vector<std::string> without_home(const std::vector<std::string>& log, const std::string& home)
{
    std::vector<std::string> out;
    for (std::string line : log) {
        if (line.find(home) != std::string::npos) continue;
        const size_t world = line.find("game world ");
        if (world != std::string::npos) {
            const size_t digits = world + 11;
            size_t end = digits;
            while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
            line.replace(digits, end - digits, "N");
        }
        out.push_back(line);
    }
    return out;
}

constexpr i32 hit_none = 15;        // the level's hit code of a shot that struck nothing
constexpr i32 result_hit = 1;       // the level's result of an animal the hunter hit
constexpr i32 result_bagged = 4;    // and of one he bagged

// A vital hit part a player aims at, its index among the hit parts and the kill zone a kill
// through it is named by, as the shipped localisation words it.
struct vital_zone_t {
    const char* part;
    i32 index;
    const char* zone;
};
const vital_zone_t vital_zones[] = {
    {"c_brain", 13, "Head"}, {"c_head", 10, "Head"}, {"c_spine", 12, "Spine"},
    {"c_heart", 11, "Heart"}, {"c_lungs", 3, "Lungs"},
};

// A weapon the stag is hunted with and what its shot must show.
struct weapon_case_t {
    const char* name;
    hunt_weapon_t with;
    i32 kind;           // the weapon kind in the hunter's hands at the shot
    f32 near, far;      // the trophy record's shot distance lies between, world units
    const char* aim;    // the vital part the player aims at: the rifle's brain, the bow's lungs
};

const weapon_case_t weapon_cases[] = {
    {"rifle", hunt_weapon_t::rifle, 1, 100.0f, 1600.0f, "c_brain"},
    {"bow", hunt_weapon_t::bow, 2, 50.0f, 900.0f, "c_lungs"},
};

class hunt_play_t : public testing::TestWithParam<weapon_case_t> {};

TEST_P(hunt_play_t, the_demo_mission_is_hunted_from_the_menu_to_the_score_and_again_alike)
{
    const weapon_case_t& c = GetParam();
    const std::string home = fresh_home((std::string("tarnwold-hunt-") + c.name).c_str());
    hunt_driver_t driver;
    hunt_report_t r;
    ASSERT_TRUE(driver.play_demo_stag(&r, false, hunt_until_t::score, c.with)) << driver.failure;

    // The shot, from the weapon taken, at the vital part the player aims at with it: one shot
    // counted, a hit on the stag through that part.
    EXPECT_EQ(r.weapon_kind, c.kind);
    EXPECT_EQ(r.aimed_part, c.aim);
    const vital_zone_t* vital = nullptr;
    for (const vital_zone_t& v : vital_zones)
        if (r.aimed_part == v.part) vital = &v;
    ASSERT_NE(vital, nullptr) << "aimed at \"" << r.aimed_part << "\"";
    EXPECT_EQ(r.shots, 1);
    EXPECT_NE(r.hit_code, hit_none);
    EXPECT_NE(r.zones & (1u << vital->index), 0u) << std::hex << r.zones;
    // The kill by the hit and the stag's trophy record, whose kill zone is the vital zone aimed at.
    EXPECT_TRUE(r.killed_by_hit);
    EXPECT_EQ(r.result_after_shot, result_hit);
    EXPECT_EQ(r.kill_zone, vital->zone);
    EXPECT_EQ(r.shoot_by, "Unnamed hunter");   // the new hunter the driver plays, unnamed
    EXPECT_GT(r.shoot_distance, c.near);
    EXPECT_LT(r.shoot_distance, c.far);
    // The hit and the kill left blood.
    EXPECT_GT(r.blood_after, r.blood_before);
    // The carcass, offered beside it and bagged with "item_activate": the level's result, its
    // bag, the trophy in the profile and its points.
    EXPECT_TRUE(r.offered);
    EXPECT_EQ(r.result_after_bag, result_bagged);
    EXPECT_EQ(r.bag_count, 1);
    EXPECT_EQ(r.temp_trophies, 1);
    EXPECT_GT(r.trophy_points, 0.0f);
    // Escape opens the HUD's menu over the sights' overlay; its "exit hunt" the score window,
    // which counts the one shot and the kill's points.
    EXPECT_TRUE(r.score_shown);
    EXPECT_EQ(r.score_shots, "1");
    // The final score as the window shows it, the level's, at least the kill's points.
    EXPECT_EQ(r.score_final, "Final score: " + std::to_string(r.level_final_score));
    EXPECT_EQ(r.final_score, r.level_final_score);
    EXPECT_GE(r.final_score, static_cast<i32>(r.trophy_points));
    EXPECT_GT(r.final_score, 0);
    // After the quit a new start reads the profile: the shot and the trophy were kept.
    EXPECT_EQ(r.profile_shots, 1);
    EXPECT_EQ(r.profile_trophies, 1);

    // The same hunt from its script, as the program plays it with --exec-file.
    const std::string again = fresh_home((std::string("tarnwold-hunt-") + c.name + "-again").c_str());
    std::vector<std::string> log;
    ASSERT_TRUE(driver.replay(driver.frame(), &log)) << driver.failure;
    EXPECT_EQ(without_home(log, again), without_home(r.log, home));
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    std::filesystem::remove_all(again, ec);
}

INSTANTIATE_TEST_SUITE_P(weapons, hunt_play_t, testing::ValuesIn(weapon_cases),
                         [](const testing::TestParamInfo<weapon_case_t>& info) { return std::string(info.param.name); });

}  // namespace
