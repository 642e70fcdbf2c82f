// The deer notice the hunter by each of their senses, played through the host's input alone on
// the data the build ships. Each row is a mission of the demo valley written into the player's
// home and started with the console's "start": one doe facing north, a steady wind, and the
// hunter's start where the row stands him. He stands through the loading spin and the seconds
// after it in which his keys do not move him yet (some 5.5 s in all); then he stands on, walks a
// tight circle on his spot (W held, the mouse turning him), runs one (Shift too), walks straight
// at her or walks across onto the spot of his row, his keys pressed once the spin is over and
// his row's time counted from the frame he sets off. She has noticed him when she takes flight:
// her command becomes "flee from hunter". A row that walks or runs checks how far he went from
// setting off to her flight (or to its end); a walk goes round the quad bike or the horse that
// the hunt sets down 5 m beside his start when it stands in his way. A row of her scent line
// checks that at her flight he stands on the line, as the HUD's wind arrow shows it, and out of
// her view.
//
// What each row expects, from the deer's data and the hunter's (sense = the strongest of sight,
// smell and hearing plus half the other two; her hunter level rises towards 0.7 x 1.2 x sense
// while she grazes, and she flees once it beats her feeding by 0.1, some 0.6, at the end of one
// of her manners, two to three seconds):
//   sight: full in front of her up to 90 m;
//   smell: full within 7.5 m in any wind, nothing beyond 12.6 m against it; down the wind along
//     the scent line (the wind turned by its spread, 15.4 degrees in the valley's 6 mph), a band
//     5 m either side of it, fading over 300 m along it;
//   hearing: his noise (0.3 standing, 0.5 walking, 0.9 running) fading over 250 m.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "ai/ai.h"
#include "environment/environment.h"
#include "module/module.h"
#include "platform/host/host.h"
#include "tests/ai/valley_play.h"

