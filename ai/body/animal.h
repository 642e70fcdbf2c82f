// The abstract body of every hunted animal: the species data read from "/defs/game.def", the
// animated model and its hit parts, the sounds, the spoor and blood settings, the breath and dust
// around the body, the view states of its drawing and the trophy record. The simple animal
// derives from it and fills the movement, the hits and the commands; it is never made itself.
#pragma once

#include "ai/simple/ai_hit_record.h"
#include "module/base/activatable.h"
#include "module/base/object_e.h"
#include "render/render.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
class def_obj_t;
class def_pool_t;
class cd_geo_t;
class particle_system_t;
class bits_server_t;
class game_bridge_t;
class game_world_t;
class pba_inst_t;
class randomizer_t;
struct ai_command_t;      // the brain's command record: code, phase, argument

// An animal model's matrix: scaled, turned, then moved to the position (row vectors).
mat4 animal_model_matrix(const vec3& at, const quat_t& turn, const vec3& scale);

// Counts of the species tables.
constexpr i32 animal_interaction_count = 13;   // "species_interaction" coefficients
constexpr i32 animal_sound_count = 13;         // species sounds, by slot below
constexpr i32 animal_hit_part_count = 14;      // hit parts of the model, by animal_part_names
constexpr i32 animal_comment_none = 15;        // no hunter comment pending
constexpr u32 animal_path_size = 512;          // species path buffer, characters

// Sound slots.
enum animal_sound_t : i32 {
    animal_s_dirt1, animal_s_dirt2, animal_s_grass1, animal_s_grass2, animal_s_lvs1, animal_s_lvs2,
    animal_s_snow1, animal_s_snow2, animal_s_water1, animal_s_water2, animal_s_drop1, animal_s_drop2,
    animal_s_specific
};
// Keys of the sound slots, in slot order.
extern const char* const animal_sound_keys[animal_sound_count];
// The sound of an animal that runs into the hunter (played by its brain, each contact a sound of
// its own that the host lets go once played).
constexpr const char* animal_contact_sound = "/sounds/animals/an_drop_v2.ogg";
// Names of the hit parts in the model, in hit-part order; "body" and "head" stay shown, every
// part from "lod" on is hidden.
extern const char* const animal_part_names[animal_hit_part_count];

// View states.
constexpr i32 animal_view_none = 0;   // not in view
constexpr i32 animal_view_far = 2;    // in view, far
constexpr i32 animal_view_near = 3;   // in view, near: effects, sounds, ground following

// Bits of the body flags.
constexpr u8 animal_body_geom_owned = 0x1;     // the carcass box is built and owned
constexpr u8 animal_body_geom_inserted = 0x2;  // the carcass box is in the physics processor
constexpr u8 animal_body_drawn = 0x4;          // drawn in the last frame
constexpr u8 animal_body_pose_changed = 0x8;   // pose changed since last drawn

// Entity and object flags every animal carries.
constexpr u32 animal_eflag = 0x80;             // eflags bit 7
constexpr u8 animal_object_flag = 0x4;         // flags bit 2: on the pre-draw list (blob shadow)

// Use priority: positive only within 160 world units of the hunter.
constexpr f64 animal_use_reach_sq = 25600.0;

// Energy and damage coefficients of one hit part, read from the species with the part name as
// prefix.
struct animal_part_coef_t {
    f32 e_hit = 0.0f;        // energy absorbed on entering or leaving the part
    f32 e_perpixel = 0.0f;   // energy absorbed per world unit inside the part
    f32 d_hit = 0.0f;        // damage on entering or leaving
    f32 d_permeter = 0.0f;   // damage per world unit inside
    u8 vital = 0;            // a hit here may kill by bleeding
    u8 instant = 0;          // a hit here kills at once
};

