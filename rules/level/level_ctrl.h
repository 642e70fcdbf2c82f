// The level controller: the per-level referee of a game world. The game-support script places
// one in every world; it registers with the bridge, builds the level from the mission at the
// load stage (area, map script, weather, avatar, goals, checkpoints, containers) and keeps the
// level's goals, usable things, map markers and score labels. Registered as "logic.level_ctrl".
#pragma once

#include <cmath>

#include "ai/ai.h"
#include "environment/environment.h"
#include "rules/level/hunter_voice.h"
#include "rules/level/level_score.h"
#include "module/base/level_goals.h"
#include "module/base/object_e.h"
#include "ui/ingame/ingame.h"
#include "tolv/bmem_manager.h"
#include "tolv/vdatalist.h"

class bits_server_t;
class def_obj_t;
class def_pool_t;
class mission_trail_t;
class ui_window_t;
struct spoor_ring_t;
class game_bridge_t;
class hunter_aim_t;
class ghudhdl_t;
struct ghud_shot_stats_t;

constexpr i32 level_goal_slot_count = 3;
constexpr i32 level_icon_size = 64;            // material path of a slot icon, terminator included
constexpr i32 level_marker_name_size = 64;
constexpr i32 level_hit_none = 15;             // hit code of a shot that struck nothing
constexpr f32 level_no_distance = 3.37e38f;    // sniper distance before the first shot, yards
constexpr f32 level_map_purge_period = 60.0f;  // s: the map's chunk purge during a level
constexpr f32 level_checkpoint_min_radius = 50.0f;   // world units
constexpr i32 level_test_range_hint = 33;      // hint code of the test range's "clear targets"
constexpr i32 level_carcass_hint = 1;          // hint code of a carcass the hunter may bag
constexpr u8 level_animal_markers = 3;         // marker group of the animals
constexpr f32 level_label_fade = 0.3f;         // life a score label loses per second
constexpr f32 level_label_rise = 50.0f;        // world units a score label rises per second
constexpr f32 level_label_width = 150.0f;      // world units across a score label at scale 1
constexpr f32 level_label_height = 100.0f;     // world units up a score label at scale 1
constexpr f32 level_label_near = 1250.0f;      // world units: farther labels grow with the distance
constexpr f32 level_label_growth = 0.0008f;    // scale per world unit of distance beyond it
constexpr f32 level_units_per_yard = 45.72f;   // the mission's warning distance is in yards
constexpr f32 level_wanted_near_sq = 100000000.0f;   // squared world units (10000): a wanted animal is near
constexpr f32 level_day_over_hour = 21.0f;     // game hours after which the hunt asks to end the day

// Game types of the context's "game_type".
constexpr i32 game_type_test_range = 7;
constexpr i32 game_type_minigame = 8;

// How a bonus row is scored.
constexpr i32 bonus_off = 0;
constexpr i32 bonus_per_animal = 1;   // one award byte per animal
constexpr i32 bonus_per_level = 2;    // one award byte for the level


// A trophy slot of the mission's goals.
struct goal_slot_t {
    i32 species = -2;                     // species index; -1 any species, -2 the slot is unused
    i32 filled_by = -1;                   // index of the animal that filled it, -1 empty
    char empty_icon[level_icon_size] = {};
    char full_icon[level_icon_size] = {};
};

// Per animal of the AI environment, at the head of the goal block.
struct animal_result_t {
    f32 score;            // copied from the animal when it is bagged
    f32 points_factor;    // the same
    i32 state;            // 0 untouched, 1 hit, 2 killed by the hunter, 3 died otherwise, 4 bagged
    f32 hits;             // sum of the hit shares that struck it
};
static_assert(sizeof(animal_result_t) == 16, "an animal result is four words");

// Shares below this are never handed out (a pellet of a shot of at most 1000).
constexpr f32 hit_share_slack = 1.0f / 1024.0f;

