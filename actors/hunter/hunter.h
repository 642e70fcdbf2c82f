// The hunter avatar ("actors.hunter"): the player's body in a hunt. It reads the input impulses,
// walks a box-shaped character body through the physics processor (driven mostly by the root
// movement of its model's animations), stands, crouches and goes prone, looks in first person or
// from an orbit camera, tells the animals how visible, loud and smelly it is, speaks short voice
// lines, dies of a bad fall and opens the level with a loading spin and, in a free hunt, a glimpse
// of an animal. One hunter exists per level; the level controller creates and places it.
#pragma once

#include "actors/hunter/actor.h"
#include "actors/hunter/hunter_tables.h"
#include "ai/ai.h"
#include "environment/environment.h"
#include "render/render.h"
#include "rules/rules.h"
#include "ui/ingame/ingame.h"

class def_obj_t;
class def_pool_t;
class game_bridge_t;

// One voice line kind: when it may sound again and what it says.
struct hunter_voice_rec_t {
    f32 timer = -1.0f;                 // s until an immediate line may sound again; <= 0 free
    f32 timeout = hunter_voice_timeout;// s; player.def "hunters.voices.timeouts"
    const def_obj_t* sounds = nullptr; // the voice object's child of the event's name; borrowed from player.def
    i32 count = 0;                     // its "sound" keys
};

class equipment_t;
class vehicle_t;

// The orbit camera and view settings a ride or the photo pose replaces and restores.
struct hunter_view_save_t {
    f32 orbit_yaw = 0.0f;                    // degrees
    f32 orbit_pitch = 0.0f;                  // degrees: target, free and smoothed
    f32 orbit_free_pitch = 0.0f;
    f32 orbit_smooth_pitch = 0.0f;
    f32 orbit_distance = hunter_orbit_start; // world units: target, free and smoothed
    f32 orbit_free_distance = hunter_orbit_start;
    f32 orbit_smooth_distance = hunter_orbit_start;
    i32 view_mode = hunter_view_first;
    i32 return_view_mode = hunter_view_first;
};

// A weapon model the third-person body carries at one of its bones.
struct hunter_attachment_t {
    c_item_t* model = nullptr;   // the loaded model; owned (psm_free)
    i32 bone = -1;               // global bone of the body model; -1 none
};

