// The animal's brain: its picture of the world (perception levels, attractions), of itself
// (needs) and the drives made of them; once per tick it chooses an activity, or lets the mission
// script choose, and hands the resulting command to one of the animal's nineteen command
// operations, whose processors then pick the manners the body plays.
#pragma once

#include "ai/brain/ai_processor.h"
#include "ai/brain/ai_script.h"
#include "ai/brain/ai_vocabulary.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

class ai_animal_t;
class ai_environment_t;
class animal_hunter_t;
class def_obj_t;
class env_processor_t;
struct ai_command_t;
struct ai_sense_view_t;
struct ai_sensed_t;
struct c_item_t;

// Perception channels, in the order of the levels, inputs and fade and fact factors.
constexpr u32 ai_level_hunter = 0;
constexpr u32 ai_level_enemy = 1;
constexpr u32 ai_level_prey = 2;
constexpr u32 ai_level_mate = 3;
constexpr u32 ai_level_partner = 4;
constexpr u32 ai_level_rival = 5;
constexpr u32 ai_level_pain = 6;
constexpr u32 ai_level_count = 7;
constexpr u32 ai_perception_call = 7;       // the eighth perception factor
constexpr u32 ai_perception_count = 8;

// Needs, in the order of the needs and their rates.
constexpr u32 ai_need_hunger = 0;
constexpr u32 ai_need_thirst = 1;
constexpr u32 ai_need_tiredness = 2;
constexpr u32 ai_need_aggression = 3;
constexpr u32 ai_need_sex = 4;
constexpr u32 ai_need_stress = 5;
constexpr u32 ai_need_fatigue = 6;
constexpr u32 ai_need_count = 7;

// Drives, in the order they are stored (the script's conditions read them by this position).
constexpr u32 ai_drive_food = 0;
constexpr u32 ai_drive_drink = 1;
constexpr u32 ai_drive_rest = 2;
constexpr u32 ai_drive_fight = 3;
constexpr u32 ai_drive_sex = 4;
constexpr u32 ai_drive_flee = 5;
constexpr u32 ai_drive_mate = 6;
constexpr u32 ai_drive_count = 7;

// Activities the choice picks from (note: mate is 5 and flee 6, unlike the drives).
constexpr u32 ai_activity_food = 0;
constexpr u32 ai_activity_drink = 1;
constexpr u32 ai_activity_rest = 2;
constexpr u32 ai_activity_fight = 3;
constexpr u32 ai_activity_sex = 4;
constexpr u32 ai_activity_mate = 5;
constexpr u32 ai_activity_flee = 6;
constexpr u32 ai_activity_injury = 7;
constexpr u32 ai_activity_none = 8;

// Command codes of the operations, in code order.
constexpr i32 ai_cmd_move = 0;
constexpr i32 ai_cmd_wander = 1;
constexpr i32 ai_cmd_feed = 2;
constexpr i32 ai_cmd_appetite = 3;
// ai_cmd_pursue_animal (4) and ai_cmd_sex (8) come with ai_command_t.
constexpr i32 ai_cmd_drink = 5;
constexpr i32 ai_cmd_rest = 6;
constexpr i32 ai_cmd_hide = 7;
constexpr i32 ai_cmd_scrape = 9;
constexpr i32 ai_cmd_search_mate = 10;
constexpr i32 ai_cmd_flee_from_hunter = 11;
constexpr i32 ai_cmd_flee = 12;
constexpr i32 ai_cmd_attack_hunter = 13;
constexpr i32 ai_cmd_fight_animal = 14;
constexpr i32 ai_cmd_fight_tree = 15;
constexpr i32 ai_cmd_serious_injury = 16;
constexpr i32 ai_cmd_play_behavior = 17;
constexpr i32 ai_cmd_restart_script = 18;
constexpr i32 ai_cmd_none = -1;

// Command phases beyond ai_command.h's start (0), done (3) and end (4).
constexpr i32 ai_phase_running = 1;
constexpr i32 ai_phase_running2 = 2;

// Appetite kinds (the "appetite" command's argument).
constexpr u32 ai_appetite_food = 0;
constexpr u32 ai_appetite_sexual = 1;

// Bit of the latch flags.
constexpr u8 ai_latch_keep = 0x1;           // a pursue, sex or fight-animal command stays in force
// Bit of the hunter-awareness flag.
constexpr u8 ai_aware_hunter = 0x1;