// Whole hits of a sum of hit shares: rounded up, except that a sum a hair above a whole counts
// as that whole. Thirds added in floats, or a real kept in the profile as text, land there.
inline f32 whole_hits(f32 sum)
{
    return std::ceil(sum - hit_share_slack);
}

// The profile's counters of the hunter ("total_shots", "total_hits", "total_kills",
// "total_bags") come from the saved file and may hold any number: one more stays within the
// integers (the largest stays as it is), and a hit total becomes a whole count within them, one
// that is not a number 0.
void level_count_up(def_obj_t* hunter, const char* key);
i32 level_whole_count(f32 hits);

struct bonus_row_t {
    i32 kind = bonus_off;   // bonus_off, bonus_per_animal, bonus_per_level
    i32 param = 0;          // the mission's "bonus_<key>_param"
};

// A point of the mission the hunter should pass.
struct checkpoint_t {
    vec3 position;          // world units
    const char* message;    // into the checkpoint block, never null
    u8 reached;
    u8 no_score;            // reaching it adds nothing to the checkpoint award
    f32 radius_sq;          // squared radius, world units² [>= 50²]
};

// A usable thing of the level, and an icon of the map screen. The record stays where it is
// while it is listed (ordering relinks it), so its owner may keep the pointer add_map_object
// answers; item_ref_reset on its item takes it away at the controller's next draw.
struct map_object_t {
    c_item_t* item;                  // the entity's item; counted; null: removed at the next draw
    activatable_getter_fn getter;
    f32 priority;                    // last use priority; -3.37e38 until computed
    i32 hint;                        // icon and hint code the HUD shows while this is the best entry
    i32 user;                        // flag word handed to use_priority and activated
};

// The order of two use priorities: negative ones after every other; otherwise ascending, two
// priorities less than 1 apart counting as equal. Not a strict weak ordering (0, 0.6 and 1.2:
// the first two and the last two are equal, the first and the last are not), so the list is
// ordered by a stable insertion pass, never by a sort that assumes transitivity. -1, 0 or 1.
i32 map_object_compare(f32 first, f32 second);

// A point of interest of the map screen.
struct level_marker_t {
    vec3 position;                        // world units
    char name[level_marker_name_size];    // at most 63 characters kept
    u8 group;                             // remove_markers takes a whole group
    c_item_t* item;                       // the marked entity or null; counted
    i32 view_id;                          // id of its icon view on the open map screen, 0 none
};

// A floating score label of a mini game.
struct score_label_t {
    c_item_t* item;       // the label's 3D window; counted
    vec3 position;
    f32 life;             // 1.0 when created; alive while >= 0
    f32 scale;
    u32 spare;
};

// What the level's weather is made of, as the environment is handed it.
struct level_weather_t {
    bool on = false;             // the area has weather
    char weather[64] = {};       // name of the area's weather definition used; empty for none
    vec3 wind;                   // wind direction
    f32 hour = 0.0f;             // start time as the environment takes it: v is v + 5 o'clock (7 is 12:00)
};

