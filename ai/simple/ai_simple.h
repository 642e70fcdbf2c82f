// The first concrete level of the hunted animal: it walks its body over the navigation mesh by
// the root motion of its model, turns it towards where it wants to go, keeps it on the ground,
// answers the AI environment's events and the brain's sense tests, bleeds, and carries the
// projectile target, the usable thing and the animation-event sink of the animal.
#pragma once

#include "ai/body/animal.h"
#include "ai/environment/stimulus_source.h"
#include "ai/navigation/nav_route.h"
#include "ai/simple/ai_command.h"
#include "ai/simple/ai_hit_record.h"
#include "ai/simple/ai_listed_animal.h"
#include "ai/simple/ai_senses.h"
#include "ai/simple/ai_sensed.h"
#include "ai/simple/part_hit.h"
#include "ai/simple/projectile_target.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct shootable_node_t;
class ai_environment_t;
class env_processor_t;
class nav_mesh_t;
class hit_projectile_t;

// Bits of the state flags.
constexpr u8 ai_simple_dead = 0x01;        // killed, until the death animation ends
constexpr u8 ai_simple_limping = 0x02;
constexpr u8 ai_simple_crippled = 0x04;    // seriously injured
constexpr u8 ai_simple_out = 0x08;         // out of play: the carcass, or not loaded or not on the ground
constexpr u8 ai_simple_bagged = 0x10;
constexpr u8 ai_simple_hit = 0x20;         // hit at least once
constexpr u8 ai_simple_killed_by_hit = 0x40;
constexpr u8 ai_simple_kept = 0x80;        // the one bit construction keeps

// Animation events of the model the simple animal reads: a behaviour ended on the death channel.
constexpr u32 ai_pba_ended = 0;            // event kind: the channel's behaviour ended
constexpr u32 ai_channel_death = 4;        // the death animation's channel

// Goal modes.
constexpr u8 ai_goal_point = 0;            // stand within the far radius of a fixed point
constexpr u8 ai_goal_reach = 1;            // reach a point and face the goal facing
constexpr u8 ai_goal_follow = 2;           // follow an entity
constexpr u8 ai_goal_flee = 3;             // any mode from 3 on heads away (path search)
constexpr u8 ai_goal_flee_entity = 4;      // flee from a followed entity

// Movement status values.
constexpr u32 ai_move_far = 1;             // beyond the near radius
constexpr u32 ai_move_near = 3;            // on the way, within the near radius (or a new goal)
constexpr u32 ai_move_standing = 5;        // goal mode 0: the goal point lies within the arrival radius
constexpr u32 ai_move_turning = 10;        // arrived, not yet facing or not yet within the far radius
constexpr u32 ai_move_arrived = 20;        // arrived

// The status last read that a command's new goal starts the reading from: a rise above it reads
// as the status plus 1.
constexpr u32 ai_start_normal = 10;        // a goal to reach, follow or stay at
constexpr u32 ai_start_flight = 5;         // a flight goal
constexpr u32 ai_start_attack = 4;         // an attack

// The wander goal: a point drawn around the goal's centre.
constexpr f32 ai_wander_spread = 0.9f;     // x the arrival radius x (wander factor + 1) x a draw
constexpr f32 ai_wander_far = 100.0f;      // units: the wander point is reached this close
constexpr u32 ai_wander_pullbacks = 4;     // halvings toward the centre of a point off the navigation
constexpr f32 ai_wander_near = 10000.0f;
constexpr f32 ai_wander_undrawn = -3.37e38f;   // the wander factor before its draw