class animal_t : public object_e, public anim_event_sink_t, public activatable_t {
public:
    c_item_t* model = nullptr;                 // behaviour instance of the species "model"; counted
    i32 env_index = -1;                        // slot in the AI environment
    vec3 sphere_centre{0.0f, 0.0f, 0.0f};      // bounding sphere, model frame
    f32 sphere_radius = 0.0f;                  // world units, scale applied
    vec3 box_size{0.0f, 0.0f, 0.0f};           // extent of "body" and "head", scale applied
    vec3 box_offset{0.0f, 0.0f, 0.0f};         // centre of that extent, root-bone space
    vec3 scale{1.0f, 1.0f, 1.0f};              // combined: instance "scale" x species "scale"
    f32 scale_length = 0.0f;                   // |scale|
    vec3 instance_scale{1.0f, 1.0f, 1.0f};     // the instance's own "scale"
    // What another animal's senses weigh this one by, side by side: a herd's animals read them of
    // every other as they sense.
    i32 species_index = 0;                     // species "index"
    i32 gender = 0;                            // species and gender "gender"
    f32 score = 0.0f;                          // instance "score"
    f32 weight = 0.0f;                         // instance "weight"
    f32 score_max = 1.0f;                      // species "score_max"
    u8 dangerous = 0;                          // species and gender "dangerous"
    f32 interaction[animal_interaction_count] = {};   // "species_interaction" x 0.1
    f32 points_factor = 0.0f;                  // starts at the score; "points_factor" of the trophy
    i32 root_bone = -1;                        // model bone of species "root_bone", -1 none
    quat_t root_rotation;                      // inverted, normalised rest rotation of the root bone
    u8 has_root_bone = 0;
    u8 bonus_tag = 0;                          // instance "bonus_tag"
    i32 pending_comment = animal_comment_none; // voice event the hunter speaks at the next near view
    i32 ground_surface = 0;                    // matter code under the animal, set by drop
    f32 spoor_counter = 0.0f;                  // world units walked since the last spoor mark
    f32 spoor_distance = 0.0f;                 // world units between spoor marks
    i32 trail_type = -1;                       // spoor trail of the level's trail table, -1 none
    i32 blood_trail_type = -1;                 // "blood_trail" or "nogore_blood_trail"
    i32 hole_bit = -1;                         // impact bit "blood_hole" or "bullet_hole"
    char* species_path = nullptr;              // "species:type"; owned (host memory)
    u32 species_path_length = 0;               // characters, without the terminator
    i32 part_index[animal_hit_part_count];     // model part of each hit part, negative when absent
    i32* hit_part_of = nullptr;                // [model_part_count]: hit part of a model part, -1
                                               //   none; owned (host memory)
    u32 model_part_count = 0;                  // entries of hit_part_of
    intptr_t sounds[animal_sound_count] = {};  // host sounds by animal_sound_t; owned, 0 empty
    intptr_t contact_sound = 0;                // animal_contact_sound, never played: held from the
                                               //   load on so that the host decodes its file with
                                               //   the level's sounds, not at the first contact;
                                               //   owned, 0 empty
    animal_part_coef_t part_coefs[animal_hit_part_count];
    quat_t orientation;                        // current body orientation
    quat_t drawn_orientation;                  // orientation when last drawn
    vec3 drawn_position{0.0f, 0.0f, 0.0f};     // position when last drawn
    vec3 draw_position{0.0f, 0.0f, 0.0f};      // where the model is drawn
    quat_t draw_orientation;                   // how the model is turned when drawn
    vec3 forward{0.0f, 0.0f, -1.0f};           // body forward direction, unit
    f32 front_length = 0.0f;                   // ground probe ahead of the position, world units
    f32 back_length = 0.0f;                    // ground probe behind the position, world units
    f32 blend = 0.0f;                          // where the position lies between the two probes
    f32 lying_height = 0.0f;                   // height of the body lying down, world units
    u8 in_water = 0;                           // the last drop met the level's water
    c_item_t* water = nullptr;                 // that water entity; counted while in_water
    cd_geo_t* geom = nullptr;                  // carcass box; counted (shared with the physics)
    u8 body_flags = 0;                         // animal_body_* bits
    i32 view_state = animal_view_none;         // animal_view_*
    u8 near = 0;                               // camera closer than 3000 units
    u8 far = 0;                                // camera closer than 10000 units
    i32 steam_bone = -1;                       // bone the breath rises from, -1 none
    particle_system_t* breath = nullptr;       // owned; made at init stage 0
    particle_system_t* sand_dust = nullptr;    // owned; made at init stage 0
    particle_system_t* dirt_dust = nullptr;    // owned; made at init stage 0
    u8 dust_enabled = 0;                       // the dust systems are loaded
    f32 breath_timer = 0.0f;                   // s until the breath and dust emitters move again
    f32 phase = 0.0f;                          // random at init, 0 again on coming back into view
    def_obj_t* trophy = nullptr;               // trophy record; borrowed from the AI environment's
                                               //   trophy pool, which clears it when it goes
    // Body state of the drawing and the marks.
    f32 water_height = 0.0f;                   // level of the water the animal stands in
    u32 step_counter = 0;                      // steps played; every second one in water ripples
    u32 spoor_index = 0;                       // running count of spoor marks
    u8 spoor_side = 0;                         // 0 left, 1 right; flips after each mark
    u8 definition_loaded = 0;                  // load_definition filled the body
    vec3 carcass_centre{0.0f, 0.0f, 0.0f};     // centre of the carcass box where set_carcass
                                               //   placed it; the use point while the box is built
    // The species definition the animal keeps for what its derived classes read later.
    const def_obj_t* species = nullptr;        // species object; borrowed from the game pool
    const def_obj_t* species_gender = nullptr; // species and gender object; borrowed from the pool