class level_ctrl_t : public object_e,
                     public activatable_t,
                     public hunt_referee_t,
                     public level_map_t,
                     public hud_goal_list_t,
                     public hud_restart_t,
                     public score_sheet_t,
                     public map_markers_t {
public:
    void* spoor_rings = nullptr;          // scratch of the trails while they are laid; owned
    u32 spoor_ring_count = 0;
    u8 shot_open = 0;                     // a fired shot is being evaluated
    i32 hit_code = level_hit_none;        // result of the current shot
    u8 close_shot = 0;                    // the last range-target hit was nearer than its minimum
    u8 minigame_hit_counted = 0;          // a mini-game hit was counted for the current shot
    goal_slot_t goal_slots[level_goal_slot_count];
    bonus_row_t bonus_rows[level_goal_row_count];
    i32 animal_count = 0;                 // animals of the level when the goals were set up
    animal_result_t* animal_results = nullptr;   // [animal_count], into goal_block
    u32 checkpoint_count = 0;
    u32 next_checkpoint = 0;              // examined in the next frame
    checkpoint_t* checkpoints = nullptr;  // [checkpoint_count] and their texts behind; owned
    u8* bonus_awards[level_goal_row_count] = {};   // per row: animal_count bytes, one byte or null; into goal_block
    u8* goal_block = nullptr;             // animal results and award bytes in one block; owned
    f32 sniper_distance = level_no_distance;   // yards: the held weapon's zero range at the last shot
    f32 target_distance = 0.0f;           // yards of the last range-target hit
    u32 target_points = 0;
    u8 goals_accomplished = 0;            // every used slot is filled (or none is used)
    i32 bag_count = 0;
    u8 minigame_clock_running = 0;
    f32 time_left = 0.0f;                 // s: mini-game budget, or the time spent in the level
    f32 minigame_shot_time = 0.0f;        // s added per unit of a mini-game hit
    i32 score = 0;
    bmem_manager_t map_object_pool;       // records of map_objects
    bmem_manager_t marker_pool;           // records of markers
    bmem_manager_t label_pool;            // records of score_labels
    vdatalist_t map_objects;              // map_object_t
    vdatalist_t markers;                  // level_marker_t
    vdatalist_t score_labels;             // score_label_t
    i32 shots = 0;
    f32 hits = 0.0f;                      // sum of hit shares
    i32 targets_appeared = 0;
    i32 warn_distance = 0;                // yards; -1 switches the warning off
    f32 second_timer = 1.0f;              // s until the next once-a-second check
    u8 wanted_near = 1;                   // a wanted animal was near at the last check
    u8 day_over_asked = 0;
    bool hud_missing_told = false;        // a frame's step reported the missing HUD already
    i32 minigame_level = 0;
    minigame_score_t recorded_run{};      // the mini-game run last entered in the best five
    i32 recorded_rank = -1;               // its place there, -1 when it stayed out
    bool run_recorded = false;            // recorded_run holds a run
    i32 game_type = 0;                    // the context's "game_type", read at init
    level_weather_t weather;              // what the environment is given at the load
    hunter_voice_t* hunter_voice = nullptr;   // borrowed: the hunter, which registers at its init
                                              //   and clears it at its destroy

    // Init stages -10 (registration) and 10 (the load); destroy stage 10.
    static const entity_stages_t init_stages;
    static const entity_stages_t destroy_stages;

    level_ctrl_t();
    ~level_ctrl_t() override;

    // Stage -10: the bridge keeps this as its level controller and the game type is read.
    // Stage 10: the mission named by the context's "start_params", else the one in "__dpool",
    // is loaded; both are used up. Always 0 once the base's init passed.
    i32 init(i32 stage) override;
    // Stage 10 gives back the lists, the goal block and the checkpoints.
    void destroy(i32 stage) override;
    intptr_t mem_move(intptr_t delta) override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    // Builds the level from a mission's sections, read from the context's "last_mission" copy
    // once mission_check_values has held its numbers in range, each value held reported by the
    // level controller; file names the mission in the warnings. Without "/defs/game.def", or
    // without the copy (reported), only the game type's last step runs.
    void load_mission(const def_pool_t* mission, const char* file = "__dpool");
    // Resets the shot state and builds the bonus rows, the goal block and the trophy slots from
    // the mission's goals (null: none) and the species of the game definitions (null: none).
    void setup_goals(const def_obj_t* goals, const def_obj_t* species);
    // One checkpoint per object of the section, in file order.
    void load_checkpoints(const def_obj_t* section);
    // Clones and initialises each container the section places, by its type in
    // "/defs/containers.def".
    void load_containers(const def_obj_t* section);

    // Lays the trails of a mission's "trails" section (level_trails.cpp) with the species of the
    // game definitions and the level's impact-bits server: nodes and anchors are read and
    // linked, then each trail type in use is walked into its spoor rings and placed on the
    // ground. Refusals are reported; a trail that cannot be laid leaves nothing.
    void lay_trails(const def_obj_t* trails, const def_obj_t* species, bits_server_t* bits);

    // The HUD's goal list: one row per goal slot in use, its three icons, filled slots last
    // (level_score.cpp).
    void fill_goal_list(ui_list_t* list) const override;
    // The score screen at the end of a hunt: bonus rows, goals, shots, accuracy, final score and
    // penalty; the challenge result (game type 2) or the tournament score (type 4) is kept and
    // the hunt's trophies learn the shots and hits before the profile is saved.
    void fill_final_score(ui_window_t* window) override;
    // The score window's mission part: the context's "last_mission" through the missions
    // screen's summary, without the game definitions.
    void show_mission_summary(c_item_t* window_item) override;
    // The mini game's score screen: this run enters the score profile's best five when it
    // scored, and the table, the accuracy and the result line are shown.
    void fill_minigame_score(ui_window_t* window) override;
    // A mini-game hit's floating label at the position: a dead label (or a new one) goes to the
    // front with its 3D window "/ui/gscore3d.esc" (kept by the bridge until the level ends),
    // life 1.0 and a scale that grows with the avatar's distance beyond 1250 units; its text
    // shows the multiplier, the points and the time bonus.
    void show_score_label(const vec3& position, i32 points, i32 multiplier, i32 time_bonus);
    // Trophy points of the animals bagged into a slot (gained) and of those the hunter killed and
    // left (penalty).
    void count_trophy_points(f32* gained, f32* penalty) const;
    // The level's final score: bonuses + whole gained points - whole penalty, never below 0.
    i32 final_score(f32* penalty) const;

    // Puts the last loaded mission back into "__dpool" and starts it again; false (nothing
    // done) when no mission was loaded.
    bool restart_last_mission() override;

    // A marker of the map screen (the name cut to 63 characters), holding a reference on the
    // item when there is one; null when the list has no memory (reported).
    level_marker_t* add_marker(const vec3& position, const char* name, u8 group, c_item_t* item);
    void remove_marker(level_marker_t* marker);
    void remove_markers(u8 group);
    // The map screen's view of the marker list (markers in order, its own marks).
    void visit_markers(map_marker_visitor_t& visitor) override;
    bool add_mark(const vec3& position, const char* icon, u8 kind) override;
    void remove_marks(u8 kind) override { remove_markers(kind); }
    // Lists a usable thing with a reference on its item and answers its record (which stays
    // put while listed); null without an item or getter, or when the list has no memory
    // (reported). Icon codes: 17 and 18 the two objects of a usable marker (flag words 0 and
    // 1), 19 and 20 an entrance, 47/48 quad bike parked/ridden, 49/50 horse parked/ridden.
    map_object_t* add_map_object(c_item_t* item, activatable_getter_fn getter, i32 hint, i32 user);
    // The utilities' view of add_map_object and add_marker (no marked item).
    c_item_t** add_usable(c_item_t* item, activatable_getter_fn getter, i32 hint, i32 user) override;
    void add_map_marker(const vec3& position, const char* icon, u8 group) override;
    // Asks every map object its use priority (removing those whose item was reset) and orders
    // the list by map_object_compare. draw runs it every frame.
    void refresh_map_objects();
    // Whether the avatar's hands use anything now; while they do not (a dead hunter), every map
    // object's priority is -1 and nothing is offered or activated.
    bool avatar_uses_things() const;
    // The hands of the bridge's avatar, or null (no avatar, or one that is not a hunter).
    const hunter_aim_t* avatar_hands() const;
    // The stable insertion pass of refresh_map_objects.
    void order_map_objects();
    // The hunter's "item_activate": the first map object, when its priority is not negative,
    // is activated with its flag word.
    void poll_first_map_object();

    // A shot was fired: counts it ("total_shots" of the profile's hunter outside the range and
    // the mini games, shots), opens its evaluation with the hit code level_hit_none and takes the
    // zero range of the held weapon as the sniper distance. A mini game's shot statistics go to
    // the HUD instead. Without a HUD: "::eval_shot hud == NULL", nothing counted.
    void eval_shot();
    // Every pellet of the shot is done: the animals' hits and the profile's "total_hits" are
    // rounded up to whole hits and the hunter says voice_miss (nothing hit), voice_cheat (a
    // range target hit from too close) or the hit code.
    void end_shot();
    // A hit on an animal: its result and the level's hits count the share, the bonuses of the
    // mission are awarded once per animal, the hit code and the zone text follow the best
    // struck part. Without a HUD: "::eval_hit hud == NULL", nothing counted.
    void eval_hit(f32 share, f32 distance, i32 animal, u32 zones, bool vital,
                  const f32 (&part_values)[hunt_part_count]) override;
    // An animal died: killed by the hunter (counted in "total_kills", the distance warning
    // ends) or otherwise. Without a HUD: "::animal_died hud == NULL", nothing changed.
    void animal_died(i32 animal, bool by_hunter) override;
    // Bagging: the first empty slot of the animal's species, else the first empty "any" slot,
    // takes it and its trophy record goes to the profile's "temp_trophies". False, with
    // "@@g_lc_cantbag@@", when no slot takes it; without a HUD "::animal_bagged hud == NULL".
    [[nodiscard]] bool animal_bagged(i32 animal) override;
    // The hunt clock: the time spent in the level, s.
    f32 hunt_clock() const override { return time_left; }
    // A dead animal's carcass: a map object with the bagging hint, its own activatable_t as
    // the interface, user word 0.
    bool offer_carcass(c_item_t* animal) override;
    // Resets the item of the carcass's map object; the next draw drops the entry.
    void withdraw_carcass(c_item_t* animal) override;
    // A marker of the animals' group (3) named by the icon, holding the animal's item.
    bool mark_animal(c_item_t* animal, const vec3& position, const char* icon) override;
    // Removes every marker that holds the animal's item.
    void unmark_animal(c_item_t* animal) override;
    // A range target was hit: share of a hit, its points, the distance in world units and the
    // target's minimum distance in yards; nearer than that is a cheat. On the test range the HUD
    // shows the points. Without a HUD: "::eval_target_hit hud == NULL".
    void eval_target_hit(f32 share, u32 points, f32 distance, f32 minimum);
    // A range target came up; the HUD's shot statistics follow. Without a HUD:
    // "::target_appeared hud == NULL".
    void target_appeared();
    // A mini-game hit: points x multiplier join the score, time units x the shot time join the
    // budget; counts_as_hit counts one hit per shot. Without a HUD:
    // "::eval_minigame_hit hud == NULL".
    void eval_minigame_hit(i32 points, i32 multiplier, i32 time_units, const vec3& position, bool counts_as_hit);
    // The mini game reached a level; kept even without a HUD, which then gets
    // "::mini_game_level_progression hud == NULL" instead of the message.
    void mini_game_level_progression(i32 level);
    // Stops or restarts the mini game's clock.
    void pause_minigame_clock(bool paused);
    // The hunter's voice, or null when the hunter goes.
    void set_hunter_voice(hunter_voice_t* voice) { hunter_voice = voice; }

    // Every frame after the entity's own: the rules of the frame (run_frame) with the world's
    // frame time (level_frame.cpp).
    void handler() override;
    // The rules of one frame of dt seconds: a mini game's budget and score labels, or a hunt's
    // clock, checkpoint, time limit, once-a-second scan and end of day.
    void run_frame(f32 dt);
    // Every rendered frame: a mini game's live score labels as 3D windows, then the map objects
    // (refresh_map_objects) and the HUD told when the best usable thing changes; without a HUD
    // "::draw hud == NULL" and no map object is touched.
    void draw() override;

    // The controller is usable on the test range, always with the same priority.
    f64 use_priority(i32 user) override;
    void activated(i32 user) override;

private:
    struct mission_sections_t;
    struct level_area_t;

    void load_start_params();
    // The load's steps, in the order build_level takes them.
    void build_level(const def_pool_t* mission, const def_pool_t* defs);
    [[nodiscard]] bool choose_area(const def_obj_t* general, const def_pool_t* defs, level_area_t* area);
    void spawn_map(const level_area_t& area, game_bridge_t* bridge);
    void set_map_purge_period(game_bridge_t* bridge);
    void setup_weather(const def_obj_t* general, const level_area_t& area);
    void spawn_avatar(const level_area_t& area, const def_obj_t* start_positions);
    void load_animals(const level_area_t& area, const mission_sections_t& sections, const def_pool_t* defs);
    // The AI environment's ambient animals server: its kinds, the area's "ambient_animals"
    // settings and the mission's ambient animals (level_ambient.cpp).
    void load_ambient_animals(const def_obj_t* area, const def_obj_t* section);
    void load_trails(const def_obj_t* trails, const def_obj_t* species);
    void lay_trail_type(mission_trail_t* trail, i32 type, bool blood, bits_server_t* bits);
    u32 place_spoor(i32 type, bool blood, const spoor_ring_t* rings, u32 ring_count, bits_server_t* bits);
    void place_checkpoints(const def_obj_t* section);
    void place_containers(const def_obj_t* section);
    // The goals' steps, in the order setup_goals takes them.
    void reset_shot_state();
    void start_minigame_clock();
    void count_animals();
    void switch_bonus_rows(const def_obj_t* goals);
    void allocate_goal_block();
    void fill_goal_slots(const def_obj_t* goals, const def_obj_t* species);
    void load_weather(const def_obj_t* general, const def_obj_t* area);
    void place_avatar(const def_obj_t* start_positions);
    void finish_by_game_type();
    void release_level();
    // The evaluation's steps (level_eval.cpp, level_bag.cpp).
    ghudhdl_t* hud_for(const char* operation, bool every_frame = false);
    static def_obj_t* profile_hunter();
    ghud_shot_stats_t shot_stats() const;
    animal_result_t* result_of(i32 animal);
    u8* award_byte(level_goal_row_t row, i32 animal) const;
    bool award(level_goal_row_t row, i32 animal, u8 points, char* text, u32 size);
    void take_zero_range();
    bool bag(i32 animal, const animal_t& body, animal_result_t* result, ghudhdl_t* hud);
    goal_slot_t* take_slot(i32 animal, i32 species);
    void any_species_icon(i32 species, goal_slot_t* slot) const;
    bool slot_left() const;
    void copy_trophy(const animal_t& body, const animal_result_t& result);
    void write_caption(char* out, u32 size) const;
    // The frame's steps (level_frame.cpp); each answers false when the handler stops there.
    bool minigame_frame(f32 dt);
    void age_score_labels(f32 dt);
    bool hunt_frame(f32 dt);
    bool check_checkpoint();
    bool time_limit_award();
    void once_a_second(f32 dt);
    bool end_of_day();
    void draw_score_labels();
    void tell_best_usable(c_item_t* before, i32 before_user);
    // The score's steps (level_score.cpp).
    const char* held_short_name() const;
    i32 bonus_value(i32 row) const;
    i32 fill_bonus_rows(ui_window_t* window) const;
    void fill_goal_rows(ui_window_t* window) const;
    void goal_text(const goal_slot_t& slot, char* out, u32 size) const;
    f32 points_factor_of(i32 animal) const;
    const def_obj_t* trophy_record_of(i32 animal) const;
    void keep_result(i32 final) const;
    void stamp_trophies() const;
};
