// What every weapon the hunter holds shares: its equipment entry and first-person behaviour
// instance, the hand states of a weapon, the weapon impulses, the aim sway that makes the sight
// wander, the lag of the weapon behind the turning view, the sights window (scope overlay or iron
// sights) with the sights elevation the profile keeps per weapon and scope, the launch of a
// projectile with wind, aim, sway and elevation, the noise the animals hear and the spent cases.
// The rifle and the bow add firing, reloading and their action sequences.
#pragma once

#include "actors/equipment/behavior_resolve.h"
#include "actors/equipment/equipment.h"
#include "render/render.h"
#include "tolv/vmath.h"

struct c_item_t;
struct psm_t;
class def_obj_t;
class game_bridge_t;
class hunter_t;

constexpr i32 weapon_kind_rifle = 1;
constexpr i32 weapon_kind_bow = 2;

// Slots of the behaviour index array; the behaviour table names them in this order.
enum weapon_behavior_t : i32 {
    wb_raise, wb_lower, wb_fire, wb_reload, wb_open, wb_close, wb_load, wb_s_raise, wb_s_lower, wb_s_open,
    wb_s_close, wb_s_reload, wb_special, wb_i_raise, wb_i_lower, wb_i_reload, wb_i_open, wb_i_close, wb_i_fire,
    wb_up2hold, wb_hold2up, wb_i_special,
    weapon_behavior_count
};

// Flag bits.
constexpr u32 weapon_load_once = 0x1;            // one "load" fills the magazine
constexpr u32 weapon_load_force = 0x2;           // "weap_use" does not stop a reload
constexpr u32 weapon_load_1ammo = 0x4;           // a reload puts one round in before the first "load"
constexpr u32 weapon_case_once = 0x8;            // cases drop at the reload, not after each shot
constexpr u32 weapon_last_fire_and_load = 0x10000000;   // the last round fires with "special", which reloads
constexpr u32 weapon_dryfire_animated = 0x20000000;     // an empty weapon plays "special" and works its action

// Impulses the weapons read.
constexpr i32 weapon_imp_fire = 130;
constexpr i32 weapon_imp_reload = 131;
constexpr i32 weapon_imp_use = 132;
constexpr i32 weapon_imp_irons = 134;
constexpr i32 weapon_imp_zoom_in = 135;
constexpr i32 weapon_imp_zoom_out = 136;
constexpr i32 weapon_imp_elev_up = 137;
constexpr i32 weapon_imp_elev_down = 138;
constexpr i32 weapon_imp_elev_reset = 139;

constexpr i32 weapon_zero_min = 5;                 // yards: the shortest zero range
constexpr i32 weapon_zero_max = 300;               // yards
constexpr f32 weapon_elevation_step = 0.008333334f;// degrees (1/120) per impulse
constexpr f32 weapon_elevation_limit = 10.0f;      // degrees either way
constexpr f32 weapon_unsettle_rate = 0.125f;       // unsteadiness lost per second: 8 s to settle
constexpr f32 weapon_factor_unknown = 3.37e38f;    // a cached posture factor no posture gives
constexpr f32 weapon_wind_mph = 3600.0f / 80467.2f;// world units per second -> miles per hour
constexpr f32 weapon_case_reach = 300.0f;          // world units a spent case is traced
constexpr f32 weapon_case_floor = 0.174f;          // least upward normal a case rests on
constexpr i32 weapon_sights_layer = 20;            // layer of the sights window
constexpr i32 weapon_path_size = 128;              // bytes of a formatted path
constexpr f32 irons_fov_rate = 10.0f;              // irons offset per unit of the model's move, per degree of "fov_modif"

// One frame of the hold pose shared by the rifle and the bow: the timer counts running while not
// holding and not running while holding, and is reset otherwise. True when the pose changes:
// after more than weapon_hold_enter s of running, or more than weapon_hold_leave s without.
bool weapon_hold_step(bool running, bool holding, f32 dt, f32* timer);
constexpr f32 weapon_hold_enter = 3.0f;   // s
constexpr f32 weapon_hold_leave = 0.3f;   // s