constexpr f32 ai_simple_health = 100.0f;
constexpr f32 ai_simple_healing = 0.01f;             // health the bleeding of a hit loses per second, per second
constexpr f32 ai_simple_max_root_motion_sq = 90000.0f;   // a frame's root motion above 300 units is dropped
constexpr f32 ai_simple_spoor_speed = 5.0f;          // units per second above which spoor is left
constexpr f32 ai_simple_blood_rest = 20.0f;          // s between blood drops of a light bleeding
constexpr f32 ai_simple_blood_light = 0.1f;          // bleed totals up to this bleed lightly
constexpr f32 ai_strength_score_scale = 20.0f;       // another animal's strength: relative score x this + weight
constexpr f32 ai_simple_ground_period = 0.2f;        // s between ground tests; also the orientation blend
constexpr f32 ai_simple_direct_reach = 150.0f;       // units: the direct approach's last stretch
constexpr u8 ai_simple_dispatch_nesting = 4;         // arrivals dispatched inside one another at the most
constexpr f32 ai_simple_facing_tolerance = 0.34906587f;   // rad (20 degrees)
constexpr f32 ai_simple_follow_restart_sq = 6.25e6f; // a followed entity within 2500 units restarts the path
constexpr f32 ai_simple_noise_near = 1500.0f;        // units: full weight of a weapon report
constexpr f32 ai_simple_noise_far = 21250.0f;        // units: no weight
constexpr f32 ai_simple_alert_near = 250.0f;         // units: full weight of a herd alert
constexpr f32 ai_simple_alert_far = 4500.0f;
constexpr f32 ai_simple_call_reach_sq = 451562528.0f;   // squared units: a call's weight falls to 0
constexpr u32 ai_simple_contacts = 40;               // part contacts of one segment test
constexpr u32 ai_simple_hit_block = 16;              // hit records are made room for this many at a time
constexpr u32 ai_simple_source_matches = 8;         // source matches kept; the oldest goes first

// The places categories of "/defs/game.def" and the navigation categories of an animal.
constexpr u8 ai_no_places_category = 0xff;

// The animal's match of one stimulus source, kept by the source's id so that a source is
// matched against the species once.
struct ai_source_match_t {
    i32 source_id = -1;         // -1: the slot is free
    stimulus_match_t match{};   // state 0 until evaluated
};

// The brain's command and the one a notify put over it.
struct ai_command_override_t {
    ai_command_t saved;            // the command that was running; its target counted
    u8 active = 0;                 // an override is running
};

