// A player at the keyboard and mouse for the hunts played from start to score: the driver boots
// the game as the program does and plays only through the host's input commands (in_press,
// in_release, in_mouse, in_pointer) and the console's "quit", each given as console text before
// a frame. It decides what to give from what a player sees on the screen: where the hunter
// stands and looks, where the animals are and whether the crosshair lies on one, the HUD and the
// windows shown. It writes nothing into the game's state. Its queries and steps serve as well a
// game another harness booted (a test fixture's): they read the running game and give console
// text before the host's next frame. Every text it gives is kept as a
// "FRAME:TEXT" line, so the program plays the same hunt again with --exec-file
// (docs/formats/exec_file.md): headless runs are deterministic.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tolv/types.h"
#include "tolv/vmath.h"

class ai_simple_t;
class game_bridge_t;
class hunter_t;
class level_ctrl_t;
class ui_view_t;
class weapon_base_t;

// What the game reported at each step of the demo mission's hunt (hunt_driver_t::play_demo_stag),
// read right after the step.
struct hunt_report_t {
    long shot_frame = 0;             // the frame the trigger was pulled in
    i32 weapon_kind = 0;             // the kind of the weapon in the hunter's hands at the shot:
                                     //   1 rifle, 2 bow
    std::string aimed_part;          // the vital hit part the crosshair was on at the shot: "c_brain",
                                     //   "c_head", "c_spine", "c_heart" or "c_lungs"
    i32 shots = 0;                   // the level's shots once the shot was evaluated
    i32 hit_code = -1;               // the level's hit code of the shot (15: nothing struck)
    u32 zones = 0;                   // the stag's struck hit parts (bit n: part n)
    i32 result_after_shot = 0;       // the stag's result in the level: 1 hit, 2 killed by the hunter
    bool killed_by_hit = false;      // the stag's own state
    std::string kill_zone;           // the trophy record's "kill_zone", as the game's texts read
                                     //   it (hunt_screen_text: "Head")
    std::string shoot_by;            // the trophy record's "shoot_by", read the same way
    f32 shoot_distance = 0.0f;       // the trophy record's "shoot_distance", world units
    f32 shoot_yards = 0.0f;          // and in yards, as the game's texts give distances
    u32 blood_before = 0;            // blood marks the impact-bits server holds before the shot
    u32 blood_after = 0;             // and once the stag lies dead
    bool offered = false;            // the carcass was the level's best usable thing beside it
    i32 result_after_bag = 0;        // the stag's result once bagged: 4
    i32 bag_count = 0;               // the level's bags
    i32 temp_trophies = 0;           // trophies of this hunt in the profile
    bool score_shown = false;        // the score window came up after "exit hunt"
    std::string score_shots;         // the score window's shots text as a player reads it ("1")
    std::string score_final;         // and its final score text ("Final score: 25")
    i32 final_score = -1;            // the final score as that text shows it, -1 without a number
    i32 level_final_score = -1;      // the level controller's final score
    f32 trophy_points = 0.0f;        // the points the bagged stag gained
    i32 profile_shots = -1;          // after the quit and a new start: the hunter's "total_shots"
    i32 profile_trophies = -1;       // and the trophies of the hunt kept in the profile
    std::vector<std::string> log;    // the hunt's messages up to the quit, each "<level> <text>"
};

// The weapon the demo mission's stag is hunted with.
enum class hunt_weapon_t {
    rifle,   // the .30-06 the mission hands the hunter, through its 4x scope
    bow,     // the recurve bow, dragged into the first weapon slot on the weapons screen; open sights
};

// How far play_demo_stag plays the hunt before it ends the run.
enum class hunt_until_t {
    kill,    // a second after the kill, as a frame limit ends a run
    bag,     // a moment after the bagging, the same way
    score,   // through the score window to the quit and a second start that reads the profile
};

class hunt_driver_t {
public:
    hunt_driver_t() = default;
    ~hunt_driver_t();
    hunt_driver_t(const hunt_driver_t&) = delete;
    hunt_driver_t& operator=(const hunt_driver_t&) = delete;