constexpr f32 ai_activity_bias = 0.1f;      // the kept activity's lead outside a forced choice
constexpr f32 ai_flee_threshold = 0.8f;     // a flee drive above it wins even when not the best
constexpr f32 ai_rest_threshold = 0.3f;     // best drive below it: rest
constexpr f32 ai_rest_threshold_gender3 = 0.1f;

constexpr u32 ai_sense_kept = 4;   // others of each class sensed first at the next tick
constexpr u32 ai_sense_seed_count = 4 * ai_sense_kept;
constexpr u32 ai_sense_no_seed = 0xffffffffu;

class ai_brain_t {
public:
    // ---- perception parameters ----
    f32 fade[ai_level_count] = {};          // level decay per second, hunter ... pain ("fade_*" x 0.1)
    f32 fact[ai_level_count] = {};          // level rise per second ("fact_*" x 0.1)
    f32 perception[ai_perception_count] = {};   // multipliers of what is sensed, hunter ... pain, call
                                                //   ("fact_*_perception" x 2)
    f32 food_decay = 0.02f;                 // food attraction fall per second
    f32 call_decay = 0.05f;                 // call attraction fall per second
    // ---- call parameters ----
    f32 calls_w_time = 0.0f;                // s an answered call keeps its pull
    f32 calls_w_length_inv = 0.0f;          // 1 / "calls_w_length": C1 fall per second afterwards
    f32 calls_w_call = 0.0f;                // s after which one counted call is forgotten
    f32 call_back = 0.0f;                   // a draw below it answers a call
    i32 calls_ideal = 0;
    i32 calls_maximal = 0;
    // ---- need rates, per second, hunger ... fatigue ----
    f32 need_rise[ai_need_count] = {};      // 0.0013888889 / "fact_*"
    f32 need_fall[ai_need_count] = {};      // 0.0013888889 / "fade_*"
    f32 val_attack_probability = 0.0f;
    // ---- this tick's inputs ----
    f32 inputs[ai_level_count] = {};        // six stimulus inputs and the pain input
    f32 food_input = 0.0f;
    f32 call_input = 0.0f;
    // ---- perception levels and attractions ----
    f32 levels[ai_level_count] = {};        // hunter, enemy, prey, mate, partner, rival, pain; 0..1
    f32 food_attraction = 0.0f;             // F
    f32 call_attraction = 0.0f;             // C2
    f32 call_answer = 0.0f;                 // C1
    // ---- needs ----
    f32 needs[ai_need_count] = {};          // hunger ... stress from "val_*", fatigue from 0; 0..1
    f32 vigilance = 1.0f;                   // set by the active processor for the next tick
    // ---- call state ----
    u8 call_heard = 0;                      // a call pulls the animal
    f32 call_timer = 0.0f;                  // s since the last positive call
    i32 counted_calls = 0;
    f32 call_efficacy = 0.1f;
    f32 call_interval_timer = 0.0f;         // s since a counted call was last forgotten
    f32 call_countdown = 0.0f;              // s-like countdown to the animal's own call
    f32 attack_contact_timer = 0.0f;        // s until the next attack contact may flash
    u8 hunter_aware = 0;                    // ai_aware_hunter: the hunter can be sensed
    // ---- drives and targets ----
    f32 drives[ai_drive_count] = {};        // food, drink, rest, fight, sex, flee, mate; each tick
    f32 alertness = 0.0f;                   // 0..1: the band processor chains are chosen by
    c_item_t* partner = nullptr;            // animal items; borrowed from the AI environment's list,
    c_item_t* rival = nullptr;              //   rewritten each tick, null for none
    c_item_t* enemy = nullptr;
    c_item_t* prey = nullptr;
    // The AI environment's list indices of the others worth most to this brain at its last tick,
    // ai_sense_kept at most in each class: sensed first at the next tick, they let most of the
    // rest be passed over. ai_sense_no_seed where there is none; an index that no longer holds
    // such an animal changes nothing but the work.
    u32 sense_seeds[ai_sense_seed_count];
    // ---- choice ----
    ai_script_t script;                     // the mission script; flag bit 0: it runs
    u32 activity = ai_activity_none;        // current activity 0-8
    ai_command_t* command = nullptr;        // the running command: the animal's own record
                                            //   (ai_simple_t::command), shared with its notify; borrowed
    u8 latch = 0;                           // ai_latch_keep
    f64 last_tick = 0.0;                    // world timer s of the last tick
    f32 time_step = 0.0f;                   // s since the last tick
    ai_processor_set_t processors;          // the behaviour processors and the manner player
    ai_animal_t* animal = nullptr;          // the animal owning the brain; borrowed (its owner)