    // Init stage 0 (the phase and the particle systems).
    static const entity_stages_t init_stages;
    // Destroy stage 0.
    static const entity_stages_t destroy_stages;

    // Fields at their initial values, entity flag bit 7 and object flag bit 2 set.
    animal_t();
    ~animal_t() override;
    animal_t(const animal_t&) = delete;
    animal_t& operator=(const animal_t&) = delete;

    const char* get_default_name() const override { return "animal"; }
    // Moves the particle systems while in near view.
    void handler() override;
    // Stage 0: the random phase and the three particle systems; -1 when memory is short.
    i32 init(i32 stage) override;
    // Stage 0: frees the particle systems, the model, the carcass box, the sounds and the path.
    void destroy(i32 stage) override;
    // The blob shadow.
    void pre_draw() override;
    // The model with its view states, the effects in near view.
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    // 25600 minus the squared distance from the hunter (the bridge's avatar) to the use point;
    // negative beyond 160 units or without a hunter.
    f64 use_priority(i32 user) override;

    // ---- the animal's own operations, in slot order ----
    // Reads the animal from its instance, its species-and-gender object and the game pool;
    // false when it cannot be used (no "position", no model, no species object).
    [[nodiscard]] virtual bool load_definition(i32 environment_index, const def_obj_t* instance,
                                               const def_obj_t* species_gender, const def_pool_t* game_pool);
    // Finds the 14 hit parts, hides every part but "body" and "head", then measures the parts.
    virtual void init_model_parts();
    // The hunt starts; the base does nothing.
    virtual void start() {}
    // An event of the AI environment; the base takes none.
    virtual bool notify(i32 code, intptr_t data);
    // The staggered movement update.
    virtual void move_step() = 0;
    // Puts the body onto the ground under it; false when no ground is found.
    [[nodiscard]] virtual bool drop();
    // Changes the view state (animal_view_*).
    virtual void set_view_state(i32 state);
    // Advances the model and queues it for drawing.
    virtual void update_model(game_world_t* world);
    // The script commands; each returns the movement status.
    virtual i32 cmd_move(ai_command_t* command) = 0;
    virtual i32 cmd_wander(ai_command_t* command) = 0;
    virtual i32 cmd_feed(ai_command_t* command) = 0;
    virtual i32 cmd_drink(ai_command_t* command) = 0;
    virtual i32 cmd_appetite(ai_command_t* command) = 0;
    virtual i32 cmd_scrape(ai_command_t* command) = 0;
    virtual i32 cmd_rest(ai_command_t* command) = 0;
    virtual i32 cmd_search_mate(ai_command_t* command) = 0;
    virtual i32 cmd_flee_from_hunter(ai_command_t* command) = 0;
    virtual i32 cmd_flee(ai_command_t* command) = 0;
    virtual i32 cmd_attack_hunter(ai_command_t* command) = 0;
    virtual i32 cmd_fight_animal(ai_command_t* command) = 0;
    virtual i32 cmd_fight_tree(ai_command_t* command) = 0;
    virtual i32 cmd_pursue_animal(ai_command_t* command) = 0;
    virtual i32 cmd_hide(ai_command_t* command) = 0;
    virtual i32 cmd_sex(ai_command_t* command) = 0;
    virtual i32 cmd_serious_injury(ai_command_t* command) = 0;
    virtual i32 cmd_play_behavior(ai_command_t* command) = 0;
    virtual i32 cmd_restart_script(ai_command_t* command) = 0;
    // Whether the dust effect may show now.
    virtual bool show_dust() = 0;
    // Fills the trophy record's basic keys; a species path without ':' clears the record.
    virtual void write_trophy_record();

