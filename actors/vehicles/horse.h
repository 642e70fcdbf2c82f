// The horse the hunter can ride; registered as "actors.horse". It moves by the root motion of
// the behaviours its instance plays from "/mdl/vehicles/horse/horse.pba": the rider's input
// chooses gaits, three probes keep it on the ground, ground it cannot walk on turns into a
// back-off, and left alone it stands, grazes and twitches.
#pragma once

#include "actors/hunter/actor.h"
#include "actors/vehicles/vehicle.h"
#include "ai/ai.h"
#include "render/render.h"

class cd_geo_box_t;
class cd_geo_compound_t;
class hunter_t;
struct map_object_t;

constexpr i32 horse_slot_count = 29;          // behaviour slots, by the horse_slot_e order
constexpr i32 horse_behavior_names = 28;      // names resolved at load; slot 3 copies slot 2

// Behaviour slots.
enum horse_slot_e : i32 {
    horse_mount, horse_dismount, horse_stand, horse_stand_between, horse_walk, horse_backwalk,
    horse_gallop, horse_leap, horse_turn_left, horse_turn_right, horse_bolt, horse_backoff,
    horse_backoff_fwd, horse_shake, horse_tail_flip, horse_tail_flip1, horse_ears, horse_chew,
    horse_earl, horse_earr, horse_eyes, horse_eyel, horse_eyer, horse_sniff, horse_stand_ll,
    horse_stand_lr, horse_stand_scrape, horse_stand_graze_scrape, horse_stand_graze
};

// Move requests of the input.
constexpr i32 horse_move_none = 0;
constexpr i32 horse_move_walk = 1;
constexpr i32 horse_move_gallop = 2;
constexpr i32 horse_move_back = 3;

// Modes of set_gait.
constexpr i32 horse_start_blend = 0;      // after a transition, not forced
constexpr i32 horse_start_forced = 1;     // after a transition, forced
constexpr i32 horse_start_now = 2;        // at once, at full weight

// Icon codes of the map object.
constexpr i32 horse_icon_parked = 49;
constexpr i32 horse_icon_ridden = 50;

constexpr f64 horse_use_reach_sq = 15625.0;   // 125 units, squared
constexpr f32 horse_turn_limit = 40.0f;       // degrees per second of turn_rate, either way
constexpr f32 horse_leap_chance = 0.015f;     // a gallop cycle turns into a leap below this

class horse_t : public actor_t, public vehicle_t, public activatable_t, public anim_event_sink_t {
public:
    // owner_flags (geom_owner_t): geom_owner_wants_step only.
    f32 gallop_timer = 0.0f;                  // s until a twitch over the gallop, 15 to 30
    f32 twitch_timer = 0.0f;                  // s until the next twitch, 5 to 10
    i32 reaction = -1;                        // behaviour of the running reaction, -1 none
    u8 reaction_forced = 0;                   // the reaction replaced the gait (bolt, back-off)
    vec3 shown_orientation;                   // degrees; what the rider is told, eased
    f32 shown_height = 0.0f;                  // world units; what the rider is told, eased
    vec3 pending_turn;                        // degrees; the yaw of a turn in place still to take
    vec3 bone_turn;                           // (0, yaw, 0): the turn the playing animation gives
    vec3 box_size{35.0f, 50.0f, 35.0f};       // the body box, full size
    cd_geo_compound_t* compound = nullptr;    // the body and the long box; the geom (counted there)
    cd_geo_box_t* long_box = nullptr;         // neck and head reaching forward; borrowed from the
                                              //   compound, which holds its reference
    i32 move_request = horse_move_none;       // horse_move_*
    i32 turn_request = 0;                     // 0 none, 1 left, 2 right (in place, standing)
    i32 gait = -1;                            // current slot
    i32 mount_bone = -1;                      // "f00k" of the horse model
    i32 horse_bone = -1;                      // "Bone84" of the horse model
    f32 turn_rate = 0.0f;                     // degrees per second, positive to the left
    vec3 ground_position;                     // where the model is drawn
    vec3 ground_orientation;                  // degrees; how it is drawn
    c_item_t* behavior = nullptr;             // behaviour instance, one channel; counted
    f32 fall_timer = 0.0f;                    // s since the last ground contact
    u8 moving = 0;                            // the last frame's animation moved the horse
    map_object_t* map_object = nullptr;       // the level controller's record; held by the controller
    u8 engaged = 0;                           // a rider is on
    u8 rider_seated = 0;                      // the rider is drawn on the horse
    intptr_t walk_sound = 0;                  // host sounds, looped; owned
    intptr_t walk_water_sound = 0;
    intptr_t run_sound = 0;
    intptr_t run_water_sound = 0;
    i32 slots[horse_slot_count];              // horse behaviour of each slot, -1 none
    u8 active = 0;                            // placed at init; else handler and drawing idle
    u8 in_water = 0;                          // the ground under the horse lies under water
    u8 sound_refresh = 0;                     // the gait sounds are to be chosen again
    u8 stalled = 0;                           // the last motion check held the horse on ground it
                                              //   refuses: its gait plays in place, unheard