class ai_simple_t : public animal_t, public projectile_target_t, public ai_listed_animal_t {
public:
    shootable_node_t* shootable = nullptr;   // node in the level's projectile targets; null when
                                             //   not registered
    u8 state = 0;                            // ai_simple_* bits
    f32 health = ai_simple_health;
    f32 hit_count = 0.0f;
    f32 healing_factor = ai_simple_healing;
    f32 bleed_total = 0.0f;                  // the last pain step's bleeding, x 0.01
    f32 blood_timer = 0.0f;                  // s until the next blood drop
    u32 hit_part_mask = 0;                   // bit per hit part ever struck
    f32 part_damage[animal_hit_part_count] = {};
    ai_hit_record_t* hits = nullptr;         // [hit_capacity]; owned (host memory)
    u32 hit_count_records = 0;               // records held
    u32 hit_capacity = 0;
    part_hit_t* contacts = nullptr;          // [ai_simple_contacts], made at init; owned (host memory)
    // Navigation.
    u8 places_category = ai_no_places_category;   // "index" of the places category
    u8 nav_category = 1;                     // 0 "anywhere", 1 "normal", 2 "mountain"
    nav_route_t route;                       // capacity 16, limit 10, from the cell the animal stands in
    u8 route_blocked = 0;                    // the last path search found no way on
    u8 route_complete = 0;                   // the route reaches the goal's cell
    vec3 held_from{0.0f, 0.0f, 0.0f};        // where the animal stood when walls of a cell other
                                             //   than its route's head cell began to take back
                                             //   its steps, world units
    f32 held_time = 0.0f;                    // s since then, every step taken back so; 0 while not
    f32 held_ground = 0.0f;                  // units those steps asked for
    // Movement goal.
    u8 goal_mode = ai_goal_point;
    vec3 goal_point{0.0f, 0.0f, 0.0f};       // world units
    vec3 goal_centre{0.0f, 0.0f, 0.0f};      // the point set_goal was given; a wander goal is drawn
                                             //   around it, world units
    f32 wander_factor = ai_wander_undrawn;   // [-0.5, 0.5): how far this animal wanders beside the
                                             //   others (its reach is 0.45 to 1.35 arrival radii);
                                             //   drawn with its first wander goal
    c_item_t* goal_entity = nullptr;         // followed entity; counted, null for none
    vec3 goal_facing{0.0f, 0.0f, -1.0f};     // unit
    f32 arrival_radius = 0.0f;               // world units; the squares below are kept with them
    f32 arrival_sq = 0.0f;
    f32 near_radius = 0.0f;
    f32 near_sq = 0.0f;
    f32 far_radius = 0.0f;
    f32 far_sq = 0.0f;
    u8 direct_approach = 0;                  // bit 0: approach the goal directly, facing it
    u32 status = ai_move_near;               // movement status
    u32 status_read = 0;                     // the status last read; a command's new goal sets its
                                             //   start state (ai_start_*)
    u8 dispatch_depth = 0;                   // commands the movement status dispatched that still
                                             //   run, one inside another [<= ai_simple_dispatch_nesting]
    vec3 steer_point{0.0f, 0.0f, 0.0f};      // where the animal heads now, world units
    vec4 steer_plane;                        // the portal being crossed; inner side behind it
    u8 steering_mesh = 0;                    // heading for a portal of the route
    vec3 desired{0.0f, 0.0f, -1.0f};         // unit, horizontal: where the animal wants to move
    f32 approach_blend = 0.0f;               // 0..1: how hard the direct approach turns
    u8 turn_side = 0;                        // 1: the steering point lies to the right
    u8 turn_side_decided = 0;
    u8 avoid_neighbours = 1;                 // the environment turns it from its nearest neighbour
    u8 plan_path = 1;                        // the environment plans its route
    vec3 heading{0.0f, 0.0f, -1.0f};         // unit, horizontal: where the body faces
    f32 avoidance = 0.0f;                    // 0..1: how strongly it turns from a neighbour
    f32 speed = 0.0f;                        // units per second moved in the last frame
    // Ground and orientation.
    f32 ground_timer = 0.0f;                 // s since the last ground test was due; start sets
                                             //   each body of the list a phase of its own
    u32 ground_tests = 0;                    // ground tests made (the herd's frames count them)
    f32 orient_timer = 0.0f;                 // s of the orientation blend left
    quat_t orient_from;                      // orientation when the blend began
    quat_t ground_tilt;                      // the ground's turn of the body, yaw taken out
    // Brain.
    ai_command_t command;                    // the running command
    ai_command_override_t override_slot;     // set by notify codes 3 and 4
    u8 dangerous_animals = 0;                // the level's switch: a dangerous attacker can kill
    stimulus_source_t carcass;               // the species' "carcass" source
    c_item_t* mate = nullptr;                // the animal named by "mate"; counted, null for none
    ai_source_match_t source_matches[ai_simple_source_matches];   // by source id
    u32 next_source_match = 0;               // the slot a new source id takes when all are used
    vec3 call_point{0.0f, 0.0f, 0.0f};       // where the last enabled attractor was used, world units
    u8 call_heard = 0;                       // call_point holds a point
    // Hits and the carcass.
    f32 shot_damage[animal_hit_part_count] = {};   // per-part damage of the last hit
    u32 shot_mask = 0;                       // hit parts of the last hit
    f32 shot_total = 0.0f;                   // total damage of the last hit
    u8 carcass_offered = 0;                  // the referee lists the carcass for bagging
    u8 marked = 0;                           // the referee shows the animal's level marker

    // Init stage 0 (the animal body's and the contacts buffer).
    static const entity_stages_t init_stages;

    ai_simple_t();
    ~ai_simple_t() override;
    ai_simple_t(const ai_simple_t&) = delete;
    ai_simple_t& operator=(const ai_simple_t&) = delete;