class hunter_t : public actor_t, public anim_event_sink_t, public avatar_placement_t, public hunter_voice_t,
                 public animal_hunter_t, public grass_clearing_t, public utility_user_t, public hunter_aim_t,
                 public hud_hands_t {
public:
    // view
    i32 view_mode = hunter_view_first;        // hunter_view_*
    i32 return_view_mode = hunter_view_first; // the view the handler toggles back to
    u8 free_flight = 0;                       // no gravity; moves along the full view direction
    vec3 eye_offset;                          // eye above the eye base, from the "camera" bone
    mutable placement_t last_camera;          // written by every get_camera
    // posture
    i32 posture_change = 0;                   // hunter_change_*: a posture change under way
    i32 posture = -1;                         // hunter_posture_*; -1 until the first is set
    i32 previous_posture = -1;
    i32 move_state = hunter_still;            // applied movement state 0..7
    i32 wanted_move_state = hunter_still;     // asked by this frame's input
    u8 run_toggle = 0;                        // flipped by "run_toggle"
    i32 view_transition = 0;                  // direction of a running view transition, 0 none
    f32 transition_progress = 0.0f;           // 0..1
    // utility (hunter_utility.cpp); view_transition and transition_progress run its transitions
    i32 utility_request = 0;                  // > 0 enter, < 0 leave, 0 none
    c_item_t* utility_source = nullptr;       // the utility climbed on or asked for; counted
    utility_rec_t utility;                    // the record of the utility climbed on or asked for
    i32 utility_kind = utility_teleport;      // utility_* kind of entry
    vec3 utility_saved;                       // where the hunter stood when it climbed on
    vec3 transition_from;                     // world units: start of the running utility transition
    vec3 transition_to;                       // world units: its end
    vec3 transition_from_angles;              // degrees
    vec3 transition_to_angles;                // degrees
    // hands
    c_item_t* items[hunter_max_items] = {};   // hand items of the hunt, in the equipment list's order; counted
    i32 current_item = -1;                    // index into items; -1 none
    i32 item_count = 0;
    i32 pending_item = -1;                    // selected once the current item is stowed; -1 none
    c_item_t* weapon = nullptr;               // the one weapon; counted, null without one
    char pending_weapon[hunter_def_name_size] = {};  // definition a weapon change waits to take
    i32 pending_weapon_flag = 0;              // the waiting change's flag
    u8 weapon_change_pending = 0;             // pending_weapon holds a change (an empty name unarms)
    i32 pending_hands = -1;                   // use_item mode waiting for the other hand; -1 none
    u8 waiting_for_hands = 0;                 // items are lowered before the external view
    u8 arms_hold = 0;                         // the arm behaviour playing holds at its end
    hunter_attachment_t attachments[hunter_attach_count];   // weapon models the body carries
    i32 weapon_pose = -1;                     // body behaviour of the weapon's photo pose
    u8 moved_this_frame = 0;                  // the body was pushed this frame
    // head bob
    f32 bob_direction = 1.0f;                 // +1 or -1
    f32 bob_phase = 0.0f;                     // [-0.6, 0.6]
    u8 moving = 0;                            // a movement key is held this frame
    f32 bob_speeds[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};  // player.def "wobble": walk, run, crouch, prone, strafe
    i32 bob_kind = hunter_bob_walk;           // index of bob_speeds
    // sound
    intptr_t ladder_sound = 0;                // host sound, looped; owned
    mutable quat_t recoil;                    // applied once to the next camera placement
    mutable u8 recoil_pending = 0;
    f32 slide_timer = -1.0f;                  // s of steep-slope sliding left; < 0 none
    vec3 slide_direction;                     // down the slope, level
    vec3 slide_velocity;                      // world units per s
    f32 airborne_time = 0.0f;                 // s since the last ground contact
    u8 on_ground = 0;                         // set by accept_contact, cleared every step
    u8 was_on_ground = 0;                     // on_ground of the step before
    // model
    c_item_t* body_model = nullptr;           // behaviour instance of the third-person body; counted
    i32 behaviors[hunter_behavior_count];     // body behaviour indices, in hunter_behavior_names order
    i32 camera_bone = -1;                     // bone "camera" of the body model
    vec3 eye_base;                            // from where the eye offset is measured
    f32 orbit_yaw = 0.0f;                     // degrees, [0, 360)
    f32 orbit_pitch = 0.0f;                   // target pitch, degrees
    f32 orbit_free_pitch = 0.0f;              // the pitch the camera search found free
    f32 orbit_smooth_pitch = 0.0f;            // the pitch shown
    f32 orbit_distance = hunter_orbit_start;  // target distance, world units [50, 750]
    f32 orbit_free_distance = hunter_orbit_start;
    f32 orbit_smooth_distance = hunter_orbit_start;
    // perception
    f32 water_depth = hunter_dry;             // hunter_dry when out of water
    f32 water_surface = hunter_dry;
    u8 underwater_tint = 0;                   // the rider's camera holds the water colour
    f32 scent_level = hunter_scent_rest;      // 0.8 at rest; cover scent lowers it
    f32 scent_rate = 1.0f;                    // per s while a scent works
    u8 scent_active = 0;
    u8 touch_pending = 0;                     // raised by the head bob, used by the next contact
    u8 footstep_pending = 0;                  // raised by the model's "f" events
    f32 touch_timer = 0.0f;                   // s until a touch sound may play again
    intptr_t crawl_sounds[2] = {0, 0};        // host sounds; owned
    i32 pending_voice = hunter_voice_none;    // a delayed line waiting, or hunter_voice_none
    f32 voice_delay = 0.0f;                   // s until it sounds
    // data
    c_item_t* player_def = nullptr;           // "/defs/player.def"; counted and locked for the hunter's life
    const def_pool_t* defs = nullptr;         // its pool while locked
    const def_obj_t* footsteps[hunter_matter_count] = {};   // by matter; borrowed from player.def
    const def_obj_t* touches[hunter_matter_count] = {};
    const def_obj_t* effects[hunter_effect_count] = {};     // death, (none), ricochet, bullet_hit, bullet_wood
    hunter_voice_rec_t voices[hunter_voice_count];
    // level start
    vec3 start_angles;                        // view angles saved while the spin runs
    f32 spin_angle = 0.0f;                    // degrees; 0 before the first draw, hunter_spin_done after
    c_item_t* glimpse_animal = nullptr;       // animal shown at a free hunt's start; counted
    f32 glimpse_timer = -1.0f;                // s
    vec3 glimpse_camera;                      // where the glimpse is seen from
    vec3 glimpse_target;                      // the animal's place raised by 75
    u8 glimpse_fade = 0;                      // the black flash of the glimpse's end started
    // vehicle (hunter_riding.cpp)
    c_item_t* vehicle = nullptr;              // counted; null on foot
    i32 vehicle_state = 0;                    // hunter_ride_*; negative while getting off
    f32 mount_timer = 0.0f;                   // runs from 1.0 to 0 at twice the frame time
    i32 ride_behavior = -1;                   // body behaviour of the mount or the dismount
    vec3 dismount_position;                   // world units: where the dismount puts the hunter
    hunter_view_save_t ride_saved;            // orbit and view settings from before the ride
    // photo pose (hunter_pose.cpp)
    u8 posing = 0;                            // the trophy photo pose is on
    vec3 pose_target;                         // world units: what the orbit camera looks at in the pose
    hunter_view_save_t pose_saved;            // orbit and view settings from before the pose
    u8 death_requested = 0;                   // a fatal fall or drowning; the handler dies
    u8 carcass_published = 0;                 // the dead hunter's scent is out for the animals
    void* carcass = nullptr;                  // the "carcass" stimulus_source_t; owned (host memory, hunter_links.cpp)
    vec3 pending_move;                        // model frame: root movement and pushes of this frame
    u8 geom_inserted = 0;                     // the geom is in the physics processor
    cd_geo_box_t* room_boxes[3] = {};         // per posture, the box of the room test; owned (counted)
    // as the animals see him (hunter_animal.cpp)
    u32 animal_flag_word = animal_hunter_aware;   // animal_hunter_aware: sensed, comments on size

    static const entity_stages_t init_stages;     // stage 0
    static const entity_stages_t destroy_stages;  // stage 0

    hunter_t();
    ~hunter_t() override;

    // Stage 0 builds the body, loads "/defs/player.def" and the third-person model; -1 (with an
    // error) when either cannot be had, and the processor discards the hunter.
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    void handler() override;
    void pre_draw() override;
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }
    // The eye: first person, orbit or glimpse camera; kept in last_camera.
    void get_camera(placement_t* out) const override;
    // actor_t's placing, then the entity takes the geom's position.
    void place_on_ground(const vec3& point) override;
    // The level's start: on the ground below point, facing angles, the eye set up there.
    void place_avatar(const vec3& point, const vec3& angles) override;

    // Geom owner (the physics step and the character mover).
    void on_contact(const cd_hit_t* hit, u32 side) override;
    bool test(vec3* move, quat_t* turn) override;
    void on_step(float dt) override;
    bool accept_contact(u32 kind, vec3* velocity, vec3* angular, const cd_hit_t* impact) override;
    // Behaviour events of the body model.
    void on_pba_event(u32 kind, intptr_t data, u32 channel) override;

    // ---- movement, posture and camera ----
    bool is_running() const { return move_state == hunter_run || move_state >= hunter_run_left; }
    bool is_dead() const { return posture == hunter_dead; }
    // Body behaviour for a posture and movement state, or -1 (dead and still or walking).
    i32 choose_body_behavior(i32 p, i32 state) const;
    // Changes the posture when the body fits; false, silently, when there is no room.
    bool set_posture(i32 p);
    // Sizes the box for a posture and puts it (and the entity) at position.
    void apply_posture_geom(const vec3& at, i32 p);
    // Starts the change to posture p with the box raised to fit it: the geom, the change state
    // and the idle of a hunter standing still. set_posture runs it once the body fits; rising
    // out of deep water runs it at once.
    void begin_posture_change(i32 p);
    // Keeps the water's depth and surface at the hunter's position (the dry marker out of
    // water), rises a posture or drowns in deep water; true when the step is to be refused.
    bool wade();
    void update_head_bob(f32 dt);
    // With a rotation, it joins the recoil for the next camera; with null the recoil is reset.
    void add_recoil(const quat_t* q);
    void toggle_external_view(bool flag);
    // Draws the third-person body tilted to the ground under it.
    void draw_body();

    // ---- items and weapon ----
    // Takes the hunt's equipment from the profile's equipment list: the weapon and up to
    // hunter_max_items hand items; vehicles are left to create_vehicles.
    void set_item();
    // Makes the item at index current, lowering a raised one first.
    void select_item(i32 index) override;
    // The item menu's choice: the current one toggles, another is selected.
    void select_item_slot(i32 index) override;
    // Mode hunter_use_weapon toggles the weapon, hunter_use_item the current item, each once
    // the other hand is stowed and the first-person view is up.
    void use_item(i32 mode);
    // Puts the weapon of a definition (null or empty: none) in the hands' reach once both hands
    // are stowed; the old weapon's rounds are kept under "temp_ammo".
    void change_weapon(const char* def_name, i32 flag) override;
    // The HUD's menu suspends the weapon and the item in hand and resumes them, unless the
    // hunter is dead or posing, whose view keeps them suspended.
    void suspend_hands(bool suspended) override;
    // Plays a body behaviour on the arms channel, held at its end when hold is set.
    void find_behavior(const char* name, bool hold);
    // Neither hand is changing.
    bool hands_ready() const;
    // Drops the weapon and every item.
    void release_items();
    // Loads the weapon's carried model onto the pistol or long-gun bone of the body.
    void attach_weapon_models(const def_obj_t* weapon_def);
    // The body model and the weapon models it carries.
    void draw_body_model();
    // The current item, or null.
    equipment_t* get_item() const;
    // The weapon, or null.
    equipment_t* get_weapon() const;
    // The held weapon's "zero_range" in yards; 0 without a zeroed weapon.
    i32 held_zero_range() const override;
    // The "short" name of the item in the hands; empty when they are empty.
    const char* held_short_name() const override;
    bool uses_things() const override { return !is_dead(); }

    // ---- perception, voice and effect sounds ----
    f32 get_visibility() const;
    f32 get_scent() const { return scent_level; }
    f32 get_noise() const;
    void apply_cover_scent(f32 amount, f32 rate);
    void update_scent(f32 dt);
    // A voice event 0..14: 0 to 8 wait their timeout (0 and 1 only sometimes), 9 to 14 sound at
    // once and then rest.
    void say(i32 event) override;
    // An animal's attack kills him as any other death does.
    void hunter_die() override { die(); }
    // Effect 1 ricochet, 2 bullet_hit, 3 bullet_wood, at a place or the listener's.
    void play_effect_sound(i32 index, const vec3* at);
    void play_hit_feedback() override;

    // ---- as the animals see him (hunter_animal.cpp) ----
    u32 hunter_flag_word() const override { return animal_flag_word; }
    // The posture: a dead hunter (hunter_dead, the silent state) speaks no comment.
    i32 hunter_state() const override;
    bool hunter_riding() const override;
    bool hunter_raised() const override;
    vec3 hunter_position() const override { return position; }
    f32 hunter_visibility() const override { return get_visibility(); }
    f32 hunter_scent() const override { return get_scent(); }
    f32 hunter_noise() const override { return get_noise(); }

    // ---- as the grass sees him (hunter_links.cpp) ----
    // A dead hunter lies in a grass-free disc of grass_avatar_radius around his position.
    i32 grass_discs(const vec3& min, const vec3& max, vec4* out, i32 capacity) const override;

    // ---- utilities (hunter_utility.cpp) ----
    // Climbs onto a utility of kind utility_* with its record; false when refused. In the
    // external view or with a raised hand the request stays pending and is true.
    [[nodiscard]] bool enter_utility(const utility_rec_t& record, i32 kind, c_item_t* source) override;
    // Climbs off to the saved position; false when the body does not fit there.
    [[nodiscard]] bool leave_utility() override;
    bool utility_settled() const override;
    bool on_utility() const override { return view_mode == hunter_view_utility; }
    vec3 user_position() const override { return position; }
    vec3 user_angles() const override { return angles; }

    // ---- riding (hunter_riding.cpp) ----
    // Gets on a vehicle (its item) with the body behaviour of that name; false (with an error)
    // when the body has no such behaviour. The ride begins once both hands are stowed.
    [[nodiscard]] bool mount(c_item_t* vehicle_item, const char* behavior);
    // Gets off at the ground below spot; false when the behaviour is missing, the ground there is
    // not walkable or the way to it is blocked.
    [[nodiscard]] bool dismount(const char* behavior, const vec3& spot);
    // The orbit look while riding; "item_activate" asks the level controller to activate.
    void handle_riding_input(f32 dt);
    // The underwater tint of a rider's orbit camera: the water column under the rider gives the
    // surface; a camera at or below the surface + 17 holds the water colour on the screen, once,
    // and one above it again lets it fade out over 0.7 s.
    void tint_riding_camera(const vec3& camera);

    // ---- death and level start ----
    // Poses for the trophy photo (on) or ends the pose; only a change acts.
    void photo_pose(bool on);
    void die();
    // Creates the vehicles of the profile's equipment list.
    void create_vehicles();
    // The voice lines of the profile's third-person model from player.def's "hunters" section:
    // each event's record, its number of sounds and its timeout.
    void load_voices(const def_obj_t* hunters);