namespace {

constexpr f32 units_per_metre = 50.0f;
constexpr f32 degrees = 3.14159265f / 180.0f;
// Where the doe grazes, facing north (-z): the demo valley's west half, south of the feeding
// ground she makes for, with room for every row round her.
constexpr f32 doe_x = 1500.0f;
constexpr f32 doe_z = 2500.0f;
// The scent line's turn off the wind in the valley's 6 mph: 45 / (1 + 6 x 22.352 x 0.0144).
constexpr f32 scent_turn = 15.35f;
// Half the width of the band along the scent line that carries his scent: 15000 x 0.0166 units.
constexpr f32 scent_band = 249.0f;
// Degrees off the way she looks beyond which she does not see him.
constexpr f32 out_of_sight = 120.0f;
// The wind's heading first falls towards a mark up to 20 degrees lower at 2.5 degrees a second,
// then swings between marks up to 10 degrees either side of where it was set: set this far
// above the scent line, its first fall brings the line onto her as she takes her first stock
// (1.5 to 3.3 s in) when the mark lies lower than this, and its later swings when it does not.
constexpr f32 first_wander = 5.0f;
// A resting doe's tiredness: her rest (0.35, with the 0.1 a kept activity wins by) is what his
// level must beat, and resting she takes half of what she senses (0.6 x sense).
constexpr f32 resting_tiredness = 0.35f;
// A wary doe's stress (the deer's own is 0.05): it adds to the level her flight must beat her
// feeding (or her rest) with, so that a sense near the edge of its reach notices him however the
// wind's wander and her first steps fall, while his noise alone stays well short of a flight.
constexpr f32 wary_stress = 0.15f;

enum class motion_t {
    stand,
    circle_walk,   // a tight circle on his spot
    circle_run,
    walk_at_her,
    walk_across,   // from 12 m across the wind onto his spot, then standing there
};
enum class wind_t {
    across,     // across the line between them: no scent carried
    to_her,     // turned by the spread, it carries his scent straight to her
    from_her,   // the same wind reversed: it carries hers to him
};

struct notice_row_t {
    const char* name;
    f32 metres;        // how far from her his spot lies
    f32 bearing;       // degrees round from her facing to his spot (0 ahead, 180 behind)
    motion_t motion;
    wind_t wind;       // as it blows between her and his spot
    const char* sense; // the sense that notices him, "none" for none
    f32 seconds;       // she takes flight within this, or (for "none") stays this long; from the
                       //   start standing, from his setting off walking or running
    f32 nearest;       // walking at her: she takes flight before he is this near (metres)
    f32 walked;        // walking or running: metres he goes before she takes flight (or in all)
    bool resting = false;  // she rests at her spot rather than grazing
    f32 her_x = doe_x;     // where she stands: the common spot unless the row needs room elsewhere
    f32 her_z = doe_z;
    f32 within = 0.0f;     // walking at her: she takes flight only once he is this near (metres)
    f32 stress = -1.0f;    // her stress need (0..1) when set: a wary doe; else the deer's own
};

// The rows. She faces north as she enters the world and walks a few steps towards her feeding
// ground before she first takes stock, some 2.5 s in: standing, she sees him at 60 m and smells
// him on her scent line at once. By the time he can walk she has gone some 4 m on and turned,
// so the rows that walk start where she senses nothing of him. Walking at her he starts 100 m
// off in her view, beyond her sight (90 m): she sees him once he has come inside it (for the
// room she grazes in the valley's south-west, with him to the north-east of her). The other
// walks are watched with her resting at her spot (tiredness 0.35 her strongest need), so that
// she keeps her place and her facing: resting she takes 0.6 x sense and flees once that beats
// her rest by 0.1. On her scent line he starts 12 m across the wind from his spot behind her,
// out of her view and off the line (5 m either side of it), and walks onto it; with the wind
// reversed he walks a circle on his spot 13 m off, just beyond where her nose reaches him in any
// wind (it fades to nothing at 12.6 m; at 10 m, half of it with a walk's noise is her flight, and
// the circle's side nearest her decides), and a walk's noise alone is too little for a flight. The scent rows stand him behind
// her, out of her view, on her scent line (the wind turned 15.35 degrees off the line between
// them), then with the wind reversed; the run behind her is heard once it starts. The line is
// narrow and the wind's heading wanders up to 2.5 degrees a second in the valley's light wind,
// so at 40 m it holds her only for seconds; each row draws the same random numbers, and each
// answer holds whatever they are (tried on the first thirty seeds):
// - in the valley's noon light (0.53) his sight alone takes a grazing doe's level to 0.54, 0.01
//   short of her flight, so at 60 m (where his noise adds little) she is a wary one;
// - standing on her scent line he stands in a wind set ahead of it by the first fall of its
//   heading; a shallow first mark leaves the line short of her, and she smells him only when a
//   later swing brings it onto her as she takes stock (every 2 to 3 s), up to 11 s in: he is
//   watched 16 s. At 40 m a wary doe's flight (stress 0.15) needs the line within 3 degrees of
//   her, and on some draws no swing comes so near as she takes stock in that time: there she
//   is warier still (stress 0.2), which takes 3.5 degrees, while his noise alone stays at half
//   of her flight;
// - walking at her, she may walk towards him: her flight comes once he is within her sight;
// - walking onto her scent line, the line's wander may bring it onto him early: her flight comes
//   with him within its band, as the HUD's arrow shows it (at 40 m, a little wary: stress 0.1);
//   he is watched 16 s, for the walk round a quad bike or a horse in his way;
// - with the wind from her, standing he is watched 6 s: grazing she may walk off towards her
//   feeding ground and turn to see him from 7 s on;
// - she may hear the run in the frame it starts, before his first step shows.
const notice_row_t notice_rows[] = {
    {"standing_in_view_20m", 20.0f, 30.0f, motion_t::stand, wind_t::across, "sight", 6.0f, 0.0f, 0.0f},
    {"standing_out_of_view_20m", 20.0f, 180.0f, motion_t::stand, wind_t::across, "none", 8.0f, 0.0f, 0.0f},
    {"standing_in_view_60m", 60.0f, -50.0f, motion_t::stand, wind_t::across, "sight", 6.0f, 0.0f, 0.0f,
     false, doe_x, doe_z, 0.0f, wary_stress},
    {"walking_at_her_in_view_from_100m", 100.0f, -45.0f, motion_t::walk_at_her, wind_t::across, "sight", 12.0f, 80.0f, 2.0f,
     false, 700.0f, 4300.0f, 90.0f},
    {"standing_scent_to_her_10m", 10.0f, 180.0f, motion_t::stand, wind_t::to_her, "smell", 6.0f, 0.0f, 0.0f},
    {"standing_scent_to_her_20m", 20.0f, 180.0f, motion_t::stand, wind_t::to_her, "smell", 16.0f, 0.0f, 0.0f},
    {"standing_scent_to_her_40m", 40.0f, 180.0f, motion_t::stand, wind_t::to_her, "smell", 16.0f, 0.0f, 0.0f,
     false, doe_x, doe_z, 0.0f, 0.2f},
    {"walking_scent_to_her_10m", 10.0f, 180.0f, motion_t::walk_across, wind_t::to_her, "smell", 16.0f, 0.0f, 2.0f, true},
    {"walking_scent_to_her_20m", 20.0f, 180.0f, motion_t::walk_across, wind_t::to_her, "smell", 16.0f, 0.0f, 2.0f, true},
    {"walking_scent_to_her_40m", 40.0f, 180.0f, motion_t::walk_across, wind_t::to_her, "smell", 16.0f, 0.0f, 2.0f, true,
     doe_x, doe_z, 0.0f, 0.1f},
    {"standing_scent_from_her_10m", 10.0f, 180.0f, motion_t::stand, wind_t::from_her, "none", 6.0f, 0.0f, 0.0f},
    {"standing_scent_from_her_20m", 20.0f, 180.0f, motion_t::stand, wind_t::from_her, "none", 6.0f, 0.0f, 0.0f},
    {"standing_scent_from_her_40m", 40.0f, 180.0f, motion_t::stand, wind_t::from_her, "none", 6.0f, 0.0f, 0.0f},
    {"walking_scent_from_her_13m", 13.0f, 180.0f, motion_t::circle_walk, wind_t::from_her, "none", 8.0f, 0.0f, 5.0f, true},
    {"walking_scent_from_her_20m", 20.0f, 180.0f, motion_t::circle_walk, wind_t::from_her, "none", 8.0f, 0.0f, 5.0f, true},
    {"walking_scent_from_her_40m", 40.0f, 180.0f, motion_t::circle_walk, wind_t::from_her, "none", 8.0f, 0.0f, 5.0f, true},
    {"running_behind_her_40m", 40.0f, 180.0f, motion_t::circle_run, wind_t::across, "hearing", 4.0f, 0.0f, 0.0f},
};

f32 flat_distance(const vec3& a, const vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// A walk that goes round what stops it, as a player's does: with W held he sees his view make no
// headway (the quad bike or the horse set down beside him as the hunt starts may stand in his
// way), so he turns off to his right, a little back, and walks on a moment before he makes for
// his goal again; stopped again, he turns off the same way again.
constexpr long headway_frames = 30;      // his headway is looked at every half second
constexpr f32 least_headway = 25.0f;     // units in that time; a walk makes some 70
constexpr f32 turn_off = -110.0f;        // degrees of the view's yaw (left positive)
constexpr int aside_frames = 45;         // frames he walks off his way
struct walk_round_t {
    long checked = -1;   // frame his headway was last looked at; -1 while he stands
    vec3 from;           // where he was then
    int aside = -1;      // frames left off his way; 0 in the frame it ends, -1 on his way

    // True while he walks off his way this frame: the caller leaves his steering alone then.
    // walking says that W is held and he has set off.
    bool step(hunt_driver_t* d, bool walking)
    {
        const vec3 at = d->hunter()->position;
        if (!walking) {
            checked = -1;
            aside = -1;
            return false;
        }
        if (aside > 0 && --aside > 0) return true;
        if (checked < 0 || aside == 0 || d->frame() - checked >= headway_frames) {
            const bool stopped = checked >= 0 && aside < 0 && flat_distance(at, from) < least_headway;
            checked = d->frame();
            from = at;
            aside = -1;
            if (stopped) {
                d->turn(turn_off, 0.0f);
                aside = aside_frames;
                return true;
            }
        }
        return false;
    }
};

// A direction over the ground turned by degrees about the vertical.
vec3 turned(const vec3& v, f32 by)
{
    const f32 c = std::cos(by * degrees), s = std::sin(by * degrees);
    return vec3(v.x * c + v.z * s, 0.0f, -v.x * s + v.z * c);
}

// The spot the wind carries a man's scent from to her along her scent line, metres off: the
// wind turned back by the scent line's angle points from the spot to her.
vec3 scent_spot(const vec3& her, const vec3& wind, f32 metres)
{
    vec3 to_her = turned(wind, -scent_turn);
    to_her.y = 0.0f;
    (void)to_her.normalize();
    return her - to_her * (metres * units_per_metre);
}

// How far a point lies to the side of her scent line in the wind given, in units.
f32 off_scent_line(const vec3& her, const vec3& wind, const vec3& point)
{
    vec3 to_her = turned(wind, -scent_turn);
    to_her.y = 0.0f;
    (void)to_her.normalize();
    return std::fabs((point.x - her.x) * to_her.z - (point.z - her.z) * to_her.x);
}

class hunter_noticed_t : public testing::TestWithParam<notice_row_t>, protected valley_play_t {
protected:
    // One game for every row: the valley is started once for its ground, each row's mission after.
    static void SetUpTestSuite() { start_suite("tarnwold-notice"); }
    static void TearDownTestSuite() { end_suite(); }

    // The row's mission with the hunter facing the point given; a resting doe has her strongest
    // need her tiredness; a stress at or above 0 is hers.
    static bool write_mission(const char* name, const vec3& hunter_at, const vec3& looks_at, const vec3& doe_at,
                              const vec3& wind, bool resting, f32 stress)
    {
        mission_writer_t m = valley_mission("Notice", hunter_at, looks_at - hunter_at, wind);
        mission_object_t& doe = m.section("animals")
                                    .object("doe")
                                    .set_text("species", "deer")
                                    .set_text("type", "doe")
                                    .set_point("position", doe_at.x, doe_at.y, doe_at.z)
                                    .set_point("orientation", 0, 0, -1)
                                    .set_point("scale", 1, 1, 1)
                                    .set_number("score", 60)
                                    .set_number("weight", 55);
        if (resting) {
            doe.set_number("val_hunger", 0.2)
                .set_number("val_thirst", 0)
                .set_number("val_tiredness", resting_tiredness)
                .set_number("val_aggression", 0)
                .set_number("val_sex", 0)
                .set_number("val_stress", std::max(stress, 0.0f));
        } else if (stress >= 0.0f) {
            doe.set_number("val_stress", stress);
        }
        return write_mission_file(name, m);
    }

    // The level's wind, as the HUD's arrow shows it.
    static vec3 level_wind()
    {
        game_bridge_t* b = driver->bridge();
        c_item_t* item = b ? b->get(slot_environment) : nullptr;
        const auto* env = item ? dynamic_cast<const env_processor_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
        return env ? env->wind_dir : vec3(0.0f, 0.0f, -1.0f);
    }
};

TEST_P(hunter_noticed_t, the_sense_of_the_row_notices_him_in_time)
{
    const notice_row_t& r = GetParam();
    ASSERT_TRUE(started) << mover->failure;
    const vec3 facing(0.0f, 0.0f, -1.0f);
    vec3 doe_at(r.her_x, 2000.0f, r.her_z);
    const vec3 to_him = turned(facing, r.bearing);
    vec3 spot = doe_at + to_him * (r.metres * units_per_metre);
    // The wind: across the line between her and his spot, or turned off it by the scent line's
    // angle so that it carries from the spot to her, or that reversed.
    const vec3 to_her = -to_him;
    vec3 wind = turned(to_her, 90.0f);
    if (r.wind == wind_t::to_her) wind = turned(to_her, scent_turn + (r.motion == motion_t::stand ? first_wander : 0.0f));
    if (r.wind == wind_t::from_her) wind = -turned(to_her, scent_turn);
    // Walking across onto his spot he starts 12 m from it, on the side away from where the spot
    // goes as the wind first wanders (its heading makes for a first mark up to 20 degrees lower,
    // which turns it this way over the ground).
    vec3 hunter_at = spot;
    if (r.motion == motion_t::walk_across) {
        const vec3 drifted = scent_spot(doe_at, turned(wind, 15.0f), r.metres);
        vec3 away(spot.x - drifted.x, 0.0f, spot.z - drifted.z);
        (void)away.normalize();
        hunter_at = spot + away * (12.0f * units_per_metre);
    }
    f32 doe_ground = 0.0f, hunter_ground = 0.0f, spot_ground = 0.0f;
    ASSERT_TRUE(mover->ground_under(doe_at, &doe_ground));
    ASSERT_TRUE(mover->ground_under(hunter_at, &hunter_ground));
    ASSERT_TRUE(mover->ground_under(spot, &spot_ground));
    doe_at.y = doe_ground + 10.0f;
    hunter_at.y = hunter_ground + 60.0f;
    spot.y = spot_ground;
    ASSERT_TRUE(write_mission(r.name, hunter_at, r.motion == motion_t::walk_across ? spot : doe_at, doe_at, wind, r.resting, r.stress));

    // Each row draws the same random numbers whichever rows ran before it.
    start_mission(r.name, 1);
    driver->run(1);
    // The doe is watched from the first frame she is in the world and the hunter takes the input.
    ASSERT_TRUE(driver->run_until([] { return driver->hunter() && driver->animal("doe") && driver->hunter()->posture == hunter_stand; }, 1200))
        << "the mission did not start";
    ai_simple_t* doe = driver->animal("doe");
    ASSERT_NE(doe, nullptr);
    const vec3 grazes = doe->position;
    const vec3 stands = driver->hunter()->position;
    const f32 start_metres = flat_distance(hunter_at, doe_at) / units_per_metre;
    ASSERT_LT(std::fabs(flat_distance(stands, grazes) - start_metres * units_per_metre), 60.0f)
        << "the hunter stands " << flat_distance(stands, grazes) << " units from the doe";

    // He stands through the spin; then he presses his keys, and once he sets off (some 5 s on)
    // does what the row says, frame by frame, while she is watched.
    const bool moves = r.motion != motion_t::stand;
    const long start = driver->frame();
    long pressed = -1, set_off = -1;
    int frames_left = static_cast<int>(r.seconds * 60.0f);
    long fled_at = -1;
    f32 fled_from = 0.0f;
    f32 fled_off_line = 0.0f;     // units he stood to the side of her scent line as she fled
    f32 fled_off_view = 180.0f;   // degrees between the way she looked and the way to him then
    f32 wandered = 0.0f;
    f32 walked = 0.0f;            // metres he went once he set off, until she fled
    bool held = false;
    walk_round_t round;
    vec3 was = stands;
    for (int guard = 0; guard < 3000 && frames_left > 0 && fled_at < 0; ++guard) {
        const bool spinning = driver->hunter()->spin_angle != hunter_spin_done;
        if (moves && !spinning && pressed < 0) {
            pressed = driver->frame();
            driver->give("in_press W");
            if (r.motion == motion_t::circle_run) driver->give("in_press LSHIFT");
            held = true;
        }
        const bool goes_for = r.motion == motion_t::walk_at_her || r.motion == motion_t::walk_across;
        const bool aside = goes_for && round.step(driver, held && set_off >= 0);
        if (set_off >= 0) {
            if (r.motion == motion_t::circle_walk || r.motion == motion_t::circle_run) driver->turn(4.0f, 0.0f);
            if (r.motion == motion_t::walk_at_her && !aside) driver->steer_for(doe->position);
            if (r.motion == motion_t::walk_across) {
                // His spot follows the wind as the HUD's arrow shows it, so that his scent keeps
                // going to her while its heading wanders.
                const vec3 target = scent_spot(doe->position, level_wind(), r.metres);
                if (!aside) driver->steer_for(target);
                const f32 off = flat_distance(driver->hunter()->position, target);
                if (held && off < 30.0f) {
                    driver->give("in_release W");
                    held = false;
                } else if (!held && off > 80.0f) {
                    driver->give("in_press W");
                    held = true;
                }
            }
        }
        driver->run(1);
        const vec3 now = driver->hunter()->position;
        if (pressed >= 0 && set_off < 0 && flat_distance(now, stands) > 1.0f) set_off = driver->frame();
        if (set_off >= 0) walked += flat_distance(was, now) / units_per_metre;
        was = now;
        if (!moves || set_off >= 0) --frames_left;
        wandered = std::max(wandered, flat_distance(stands, now));
        if (fled_at < 0 && doe->command.code == ai_cmd_flee_from_hunter) {
            fled_at = driver->frame();
            fled_from = flat_distance(now, doe->position);
            fled_off_line = off_scent_line(doe->position, level_wind(), now);
            vec3 to(now.x - doe->position.x, 0.0f, now.z - doe->position.z);
            vec3 looks = doe->view_direction();
            looks.y = 0.0f;
            if (to.normalize() > 0.0f && looks.normalize() > 0.0f)
                fled_off_view = std::acos(std::clamp(to.dot(looks), -1.0f, 1.0f)) / degrees;
        }
    }
    // She hears a run from its first frame, which may come before his first step shows: with his
    // keys still down, he sets off within a quarter of a second of her flight or not at all.
    for (int k = 0; k < 15 && moves && fled_at >= 0 && pressed >= 0 && set_off < 0; ++k) {
        driver->run(1);
        if (flat_distance(driver->hunter()->position, stands) > 1.0f) set_off = driver->frame();
    }
    driver->give("in_release W");
    driver->give("in_release LSHIFT");
    driver->run(2);
    const bool noticed = fled_at >= 0;
    const long from = set_off >= 0 ? set_off : start;
    const f32 after = noticed ? std::max(0.0f, static_cast<f32>(fled_at - from) / 60.0f) : r.seconds;
    RecordProperty("noticed_after_frames", static_cast<int>(noticed ? fled_at - start : -1));
    std::printf("[row] %s: %s %.1f s after %s, %.0f units off; he set off %.1f s after the spin and went %.1f m, "
                "within %.0f units of his start\n",
                r.name, noticed ? "took flight" : (r.resting ? "rested on" : "grazed on"), static_cast<double>(after), moves ? "he set off" : "the start",
                static_cast<double>(fled_from), static_cast<double>(set_off >= 0 ? set_off - pressed : 0) / 60.0,
                static_cast<double>(walked), static_cast<double>(wandered));
    const bool expected = std::string(r.sense) != "none";
    EXPECT_EQ(noticed, expected) << r.sense << ": after " << after << " s";
    if (noticed && r.wind == wind_t::to_her) {
        EXPECT_LT(fled_off_line, scent_band) << "she took flight with him off her scent line";
        EXPECT_GT(fled_off_view, out_of_sight) << "she took flight with him in her view";
    }
    if (noticed && r.within > 0.0f) {
        EXPECT_LT(fled_from, r.within * units_per_metre) << "she took flight before he was within her sight";
    }
    if (noticed && r.nearest > 0.0f) {
        EXPECT_GT(fled_from, r.nearest * units_per_metre) << "she took flight too late";
    }
    if (moves) {
        EXPECT_GE(set_off, 0) << "he never set off";
        EXPECT_GE(walked, r.walked) << "he did not go far before she " << (noticed ? "took flight" : "was left");
    }
}

// The rows of one wind, a CTest entry to each wind (each starts the valley once).
std::vector<notice_row_t> rows_in(wind_t wind)
{
    std::vector<notice_row_t> rows;
    for (const notice_row_t& r : notice_rows)
        if (r.wind == wind) rows.push_back(r);
    return rows;
}

std::string row_name(const testing::TestParamInfo<notice_row_t>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(shipped_wind_across, hunter_noticed_t, testing::ValuesIn(rows_in(wind_t::across)), row_name);
INSTANTIATE_TEST_SUITE_P(shipped_wind_to_her, hunter_noticed_t, testing::ValuesIn(rows_in(wind_t::to_her)), row_name);
INSTANTIATE_TEST_SUITE_P(shipped_wind_from_her, hunter_noticed_t, testing::ValuesIn(rows_in(wind_t::from_her)), row_name);

}  // namespace