    const char* get_default_name() const override { return "ai_simple"; }
    // Moves the body by the model's root motion, turns and grounds it; see the cpp.
    void handler() override;
    // Stage 0: the animal body's init, then the contacts buffer and a hit count of 0; -1 when
    // memory is short.
    i32 init(i32 stage) override;
    // Frees the hit records, the contacts buffer, the route and the sources, then the body.
    void destroy(i32 stage) override;
    // Nothing while bagged or out of play.
    void pre_draw() override;
    // Nothing while bagged; else, while the body is in view, each hit's holes and stuck
    // projectile (draw_hole), then the body.
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }

    // ---- the animal's operations ----
    // The body's load, then the places and navigation categories, the healing factor, the mate,
    // the place on the navigation mesh with the route, and the species' carcass source.
    [[nodiscard]] bool load_definition(i32 environment_index, const def_obj_t* instance,
                                       const def_obj_t* species_gender, const def_pool_t* game_pool) override;
    // Hands the definition's "script" object to the mission script; the population calls it for
    // each animal once the whole list exists, so that a mate's script is read before its
    // followers'. Nothing at this level.
    virtual void load_script(const def_obj_t* definition) { (void)definition; }
    // The hunt starts: health back to full, one movement update, and the animal joins the level's
    // projectile targets. Nothing for an animal out of play.
    void start() override;
    // An event of the AI environment (ai_event_* with the record of ai/environment/ai_events.h as
    // data); false while out of play or bagged, or for a code the animal does not take.
    bool notify(i32 code, intptr_t data) override;
    // The staggered movement decision: the followed entity's place, then the movement update.
    void move_step() override;
    // No gait is known at this level; the brain's manners tell a running one.
    bool show_dust() override { return false; }

    // ---- projectile target ----
    // The segment against the bounding sphere, then against "body" and "head"; the nearest
    // contact and its world point. Answers for a dead animal too.
    bool ray_test(const vec3* from, const vec3* to, part_hit_t* hit, vec3* point) override;
    // False while dead or out of play; otherwise ray_test into a scratch contact.
    bool ray_test_quiet(const vec3* from, const vec3* to, projectile_t* projectile, vec3* point) override;
    void get_target_position(vec3* out) override { *out = position; }
    // The target interface of an animal's entity data, for the level's list of targets.
    static projectile_target_t* target_of(void* entity_data);

    // The projectile struck: its path through the hit parts, the damage, the wound reactions,
    // the trophy keys, an instant kill and the referee's hit evaluation. Nothing while dead or
    // out of play.
    void projectile_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from, const vec3* to,
                        const vec3* point) override;
    // The same with the projectile's reading: the hit path of every projectile target.
    void take_hit(const hit_projectile_t* projectile, const vec3& from, const vec3& to, const vec3& point);

    // ---- usable thing and animation events ----
    // Bagging: "bagged_time", then the referee decides; a bagged carcass leaves the level's
    // lists and is no longer drawn.
    void activated(i32 user) override;
    // The end of the death animation turns a dying animal into a carcass (the death step).
    void on_pba_event(u32 kind, intptr_t data, u32 channel) override;

    // ---- listed animal (the AI environment's view) ----
    vec3 listed_position() const final { return position; }
    u32 listed_state() const override;
    i32 listed_kind() const override { return gender; }
    i32 listed_key() const override { return species_index; }
    f32 listed_grass_radius() const override { return sphere_radius; }
    void notify(i32 code, const void* data) override;
    void listed_start() override { start(); }
    void listed_move_step() override { move_step(); }
    // The environment has steered the animal: its movement status follows.
    void listed_movement_update() override { update_status(); }
    bool listed_steer(ai_steer_t* steer) const override;
    void set_listed_steer(const ai_steer_t& steer) override;
    u32 listed_species() const override { return static_cast<u32>(species_index); }
    u32 listed_gender() const override { return static_cast<u32>(gender); }
    void set_listed_dangerous(u8 on) override { dangerous_animals = on; }
    // The match kept for the source id; a new id takes a free slot, else the oldest, unevaluated.
    stimulus_match_t* listed_match(u32 source_id) override;
    // How the published sources reach the animal: seen within its field of view (full within
    // inner, nothing from outer on), smelt as the brain's scent test smells.
    f32 listed_sight(const vec3& point, f32 inner, f32 outer) const override;
    f32 listed_smell(const vec3& point, f32 range) const override { return scent_factor(point, range); }

    // ---- sense tests of the brain ----
    // How well the animal sees the point: 0 from 4500 units on; outside its field of view, about
    // the way it looks, the visibility falls off over 30 degrees.
    f32 sight_factor(const vec3& point, f32 visibility) const;
    // The way the animal looks (unit, level): its heading; an animal with a head turns it aside.
    virtual vec3 view_direction() const { return heading; }
    // How far a direction from the animal lies inside its field of view: 1 within it, falling to
    // 0 over 30 degrees beyond its edge.
    f32 in_view(const vec3& to) const;
    f32 in_view(const vec3& to, const vec3& view) const;
    // clamp(1 - distance / range, 0, 1).
    f32 hearing_factor(const vec3& point, f32 range) const;
    // How well the animal smells the point in the level's wind: close by in any wind, farther
    // only downwind within a narrow band along the wind.
    f32 scent_factor(const vec3& point, f32 range) const;
    // The same in the wind of the level's environment found already (null: a level without one),
    // for a sense test of many points.
    f32 scent_factor(const vec3& point, f32 range, env_processor_t* environment) const;
    // What the sense tests read whatever the point, for a test of many points in one frame.
    ai_sense_view_t sense_view(env_processor_t* environment) const;
    // sight_factor and scent_factor with the view's parts: the same answers.
    f32 sight_factor(const vec3& point, f32 visibility, const ai_sense_view_t& view) const;
    f32 scent_factor(const vec3& point, f32 range, ai_sense_view_t* view) const;
    // The three with the view's parts, the point's distance taken once: the same answers.
    ai_senses_t senses(const vec3& point, f32 visibility, f32 smell_range, f32 hearing_range,
                       ai_sense_view_t* view) const
    {
        return ai_senses(position, ai_narrow_sight(species_index), point, visibility, smell_range, hearing_range, view);
    }
    // The same of count points at once.
    void sense_points(const vec3* points, u32 count, f32 visibility, f32 smell_range, f32 hearing_range,
                      ai_sense_view_t* view, ai_senses_t* out) const
    {
        ai_sense_points(position, ai_narrow_sight(species_index), points, count, visibility, smell_range, hearing_range,
                        view, out);
    }
    // The environment processor of the bridge's environment slot, null when the level has none.
    env_processor_t* level_environment() const;
    // Health runs down by every bleeding hit for dt seconds while the bleedings heal; a kill when
    // health falls below 0. Returns the bleed total (the brain's pain).
    f32 pain_step(f32 dt);

    // ---- movement ----
    // A new goal: status 3, the radii squared; the point is also the goal's centre.
    void set_goal(u8 mode, const vec3& point, const vec3& facing, f32 arrival, f32 near_r, f32 far_r, bool direct);
    // The wander goal of a goal standing at its centre: a point drawn around the centre within
    // (wander factor + 1) x 0.9 x the arrival radius (two draws of sys_rand: the angle, then the
    // distance; the first wander goal draws the factor before them; a factor of -1 or less keeps
    // the centre and draws nothing), reached within 100 units; status 3. The arrival radius stays.
    void set_wander_goal();
    // The movement starts afresh toward the goal: the route is searched again from where the
    // animal stands and the steering follows at once.
    void restart_movement();
    // The status the command operations read: in goal mode 0 a status below 5 becomes 5 when
    // the goal point is within the arrival radius; plus 1 when it rose since the last read.
    u32 read_status();
    // The status of the goal as the animal stands now.
    u32 compute_status() const;
    // The steering point and desired direction from the route or the goal.
    void movement_update();
    // Keeps a hit record; false (reported) when memory is short.
    [[nodiscard]] bool add_hit_record(const ai_hit_record_t& record);

    // ---- what the brain adds ----
    // Perception inputs: a noise, a call and a herd alert, already weighed by distance. The
    // simple animal has no brain: they go nowhere.
    virtual void on_noise(f32 value, const vec3& position_at) { (void)value, (void)position_at; }
    virtual void on_call(f32 value) { (void)value; }
    virtual void on_near_noise(f32 first, f32 second, const vec3& position_at)
    {
        (void)first, (void)second, (void)position_at;
    }
    // The brain runs its command again (status 20 reached, a command ended by an override).
    virtual void dispatch_command() {}
    // The animal dies; by_hit sets state bit 6 first. Then the kill record runs. Dead stays set
    // until the death animation ends.
    virtual void kill(bool by_hit);
    // The brain's reaction to a hit of the severity (total damage x 0.01).
    virtual void on_hit(f32 severity) { (void)severity; }
    // Plays a manner of the processor set on a channel with a play flag; the behaviour played,
    // negative when none. The simple animal plays none.
    virtual i32 play_manner(i32 manner, i32 channel, i32 flag)
    {
        (void)manner, (void)channel, (void)flag;
        return -1;
    }
    // Plays the death manner of the body part (hit-part index) on the death channel.
    virtual void play_death(i32 part) { (void)part; }
    // The processor set's current processor, -1 without a brain.
    virtual i32 current_processor() const { return -1; }
    // Sets the mission script's hit bit.
    virtual void mark_script_hit() {}
    // Stops the mission script (clears its running bit).
    virtual void stop_script() {}
    // Drops the mate reference the brain holds besides the animal's own.
    virtual void forget_brain_mate() {}

    // ---- hits, kill, death, carcass and bagging ----
    // The kill record: the trophy record's kill keys for a death by a hit, the death manner,
    // the end of an override's command, the herd's alert and the hunter's comment. Nothing
    // when the animal is dead already.
    void kill_record();
    // The death step, run once when the death animation ends (the animation-event sink has
    // cleared dead and set out of play): the carcass scent, the emitters off, the carcass
    // offered for bagging after a death by a hit (else the marker and the projectile target
    // go), and the referee told.
    virtual void die();
    // The animal's drop; a dead or out-of-play body is then laid onto the ground's slope under
    // three samples around it. False when the animal's drop failed.
    [[nodiscard]] bool drop() override;
    // The kill zone: among the parts ever hit, the highest class (2 instant, 1 vital, 0 other),
    // within it the part with the most accumulated damage, the lower index on a tie; 0 when
    // no part was hit.
    i32 kill_zone() const;
    // The trophy record made on the first accepted hit (the animal's keys written), an object
    // of the AI environment's trophy pool; null without an environment, when the species path
    // cannot name a trophy or when memory is short.
    def_obj_t* make_trophy_record();
    // What a brain senses of this animal among the others (ai_environment_t::sensed).
    ai_sensed_t sensed_record() const;
    // Brings this animal's record among the environment's sensed ones up to date.
    void note_sensed();