    // Boots the module linked into the program on the data folder the build ships, as the
    // program does with "-project <folder>": a clean host, frames of 1/60 s, the module bound,
    // the frame-0 console texts run (for example "set r_device mesa"), started and stage 0 run.
    // The home folder follows $XDG_DOCUMENTS_DIR. False, with the reason in failure, when a step
    // fails.
    bool boot(const std::vector<std::string>& frame_zero = {});
    // Gives "quit" and runs frames until every process has ended (at most 600), then leaves a
    // clean host; true when every process ended.
    bool quit();
    // quit, keeping the messages of the run (each "<level> <text>") in log first.
    bool quit_keeping_log(std::vector<std::string>* log);
    // Ends every process as a frame limit does (no "quit"), keeps the messages of the run in
    // log (may be null) and leaves a clean host.
    void end_keeping_log(std::vector<std::string>* log);
    // Boots again and gives every text it gave (script()'s lines) before the same frames, as the
    // program runs an exec file, up to its "quit", else up to frame end_frame, where it ends as
    // end_keeping_log does; the messages of the run go to log.
    bool replay(long end_frame, std::vector<std::string>* log);

    // Frames run since the boot; texts given now run before frame() + 1.
    long frame() const { return frames; }
    // Runs console text before the next frame and keeps it in the script.
    void give(const std::string& text);
    // Runs n frames.
    void run(int n = 1);
    // Runs frames until done() holds (checked before each frame), at most max_frames; whether it
    // held.
    bool run_until(const std::function<bool()>& done, int max_frames);
    // The "FRAME:TEXT" lines of every text given, in order.
    std::string script() const;

    // What the player sees.
    game_bridge_t* bridge() const;
    hunter_t* hunter() const;
    level_ctrl_t* level() const;
    weapon_base_t* weapon() const;
    // The mission's animal of the name, or null.
    ai_simple_t* animal(const char* name) const;
    // Where a player aims at an animal standing as it does: the middle of the spot over the
    // first vital part of the weapon's order the shot reaches from the eye (the lines of sight
    // on which the shot enters that part before it leaves any other: nothing of the body in
    // front of it but the skin and what encloses it, and for an arrow, which stops in the first
    // part it meets, nothing but the skin): with a rifle its brain, else its head, spine, heart
    // or lungs; with a bow, whose arrow flies a curve, the large organs only, its lungs, else its
    // heart, held under by the arrow's rise above the line of sight at that range. part (may be
    // null) takes the hit part's index; false when no line from the eye reaches any of them (an
    // animal seen straight from behind).
    bool aim_point(ai_simple_t* target, vec3* out, i32* part = nullptr) const;
    // The spot aim_point finds as seen from the eye given, before a bow's hold under.
    static bool aim_point_from(const vec3& eye, ai_simple_t* target, bool bow, vec3* out, i32* part = nullptr);
    // Whether the line from the eye to the point passes nothing of the level drawn before it: the
    // ground, a rock, a tree's trunk (the level's own things, the actors left out).
    bool in_plain_sight(const vec3& eye, const vec3& point) const;
    // Whether the shown window of group and name exists.
    static bool window_shown(const char* group, const char* name);
    // The shown windows, "group/name@layer" each in the order of the registry, the one that
    // takes the keys marked with "*": what a player sees when a step did not come about.
    static std::string shown_windows();