class weapon_base_t : public equipment_t, public anim_event_sink_t {
public:
    vec3 offset_pos;                         // "offset_pos": weapon model offset from the eye
    vec3 offset_rot;                         // "offset_rot": degrees
    bool adjustable_sights = true;           // "adjustable_sights"; true until loaded
    f32 bob_phase = 0.0f;                    // the hunter's head-bob phase [-0.6, 0.6], copied each frame
    i32 weapon_kind = 0;                     // weapon_kind_*, set by the derived constructor
    i32 capacity = 0;                        // "ammo_count"
    i32 rounds = 0;                          // rounds loaded; from the profile's "temp_ammo"
    char case_name[equipment_name_size];     // "case"
    char ammo_glyph = 0;                     // first character of "ammo_char": the HUD row's glyph
    f32 misfire_prob = 0.0f;                 // "missfire_prob" [0, 1]
    i32 shots_fired = 0;                     // launches
    f32 noise = 0.0f;                        // "noise": loudness of a shot for the animals
    i32 behaviors[weapon_behavior_count];    // indices in the weapon instance; -1 missing
    char scope_name[equipment_name_size];    // "scope": the scope entry mounted, or empty
    char scope_short[equipment_name_size];   // the scope entry's "short"
    i32 zero_range = 100;                    // "zero_range", yards [5, 300]
    u32 flags = 0;                           // weapon_* flag bits
    f32 sights_offset = 0.0f;                // inches of sight height: 1.5 unless "zero_sights"
    bool air_gun = false;                    // the entry is "air_gun" (case ignored): no sway in the aim
    f32 fov_modifier = 0.0f;                 // "fov_modif": degrees the irons narrow the view
    bool reload_requested = false;           // set by the reload impulse
    i32 target_state = 0;                    // hand state the running raise or lower leads to; 0 none
    bool lower_requested = false;
    intptr_t snd_dryfire = 0;                // host sounds; owned; 0 for none
    intptr_t snd_misfire = 0;
    intptr_t snd_fire = 0;
    vec3 lag;                                // offset of the weapon behind the turning view
    f32 chamber_delay = 1.0f;                // s before the action is worked after a shot
    c_item_t* instance = nullptr;            // behaviour instance of "<pba_main>/weapon.pba"; counted
    bool scope_mounted = false;              // a scope window was made
    bool aiming = false;                     // looking through the sights
    bool suspended = false;                  // the hunter's view is elsewhere
    c_item_t* sights_window = nullptr;       // scope overlay or iron-sights window; counted
    c_item_t* scope_model = nullptr;         // the scope's "psx"; owned
    f32 kick_peak = 0.0f;                    // degrees: 1.5 with a scope
    f32 kick_rate = 0.0f;                    // degrees per second: 30 with a scope
    f32 kick_third = 0.0f;                   // 20 with a scope; read by no operation
    i32 weapon_scope_bone = -1;              // "scope" of the weapon model
    i32 scope_scope_bone = -1;               // "scope" of the scope model
    i32 root_bone = -1;                      // "root_bone"
    i32 flash_bone = -1;                     // "flash_bone"
    i32 flash_bit = -1;                      // the impact-bits server's "flash"
    bool model_shown = true;                 // false while the scope overlay covers the view
    char ammo_script[weapon_path_size];      // "ammo": the projectile's script, cloned for every shot
    vec3 sway;                               // current sway offsets
    vec3 previous_sway;                      // last frame's
    f32 steady[6] = {0.02f, 0.15f, 0.0f, 0.8f, 0.6f, 0.6f};     // amplitudes x, y, z, frequencies x, y, z
    f32 unsteady[6] = {0.4f, 0.7f, 0.0f, 1.0f, 0.8f, 0.8f};
    f32 current[6] = {0.02f, 0.15f, 0.0f, 0.8f, 0.6f, 0.6f};    // blend of the two
    f32 unsteadiness = 0.0f;                 // 0 steady .. 1 unsteady
    vec3 phases{0.0f, 20.0f, 40.0f};         // where each axis samples the noise
    f32 posture_factor = weapon_factor_unknown;   // cached
    vec3 last_view;                          // the hunter's angles at the previous frame
    i32 action = 0;                          // the derived weapon's action state; 0 idle
    f32 kick = 0.0f;                         // degrees of recoil through a scope
    f32 timer = -1.0f;                       // s; counts down every frame
    f32 irons_fov = 0.0f;                    // degrees added to the first-person view over the irons
    f32 hold_timer = 0.0f;                   // s of running, or of not running while holding
    bool holding = false;                    // in the hold pose