protected:
    // The model's root motion of this frame, model frame, taken off the model.
    virtual vec3 take_root_motion();
    // The AI environment of the level, or null.
    ai_environment_t* environment() const;
    // The stimulus source of the attractor item the event names, found on its entity by the
    // event's accessor; null when the item or the accessor is missing.
    virtual const stimulus_source_t* attractor_source(const ai_attractor_event_t& event) const;

private:
    struct penetration_t;
    // A point of the model frame in the world, and back, as the body is drawn.
    vec3 model_to_world(const vec3& v) const;
    vec3 world_to_model(const vec3& v) const;
    // The hit part of a contact, -1 for a model part that is none.
    i32 contact_part(const part_hit_t& contact) const;
    // Fills contacts with the crossings of the prolonged flight step; their count.
    u32 list_contacts(const vec3& from, const vec3& to);
    void penetrate(u32 count, const hit_projectile_t& projectile, penetration_t* out);
    // Offers the carcass to the hunter's use, or takes the offer back.
    void offer_carcass(bool on);
    void turn_towards_desired(f32 distance, f32 dt);
    // Turns the heading about the vertical towards the direction by the degrees, at most as far.
    void turn_heading(const vec3& towards, f32 degrees);
    // Notify code 2: the attractor's source, matched once per source id; when it concerns the
    // animal, the point is kept and on_call runs weighed by the squared distance.
    bool take_attractor(const ai_attractor_event_t* event);
    void leave_spoor(f32 distance, f32 dt);
    void run_blood_timer(f32 dt);
    void test_ground(f32 dt);
    // The handler's frame of the body; see the cpp.
    void run_frame();
    // Takes back the part of a step across a wall of the cell the animal stands in; dt is the
    // step's time.
    void keep_on_navigation(const vec3& before, f32 dt);
    void blend_orientation(f32 dt);
    void update_status();
    void continue_path();
    void restart_path();
    // The navigation's wall steering of the way the animal wants to go (the avoidance is its
    // speed factor).
    void steer_from_walls(nav_mesh_t* mesh);
    // Bends a running body's heading along the nearest wall ahead of it in the cell the animal
    // stands in, by at most a turn rate over dt, the frame's time.
    void bend_body_from_walls(f32 dt);
    // The cell under the point: the route's head cell when it holds the point, else the cell
    // found there; false when the point lies off every cell.
    bool standing_cell(nav_mesh_t* mesh, const nav_step_t& head, const vec3& at, u32* index) const;
    // Times the steps that walls of a cell other than the route's head cell take back; whether
    // they have held the animal: little ground made over a while of them.
    bool held_over_time(bool walled, const vec3& before, f32 asked, f32 dt);
    // The route anew from the cell the animal stands in, when a wall of that cell (not of the
    // route's head cell) holds its steps.
    void follow_own_cell(nav_mesh_t* mesh);
    void decide_turn_side();
    void clear_override();
    bool load_navigation(const def_obj_t* instance, const def_pool_t* game_pool);
    void place_on_mesh();
    void load_carcass();
    bool take_event(i32 code, const void* data);
    void join_shootables();
    void leave_shootables();
};
