// The rifle ("equip.weapon.rifle", weapon kind 1): a round per "weap_fire", now and then a
// misfire, the action worked after each shot (with a recoil kick of the view through a scope),
// reloads round by round or in one go, the sights entered and left, a hold pose while the hunter
// runs, and muzzle smoke and flash.
#pragma once

#include "actors/equipment/weapon_base.h"

class particle_system_t;

// Action states.
enum rifle_action_t : i32 {
    rifle_idle,            // 0
    rifle_firing,          // 1 "fire" or "i_fire" playing
    rifle_after_shot,      // 2
    rifle_kick_rising,     // 3
    rifle_kick_falling,    // 4
    rifle_chambering,      // 5 waiting for the chamber delay
    rifle_work_action,     // 6
    rifle_action_playing,  // 7 "reload", "i_reload" or "s_reload" playing
    rifle_reload_begins,   // 8
    rifle_loading,         // 9 "open" or "load" playing
    rifle_closing,         // 10 "close" playing
    rifle_special,         // 11 "special" or "i_special" playing
    rifle_entering_sights, // 12
    rifle_leaving_sights,  // 13
    rifle_to_hold,         // 14 "up2hold" playing
    rifle_from_hold,       // 15 "hold2up" playing
};

constexpr f32 rifle_chamber_units = 13716.0f;   // world units (300 yards) the chamber delay is measured on
constexpr f32 rifle_chamber_extra = 0.5f;       // s added to the flight time over them
constexpr f32 rifle_flash_time = 0.06f;         // s the muzzle flash shows
constexpr f32 rifle_smoke_time = 1.0f;          // s the muzzle smoke runs
constexpr f32 rifle_smoke_fade = 0.3f;          // s: below it the smoke's alpha falls
constexpr f32 rifle_smoke_alpha = 76.5f;        // alpha per second of smoke left below the fade
constexpr const char* rifle_smoke_default = "/defs/particles/gun_smoke.def";

// Chamber delay of a muzzle velocity (ft/s): the flight time over 300 yards plus half a second.
f32 rifle_chamber_delay(f32 muzzle_velocity);

class weapon_rifle_t : public weapon_base_t {
public:
    bool stop_reload = false;                // finish the reload after the current round
    bool reload_at_raise = false;            // the reload request when the raise began
    f32 flash_time = -1.0f;                  // s
    f32 smoke_time = -1.0f;                  // s
    particle_system_t* smoke = nullptr;      // muzzle smoke; owned (host memory), made at init
    bool puff_due = false;                   // a smoke puff starts at the next draw

    weapon_rifle_t();
    ~weapon_rifle_t() override;

    const char* get_default_name() const override { return "weapon_rifle_t"; }
    // Stage 0 makes the smoke emitter (reported when memory is short).
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    void draw() override;

    void load(const def_obj_t* def) override;
    void raise() override;
    void lower() override;
    void input() override;
    void set_suspended(bool on) override;
    void toggle_sights() override;
    void trigger() override;
    void start_reload() override;
    void advance(f32 dt) override;

protected:
    // A raise that began with a reload request keeps the look and the crosshair as they are.
    void raise_ended() override;
    void behavior_ended() override;

private:
    void complete_action();
    void reload_step();
    void run_smoke(f32 dt);
    void draw_flash_and_smoke(const mat4& weapon_matrix);
};