    // The 22 behaviours by name and slot, ended by an empty name: "s_" ones play while aiming
    // through a scope, "i_" ones while aiming over iron sights.
    static const behavior_slot_t behavior_table[];
    static const entity_stages_t init_stages;      // -10, 0, 10
    static const entity_stages_t destroy_stages;   // 0

    weapon_base_t();
    ~weapon_base_t() override;
    weapon_base_t(const weapon_base_t&) = delete;
    weapon_base_t& operator=(const weapon_base_t&) = delete;

    const char* get_default_name() const override { return "weapon_base_t"; }
    // Stage 0 takes the impact-bits server's "flash".
    i32 init(i32 stage) override;
    // Stage 0 releases the instance, the sounds, the scope model and the sights window.
    void destroy(i32 stage) override;
    // The engine handler, then advance by the world's frame time.
    void handler() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    void load(const def_obj_t* def) override;
    void raise() override;
    void lower() override;
    bool toggle() override;
    void input() override;
    void set_suspended(bool on) override;

    // The weapon's own operations, in slot order.
    // Enters or leaves the sights; the base does nothing.
    virtual void toggle_sights() {}
    // Steady or unsteady sway from now, no lag, the view remembered as it is.
    virtual void reset_sway(bool make_unsteady);
    // Fires; the base does nothing.
    virtual void trigger() {}
    // Raised: the reload request is taken.
    virtual void start_reload();
    // Drops one spent case on the ground near the hunter.
    virtual void eject_case();

    // One frame of the weapon by dt seconds: the action timer, and the sway, the lag and the
    // pending lower and reload while not stowed. The handler passes the world's frame time;
    // derived weapons add their action sequence.
    virtual void advance(f32 dt);
    // Sound and "arms:" events, then the end of a raise or a lower; any other end goes to
    // behavior_ended().
    void on_pba_event(u32 kind, intptr_t data, u32 channel) override;

    // ---- queries ----
    // Raised or raising, adjustable sights and not aiming: the hunter's crosshair may show.
    bool is_sights_ready() const;
    // The aim as angles: the hunter's head-bob sway plus this weapon's sway where it applies.
    void get_aim(vec3* out) const;
    // The key of the sights elevation: "<definition>(<scope>)".
    void elevation_key(char* out, u32 size) const;

    // ---- shots and sights ----
    // Launches one projectile from the hunter's eye; each call jumps and unsettles the sway.
    void fire();
    // The profile's sights elevation of this weapon and scope, zeroed and stored when missing.
    f32 get_sights_elevation();
    // Adjustable sights only: forgets and re-zeroes the elevation, with the HUD's message.
    void reset_sights_elevation();
    // Adjustable sights only: one step up or down within +-10 degrees, with the HUD's message.
    void step_sights_elevation(bool up);
    // Moves the hunter's view by the sway change of this frame.
    void apply_view_sway();
    // Starts a behaviour slot on channel 0; nothing for a missing one or without the instance.
    void play(i32 slot);
    // Shows or hides the sights window (showing hides the weapon model).
    void show_scope_overlay(bool show, bool only_if_changed);
    // The shot's noise, at the hunter's place, for the animals.
    void report_noise();
    // A new projectile of the "ammo" script in the world, initialised; null (reported) when the
    // block cannot be cloned or initialised.
    entity_base_t* clone_projectile();
    // Drops a clone made by clone_projectile.
    void discard_projectile(entity_base_t* projectile);