    // The rider's behaviour of each slot in the hunter's model, -1 none; one table for all
    // horses, filled by the first load.
    static i32 rider_behaviors[horse_slot_count];

    static const entity_stages_t init_stages;     // stage 0 (after object_e's)
    static const entity_stages_t destroy_stages;  // stage 0

    horse_t();
    ~horse_t() override;
    horse_t(const horse_t&) = delete;
    horse_t& operator=(const horse_t&) = delete;

    const char* get_default_name() const override { return "actors.horse"; }
    // Stage 0 loads the body and places it beside the hunter; a load failure fails the init
    // (-1), a placing failure leaves the horse inactive.
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    void handler() override;
    void pre_draw() override;
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    // ---- the vehicle operations the hunter calls ----
    // (position x, shown_height, position z).
    void get_position(vec3* out) const override;
    void get_orientation(vec3* out) const override { *out = shown_orientation; }
    // Reads the rider's input: move and turn requests, the turn rate, gait starts while standing.
    void drive() override;
    // The rider takes its seat: drawn from now on, the horse plays "mount" at once.
    void mount_complete() override;
    // The rider is set: engaged, the ridden icon.
    void rider_setup() override;
    // The rider is off: the parked icon.
    void dismount_done() override;
    f32 get_scent() const override { return 1.0f; }
    f32 get_noise() const override;
    f32 get_visibility() const override;
    // -1 while a forced reaction runs; else the rider's behaviour of the gait.
    i32 get_rider_behavior() const override;
    const char* get_class_name() const override { return "actors.horse"; }

    // ---- activation ----
    // 0.0 engaged; -1.0 with busy hands or beyond 125 units; else the squared distance from
    // the hunter to the centre of the collision geom.
    f64 use_priority(i32 user) override;
    void activated(i32 user) override;

    // ---- physics ----
    // Blocks a motion the animation did not ask for, or onto ground the horse refuses.
    bool test(vec3* move, quat_t* turn) override;
    // Gravity once the horse has been off the ground 0.05 s.
    void on_step(float dt) override;
    void apply_forces() override {}
    bool accept_contact(u32 kind, vec3* velocity, vec3* angular, const cd_hit_t* impact) override;

    void on_pba_event(u32 kind, intptr_t data, u32 channel) override;
    // The sink of a horse's item data; null for null or an entity of another kind.
    static anim_event_sink_t* sink_of(void* owner_data);

    // ---- gaits ----
    // Starts the behaviour of a slot in a mode (horse_start_*), taking the turns in place, the
    // standing step between backwards and forwards, the sounds and the rider's behaviour.
    void set_gait(i32 slot, i32 mode);
    // Starts a reaction: kind < 0 backs off forward, > 0 backs off, 0 twitches (80 %) or bolts.
    void react(i32 kind);
    // Adds a twitch over the current behaviour: the behaviour added, -1 when none was.
    i32 add_twitch();

    // ---- ground ----
    // Follows the ground at a rotation: bone_turn, ground_position, ground_orientation, water.
    void follow_ground(const vec3& rotation);
    // Whether the horse fits at an orientation where it stands; when it does, the geom takes it.
    bool fits(const vec3& rotation);
    // Whether the ground carries the horse at p turned by rotation: 0 yes, -1 not under itself,
    // +1 not 60 units ahead.
    i32 test_ground(const vec3& p, const vec3& rotation) const;

private:
    [[nodiscard]] bool load();
    [[nodiscard]] bool build_body();
    [[nodiscard]] bool place();
    void find_rider_behaviors(hunter_t* h);
    void update_gait_sounds(i32 slot);
    // Holds the horse in place on refused ground (its gait sounds and hoof steps fall silent)
    // or lets it go on (they are chosen again).
    void set_stalled(bool held);
    void choose_next_gait();
    void choose_idle();
    void play_hoof(const char* text);
    void set_map_object(i32 icon);
    void turn_and_follow(f32 dt);
    void ease_shown(f32 dt);
    void follow_root_motion();
    void run_timers(f32 dt);
    void create_sounds();
    hunter_t* rider() const;
    pba_inst_t* instance() const;
    physproc* physics() const;
};

// The horse behind an entity, or null for another kind.
horse_t* horse_of(entity_base_t* e);