    // ---- queries ----
    // The trophy record, null before the first accepted hit or when making it failed.
    def_obj_t* get_trophy_record() const { return trophy; }
    // Index of the named trail in the level's trail table, without regard to case; -1 when
    // absent or when the level has no impact bits server.
    i32 find_trail_type(const char* name) const;
    // Where the hunter uses the animal: the centre of the carcass box when placed, else the
    // position.
    vec3 use_point() const;
    // The behaviour instance of the model, or null.
    pba_inst_t* instance() const;
    // The level's bridge, or null outside a world.
    game_bridge_t* bridge() const;
    // The level's impact bits server, or null.
    bits_server_t* bits_server() const;

    // Score and weight of an instance from its size; one draw each from random, or from the
    // host's sys_rand without one. Nothing is written on the refusals (host errors).
    static void set_score_from_size(def_obj_t* instance, const def_obj_t* species_gender, const vec3* size_scale,
                                    randomizer_t* random);
    static void set_weight_from_size(def_obj_t* instance, const def_obj_t* species_gender, const vec3* size_scale,
                                     randomizer_t* random);
    // The behaviour instance's sink getter: the animal of an item's data.
    static anim_event_sink_t* sink_of(void* owner_data);

    // ==== the body: drawing, view states, effects, sounds and marks ====
    // These, with handler's particle moves, pre_draw, draw, drop, set_view_state and
    // update_model above, live in animal_body.cpp.
    // Moves the breath emitter to the steam bone and applies the dust rule (every 0.3 s in near view).
    void move_breath_and_dust();
    // The dust rule by ground surface.
    void apply_dust_rule();
    // Advances the three particle systems by dt seconds (the handler, in near view).
    void update_particles(f32 dt);
    // Draws the breath and dust systems (near view).
    void draw_particles();
    // One footstep: the ripple in water every second step, then the step sound by surface.
    void play_step();
    // The fall sound.
    void play_fall();
    // The species' own call, unless it plays already.
    void play_call();
    // Lays one spoor mark under the animal (the movement calls it each spoor distance).
    void lay_spoor();
    // Lays one blood mark: index 3 on a hit, 2 at the kill, 1 while bleeding.
    void lay_blood(i32 index);
    // Builds, places or removes the carcass box.
    void set_carcass(bool on);
    // Marks one hit on the body as the model stands now, under the model's graphics matrix: the
    // hole bit at the entrance and, when the projectile passed, at the exit; a stuck projectile's
    // model, turned as it flew, at the exit when it passed, else at the entrance. False when the
    // hit's entrance is not on the model.
    bool draw_hole(const ai_hit_record_t& hit, bits_server_t* bits);

protected:
    // Plays a sound slot at the animal's position; an empty slot is skipped.
    void play_sound(i32 slot);

private:
    // Makes the breath and dust systems that are missing; false (reported) when memory is short.
    [[nodiscard]] bool make_particle_systems();
    // Steps of load_definition.
    void load_interaction(const def_obj_t* species_object);
    void load_sounds(const def_obj_t* instance, const def_obj_t* species_gender, const def_obj_t* species_object);
    void load_effects(const def_obj_t* species_gender, const def_obj_t* species_object);
    void load_part_coefs(const def_obj_t* species_object);
    void find_root_bone(const def_obj_t* species_object);
    void measure_model_parts();
};