    // ---- shared by the rifle and the bow ----
    // From stowed only: steady sway and "raise" towards the raised state; false otherwise.
    bool start_raise();
    // The recoil kick through a scope: in the rising state it climbs by dt x kick rate and turns
    // to falling at the peak; in the falling state it drops, and the call is true once it is
    // back at 0. The hunter's view takes the kick as recoil about angle 0 each frame.
    bool run_kick(f32 dt, i32 rising, i32 falling);
    // The lower of the rifle and the bow: out of the sights with "s_lower" or "i_lower", else
    // "lower" with the crosshair hidden (always, or only with adjustable sights) and the mouse
    // look back to full scale.
    void lower_weapon(bool hide_crosshair_always);
    // Enters or leaves the sights ("i_raise" needed, raised only); the action becomes entering
    // or leaving.
    void switch_sights(i32 entering, i32 leaving);
    // "scope_zoomin" and "scope_zoomout" while aiming through a scope.
    void scope_zoom_input();
    // The first raise of this weapon in the profile ("used_items") re-zeroes its sights once.
    void note_first_raise();
    // The hold pose's frame: in the idle action, raised or holding and not aiming, the pose
    // starts ("up2hold", action to_hold) or ends ("hold2up", action from_hold) by
    // weapon_hold_step.
    void run_hold_pose(f32 dt, i32 to_hold, i32 from_hold);
    // The end of "up2hold" (entered: holding) or "hold2up" (raised again, the crosshair shown
    // always or only with adjustable sights); the action is idle again.
    void hold_pose_ended(bool entered, bool crosshair_always);
    // Advances the weapon instance while not stowed; without a scope, while changing into the
    // sights or aiming, the irons offset follows the weapon model's move of this frame.
    void advance_instance(f32 dt, bool entering_sights);
    // The end of entering or leaving the sights: raised, idle, aiming or not, the sights
    // window, the irons offset and the crosshair to match.
    void sights_entered();
    void sights_left();
    // Sound (kind 5) and "arms:" text (kind 6) events, as the hand items have them; true when
    // the event was one of these.
    bool common_event(u32 kind, intptr_t data);
    // The chamber delay of the "ammo" projectile's muzzle velocity (ft/s) by delay_of; left as
    // it is when no projectile can be had.
    void measure_chamber_delay(f32 (*delay_of)(f32 muzzle_velocity));
    // The weapon is seen from the hunter's eyes: not suspended and not in the external view.
    bool in_first_person() const;
    // The weapon model in the view: with the sights window up only the view sway and the range
    // read-out; else the model placed by offset, bob, lag and aim with its scope, the
    // first-person field of view irons_fov + "fov". False when nothing was drawn; the model's
    // world matrix in out.
    bool draw_weapon_model(f32 irons_fov, mat4* out);

    // ---- links to the hunter and the HUD ----
    hunter_t* hunter() const;
    // The HUD's ammunition row: the glyph and the rounds loaded.
    void show_ammo();
    void hud_message(const char* text);
    void show_crosshair(bool on);
    // The impact-bits server's bit of a name; -1 without a server or the bit.
    i32 find_bit(const char* name) const;
    // Asks the hunter to take the weapon in hand (the reload waits for the raise).
    void take_in_hand();
    // The weapon instance's model, or null; it lives as long as the instance.
    psm_t* weapon_psm() const;

protected:
    // The end of a raise: the derived weapon slows the look and shows its crosshair.
    virtual void raise_ended() {}
    // The end of a lower that leaves the weapon stowed.
    virtual void lower_ended() {}
    // The end of any other behaviour: a step of the derived weapon's action sequence.
    virtual void behavior_ended() {}
    // The mouse look at the aimed scale, and the crosshair when crosshair is true.
    void aim_look(bool crosshair);
    // The lag of one frame (handler step 6).
    void update_lag(hunter_t* h, f32 dt);
    // Kick states: rises to the peak (true when reached) or falls to 0 (true when there).
    bool kick_rises(f32 dt);
    bool kick_falls(f32 dt);
    // Hands the kick to the hunter's view as recoil about angle 0.
    void recoil(f32 kick) const;
    // Leaving the sights: "s_lower" with the scope's window hidden, or "i_lower".
    void play_sights_lower();

private:
    void set_up_sights(const def_obj_t* def);
    void insert_sights_window(game_bridge_t* bridge, const char* layout);
    void drop_sights_window();
    void apply_camouflage(const def_obj_t* def);
    void read_special(const def_obj_t* def);
    // Zeroes the sights for the zero range; 0.0 when no projectile can be had.
    f32 zero_sights();
};

// The weapon base of an entity, or null for another kind.
weapon_base_t* weapon_base_of(entity_base_t* entity);
// The sink of a weapon entity item's data; what the weapon instance calls.
anim_event_sink_t* weapon_sink_of(void* owner_data);