private:
    [[nodiscard]] bool build_body();
    [[nodiscard]] bool load_player_def();
    void count_sounds(const def_obj_t* section, const def_obj_t** table, bool by_matter);
    [[nodiscard]] bool load_body_model(const def_obj_t* hunters);
    void handle_input(f32 dt);
    void handle_hand_input();
    // The weapon's and the current item's own input.
    void run_item_inputs();
    // The hands' part of the handler: a pending item, hands mode and weapon change.
    void run_hands();
    bool hands_stowed() const;
    // The weapon's crosshair may show (its sights are ready).
    bool weapon_sights_ready() const;
    // Lowers what is raised before the external view; true when the view must wait for it.
    bool lower_hands_for_view();
    void cycle_weapon();
    // The posture "cam_prone" asks for: a raised bow is lowered first, and while the bow
    // changes hands the hunter only crouches.
    i32 prone_with_bow();
    void free_attachments();
    void on_arms_event(u32 kind);
    void handle_look(f32 dt);
    void handle_move(f32 dt);
    void dead_step(f32 dt);
    // The orbit control of the external view: mouse and keys turn, pitch and zoom it.
    void orbit_input(f32 dt);
    // Lowers what is raised in either hand; true while a hand is not yet stowed.
    bool lower_hands();
    // Carries out a pending utility request once nothing else runs.
    void run_utility_request();
    // One frame of a running utility transition.
    void run_utility_transition(f32 dt);
    // Starts a transition segment from the current place to a place and view angles.
    void start_segment(const vec3& to, const vec3& to_angles);
    // The next 35-unit climb segment towards a point; false when nearer than one segment.
    bool next_climb_segment(const vec3& towards);
    // Off the utility at once: back at the saved position with the foot's view angles.
    void drop_off_utility();
    // Keeps the utility item climbed on or asked for (one reference); null lets it go.
    void hold_utility(c_item_t* source);
    // The camera's place on the utility: the position plus the camera distance and offset.
    vec3 utility_camera_place() const;
    // The standing place on the utility: the position plus the offset along the view.
    vec3 utility_stand_place() const;
    // Moves the geom (out of the physics while on a utility) to a place and re-hashes it.
    void move_geom(const vec3& at);
    // The riding steps of the handler.
    void run_riding(f32 dt);
    // Ends a dismount whose behaviour has ended: the hunter stands at the dismount position.
    void finish_dismount();
    // The ridden vehicle's interface, or null.
    vehicle_t* ridden() const;
    void save_view(hunter_view_save_t* out) const;
    void restore_view(const hunter_view_save_t& saved);
    void run_view_transition(f32 dt);
    void run_voices(f32 dt);
    void follow_root_motion();
    // Ends the fall of a hunter who dropped far below the level's lowest ground (a fatal fall).
    void check_floor();
    void step_spin();
    void finish_spin(game_bridge_t* b);
    void start_glimpse();
    void run_glimpse(f32 dt);
    // One of a sound record's "sound" keys at random; the record's "count" says how many it has.
    void play_random(const def_obj_t* record, f32 volume, const vec3* at) const;
    // One of the first count "sound" keys of a record at random (the voice records keep their
    // count beside the record, which player.def writes without one).
    void play_one_of(const def_obj_t* record, i32 count, f32 volume, const vec3* at) const;
    void show_hat(psm_t* psm, const char* list, i32 hat);
    // The eye base, the eye offset and the orbit camera's free pitch and distance for this frame.
    void update_eye();
    // Holds the water colour on the screen (under) or lets it fade out; only a change acts.
    void show_underwater_tint(bool under);
    void search_orbit(const vec3& target);
    vec3 orbit_position(const vec3& target, f32 pitch, f32 distance) const;
    pba_inst_t* instance() const { return body_model ? static_cast<pba_inst_t*>(body_model->data) : nullptr; }
    f32 body_height() const;
    game_bridge_t* bridge() const;
};

// The hunter interface of an avatar entity, or null for another kind.
hunter_t* hunter_of(entity_base_t* entity);
// The compass key of a heading in degrees: north, west, south, east by quarters around 0.
const char* hunter_compass(f32 heading);
// Yards of a world distance, rounded down to tens.
i32 hunter_glimpse_yards(f32 distance);
// The glimpse's HUD line ("@@g_ht_glimpseanimal@@" localised) naming the yards and the
// compass word; always terminated within size.
void hunter_glimpse_text(i32 yards, const char* compass_key, char* out, u32 size);