    // Steps of a player, each through the host's input; false when it did not come about.
    // A press and release of a trigger, each in a frame of its own.
    void tap(const char* trigger);
    // The pointer over the middle of a window's view, then a click of the left button, each in a
    // frame of its own.
    bool click(const char* group, const char* name, u32 view_id);
    // A drag with the left button from the shown entry of a list view whose text is entry onto
    // another view of the same window: the button pressed over the entry, the pointer moved
    // across in a few frames, the button let go over the view.
    bool drag_entry(const char* group, const char* name, u32 list_id, const char* entry, u32 to_view);
    // Mouse movement in pixels that turns the view by the given degrees of yaw (left positive)
    // and pitch (up positive) at the look scale the view has now.
    void turn(f32 yaw, f32 pitch);
    // One frame's turn of the view towards the point, level, with a steady hand (at most 6
    // degrees a frame), as a walk steers.
    void steer_for(const vec3& point);
    // Turns the view by mouse movement until it looks at the point within tolerance degrees.
    bool look_at(const vec3& point, f32 tolerance, int max_frames);
    // Walks forward (W held) steering by the mouse towards the point until within distance units
    // of it on the ground; the key is let go at the end.
    bool walk_to(const vec3& point, f32 distance, int max_frames);
    // Looks at the animal's aim point until the line of sight through the middle of the view meets
    // its body (the crosshair on it) and passes within half a unit of the point for three frames
    // in a row: a walking animal led by its motion over the click's frame and the bullet's
    // flight with a rifle, waited for until it stands with a bow; while another deer he sees
    // stands on the line before the spot, or the level (a trunk, a rock, the ground) hides the
    // spot or stands on the line of sight short of it, the aim is held on her (up to 30 s more)
    // until it clears.
    bool aim_at(ai_simple_t* target, int max_frames);

    // The animals of the hunt in play (neither dead nor out of play).
    std::vector<ai_simple_t*> animals() const;
    // The animals in play drawn in the last frame within the view (the field of view either side
    // of where the camera looked): what a player sees.
    std::vector<ai_simple_t*> seen_animals() const;
    // A deer the stalk keeps in mind, and the frame it was last seen in.
    struct sighting_t {
        const ai_simple_t* animal;   // borrowed from the running world
        long frame;                  // frame() when it was last seen
    };
    // The deer quarry and stalk_to plan from, each as last seen.
    std::vector<sighting_t> sightings() const;
    // The animal a hunter picks to stalk, from the deer he has seen: he first looks round, a
    // turn of the view at a time, until he sees one. The nearest seen whose herd neither runs
    // from him nor has his wind (by the HUD's wind); null when he sees none.
    ai_simple_t* quarry();
    // A stalk up to within reach units of the animal, as a careful hunter goes about it with
    // deer that see, hear and smell, planned from what he sees alone (where the deer stand and
    // face, the HUD's wind, his own posture and pace): to a stand at the reach that no deer
    // smells or faces, behind the animal's shoulder, recomputed as it moves; running only where
    // no deer would hear the run, upright only where none would hear the walk, else crouched;
    // down flat and still while a deer faces his way. He ends crouched. False, with the reason
    // in failure, when the animal runs off from him, he dies or max_frames pass.
    bool stalk_to(ai_simple_t* target, f32 reach, int max_frames);

    // An animal of the hunt under way taken with the weapon in hand and its sights: a stalk up to
    // within reach units of it, the weapon raised (Space) and its sights taken (the middle
    // button: a rifle's scope, a bow's open sights), the crosshair on it and the shot (the left
    // button; a bow draws and looses), the wait until it lies dead, the weapon ready again, the
    // sights left and the weapon lowered; with bag, the walk to the carcass, a look at it from a
    // few steps off, and "item_activate" (Enter) beside it. With pictures, "screenshot" is given
    // at the aim, just after the shot and at the look at the carcass. Fills report's fields of these steps (shot_frame to trophy_points); false, with the
    // step in failure, when a step did not come about.
    bool take_animal(ai_simple_t* target, f32 reach, hunt_report_t* report, bool pictures, bool bag);
    // The demo mission "Stag and doe" played from the main menu to the score window and the
    // quit: the missions screen and its start (for the bow, first its weapons screen, where the
    // bow is dragged into the first slot, and back), a walk towards the stag, the weapon raised
    // (Space) and its sights taken (the middle button: the rifle's scope, the bow's open sights),
    // the crosshair on the stag and the shot (the left button: the bow's draw and release); the
    // walk to the carcass, a look at it from a few steps off and "item_activate" (Enter) beside
    // it; Escape, "exit hunt" and the score window; the quit, and a second start that reads the
    // saved profile. With pictures, "screenshot" is given at the aim, just after the shot, at the
    // look at the carcass and on the score window. False, with the step in failure, when a step
    // did not come about; report holds what the game reported so far. until says where the run
    // ends.
    bool play_demo_stag(hunt_report_t* report, bool pictures, hunt_until_t until,
                        hunt_weapon_t with = hunt_weapon_t::rifle);