    // Binds the brain to its animal: the command record, the set's and the script's back links.
    explicit ai_brain_t(ai_animal_t* owner);
    ai_brain_t(const ai_brain_t&) = delete;
    ai_brain_t& operator=(const ai_brain_t&) = delete;

    // ---- loading (with the species) ----
    // The perception, need and call parameters from the animal's and the species' definitions;
    // the fades, facts, perceptions and starting needs of the animal's own record (when given)
    // win over its definition's, and its attack probability over its species'. False (logged) on
    // the first missing key.
    [[nodiscard]] bool load_parameters(const def_obj_t* animal_definition, const def_obj_t* species_definition,
                                       const def_obj_t* animal_record = nullptr);

    // ---- queries ----
    // The world timer's time, s; 0 outside a world.
    f64 now() const;
    // The level's hunter (the bridge's avatar), null without one.
    animal_hunter_t* hunter_of_level() const;
    // Drive of an activity 0-6 (activities and drives are ordered differently); 0 for 7 and 8.
    f32 activity_drive(u32 activity_index) const;

    // ---- the tick ----
    // The animal starts: last tick now, step 0, activity 8, command -1 in phase 3; one tick.
    void start();
    // One brain tick at the world timer's time.
    void tick();
    // One brain tick at the given time (s): addons, senses, levels, drives, command, needs.
    void tick_at(f64 time);
    // Calls the animal's command operation for the record's code; other codes do nothing.
    i32 dispatch(ai_command_t* record);
    // The seven drives from the levels, needs and attractions.
    void update_drives();
    // Keeps a latched command, or lets the script or the activity choice set one; dispatches it.
    void choose_command();
    // Chooses the activity from the drives and sets its command (phase 0) when it changes.
    void choose_activity();
    // Sets the command of a new activity, after the outgoing command's phase-4 call.
    void start_activity(u32 choice);

    // ---- perception, needs and reactions ----
    // The strongest of sight, smell and hearing of a source plus half the other two.
    f32 sense(const vec3& position, f32 visibility, f32 scent, f32 noise) const;
    // The same in the level's environment found already (its light and wind; null: none), for a
    // sense test of many points.
    f32 sense_in(env_processor_t* environment, const vec3& position, f32 visibility, f32 scent, f32 noise) const;
    // The same with what does not depend on the point taken once (the animal's sense_view).
    f32 sense_along(ai_sense_view_t* view, const vec3& position, f32 visibility, f32 scent, f32 noise) const;
    // Food and call inputs from the attractors that reach the animal; the animal's own call.
    void gather_attractors();
    // Counted calls and the answered call's pull run down.
    void update_call_state();
    // The hunter's input from the senses.
    void sense_hunter();
    // The other animals: prey, enemy, partner and rival targets and inputs; the mate input.
    void sense_animals();
    // Levels move toward the inputs; food and call attractions likewise.
    void update_levels();
    // An attacking animal close to the hunter flashes the screen and plays the contact sound.
    void check_attack_contact();
    // The needs move as the active processor says; the vigilance for the next tick.
    void update_needs();
    // A distant noise of the given amount at a point.
    void on_noise(f32 amount, const vec3& position);
    // A near noise: stress and aggression amounts at a point.
    void on_near_noise(f32 stress_amount, f32 aggression_amount, const vec3& position);
    // An attractor call of the given strength.
    void on_call(f32 strength);
    // A projectile hit of the given severity.
    void on_hit(f32 severity);

    // ---- perception's own steps ----
    // The environment's light factor (its brightness); 1.0 in a level without an environment.
    f32 light_factor() const;
    static f32 light_factor(const env_processor_t* environment);
    // Plays a reaction manner on the direct channel, its directional variant by where the point lies.
    void play_turned(u32 plain_manner, const vec3& toward);
    // The alert reaction to a noise at a point: "alert" turned toward it and the script's alert bit,
    // unless a draw above 1 - flee drive or a flight or mating keeps the animal at what it does.
    void alert_toward(const vec3& position);
    // The answer test of a positive call: the animal calls back or looks toward the hunter.
    void answer_call();
    // sense_animals over the animals of an environment (none without one).
    void sense_animals_of(const ai_environment_t* environment);
    // The environment's records of what its animals hold for the senses, up to date; null
    // when it lists none yet.
    const ai_sensed_t* sensed_records(const ai_environment_t* environment) const;
};