    std::string failure;       // the reason of the last step that failed
    std::function<void()> after_frame;   // called after each frame run(), when set: a test's
                                         //   watch over what the player saw in that frame

private:
    // The eye and where it looks, as the hunter's camera was last placed.
    void view(vec3* eye, vec3* ahead) const;
    // The step that did not come about into failure, with the reason found so far in brackets;
    // false.
    bool failed(const char* step);
    // The stand stalk_to makes for, as the animals were last seen; false when every way round is
    // smelt or in view, or the animal was never seen.
    bool stand_for(const ai_simple_t* target, f32 reach, vec3* out) const;
    // The wind as the HUD shows it: its direction over the ground from the wind arrow against the
    // compass, and its strength from the words under it (0 calm to 4); false without the HUD.
    bool hud_wind(vec3* direction, u32* strength) const;
    struct glance_t;
    // A hunter's rules of thumb for a deer's senses, from where he last saw her stand and face
    // and the HUD's wind: whether she would smell a man standing at the point, and whether she
    // faces it near enough to see him there.
    bool smells_at(const glance_t& deer, const vec3& at) const;
    bool faces(const glance_t& deer, const vec3& at) const;
    // Whether the deer runs from him, as the last two sightings half a second or more apart show.
    bool runs_off(const ai_simple_t* deer) const;
    // Where the deer was last seen; null when it never was (or is out of play).
    const glance_t* sighting(const ai_simple_t* deer) const;
    // Looks for the deer (any deer when null) until he has seen it: through the loading spin
    // while it turns the view, then turning the view round, an eighth at a time.
    void look_round(const ai_simple_t* wanted);
    // A look at the deer drawn in the view this frame: each one's place and facing are kept, and
    // every half second its place becomes the one its pace is measured from.
    void glance();
    // On the missions screen: its weapons screen, the bow dragged into the first slot, and back.
    bool take_bow();

    bool booted = false;
    long frames = 0;
    i32 aimed_part = -1;       // the hit part the last aim_at ended on, -1 for none
    std::vector<std::pair<long, std::string>> given;   // frame and console text
    // Where an animal was last seen, and where half a second or more before that.
    struct glance_t {
        const ai_simple_t* animal;   // borrowed from the running world
        vec3 at;                     // where it was drawn when last seen
        vec3 facing;                 // the way its body faced then, over the ground (unit)
        long frame;                  // the frame it was last seen in
        vec3 mark;                   // where it stood at the latest of the half-second marks
        long mark_frame;             // that mark's frame
        vec3 was;                    // where it stood at the mark before
        int frames = 0;              // frames between the two marks, 0 until there are two
    };
    std::vector<glance_t> glanced;
};

// The distance between two points over the ground (x and z), world units.
f32 hunt_flat_distance(const vec3& a, const vec3& b);

// A text of the game as a player reads it on a screen: laid out by the UI's mark-up renderer,
// so that its "@@key@@" keys come out as the game's localisation gives them (while the game
// runs) and its mark-up (tags, style switches) draws nothing, then read back glyph by glyph,
// the lines joined by a blank. "" for an empty text or one the renderer refused.
std::string hunt_screen_text(const std::string& text);

// The yaw and pitch in degrees that look from the eye at the point, as the hunter's angles hold
// them (yaw about the vertical, pitch up positive).
vec3 hunt_view_angles(const vec3& eye, const vec3& point);
