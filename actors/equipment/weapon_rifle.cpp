/*
 * Runs the rifle's shot, bolt work and reload as a state machine in action, which is moved on from
 * two sides: the frame step handles kick, delays and the start of behaviours, and the end of a
 * behaviour picks the next state. The trigger and the reload start only from a raised hand and
 * mark it as changing; the step that closes the sequence raises it again. Muzzle flash and smoke
 * run beside this on their own timers, set by the shot. The puff itself waits for drawing, because
 * only there is the muzzle's place known.
 */
#include "actors/equipment/weapon_rifle.h"

#include <cmath>
#include <cstring>

#include "actors/ballistics/projectile.h"
#include "actors/hunter/hunter.h"
#include "actors/hunter/slot_lock.h"
#include "environment/environment.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/def_obj.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"
#include "ui/ingame/ingame.h"


namespace {

constexpr const char* no_ammo_message = "@@g_wr_noammo@@";
constexpr f32 puff_speed = 25.0f;           // along the muzzle
constexpr f32 puff_drift = 5.0f;            // random drift, each of x and y
// Applied to the sum of the two above: the 25 along the muzzle becomes 100, and a drift draw of
// 0.5 gives 2.5, which becomes 10.
constexpr f32 puff_scale = 4.0f;
constexpr f32 puff_start = 0.5f;            // s the puff is advanced at once

}  // namespace

// Only the flight time depends on the velocity: doubling it halves the first term and leaves the
// added constant.
f32 rifle_chamber_delay(f32 muzzle_velocity)
{
    return rifle_chamber_units / (muzzle_velocity * projectile_units_per_foot) + rifle_chamber_extra;
}

weapon_rifle_t::weapon_rifle_t() { weapon_kind = weapon_kind_rifle; }

weapon_rifle_t::~weapon_rifle_t() { host_delete(smoke); }

i32 weapon_rifle_t::init(i32 stage)
{
    const i32 r = weapon_base_t::init(stage);
    // The emitter is made once, at stage 0 and only after the base has succeeded; a base result
    // other than 0 is passed on unchanged.
    if (r != 0 || stage != 0 || smoke) return r;
    smoke = host_new<particle_system_t>();
    // Failing to get the emitter does not fail the weapon. It shoots without smoke, which is why
    // smoke is tested wherever it is used.
    if (!smoke) error("cannot allocate its smoke emitter (%u bytes)", static_cast<u32>(sizeof(particle_system_t)));
    return 0;
}

void weapon_rifle_t::destroy(i32 stage)
{
    if (stage == 0) {
        hand_state = hand_stowed;
        host_delete(smoke);
        // Cleared so that the destructor does not delete the same emitter again, and so that a
        // later init can make a new one.
        smoke = nullptr;
    }
    weapon_base_t::destroy(stage);
}

void weapon_rifle_t::load(const def_obj_t* def)
{
    weapon_base_t::load(def);
    stop_reload = false;
    measure_chamber_delay(&rifle_chamber_delay);
    if (smoke) {
        (void)smoke->load(def->get_dvalue("muzzle_smoke", rifle_smoke_default));   // a bad file is reported by the emitter
        // The emitter stays silent after loading until the first puff switches it on.
        smoke->emitting = false;
    }
}

// ---- hands and sights ------------------------------------------------------------------------

void weapon_rifle_t::raise()
{
    if (hand_state != hand_stowed) return;
    reset_sway(false);
    // The request is noted for the whole raise, because raise_ended and reload_step both need to
    // know that a reload follows.
    reload_at_raise = reload_requested;
    target_state = hand_raised;
    hand_state = hand_changing;
    play(wb_raise);
    lower_requested = false;
}

void weapon_rifle_t::lower() { lower_weapon(true); }

void weapon_rifle_t::toggle_sights() { switch_sights(rifle_entering_sights, rifle_leaving_sights); }

void weapon_rifle_t::input()
{
    if (suspended) return;
    // The comparison depends on the order of the action states. The press is only remembered here;
    // the reload closes when the behaviour now playing ends, and weapon_load_force rules this out.
    if (action > rifle_action_playing && host->inp_impulse_is_activated(weapon_imp_use) &&
        !(flags & weapon_load_force))
        stop_reload = true;
    weapon_base_t::input();
    scope_zoom_input();
}

void weapon_rifle_t::set_suspended(bool on)
{
    // Any flash still showing is dropped, both on suspending and on resuming.
    flash_time = -1.0f;
    weapon_base_t::set_suspended(on);
}

// ---- shots and reloads -----------------------------------------------------------------------

void weapon_rifle_t::trigger()
{
    if (hand_state != hand_raised) return;
    const bool through_scope = aiming && scope_mounted;
    if (rounds > 0) {
        // With misfire_prob at 0.1 a draw of 0.05 misfires: the hand stays raised and nothing is
        // launched, but the round is spent below all the same.
        if (host->sys_rand() < misfire_prob) {
            if (snd_misfire) (void)host->snd_play(snd_misfire);
        } else {
            hand_state = hand_changing;
            // The count is tested before it is lowered, so 1 means this shot is the last. The
            // special behaviour then covers firing and loading, and its end fills the rifle to
            // capacity.
            if (rounds == 1 && (flags & weapon_last_fire_and_load) && !scope_mounted) {
                action = rifle_special;
                play(aiming ? wb_i_special : wb_special);
            } else if (!aiming) {
                action = rifle_firing;
                play(wb_fire);
            } else if (!scope_mounted) {
                action = rifle_firing;
                play(wb_i_fire);
            } else {
                // Through a scope no firing behaviour is played, so the state that its end would
                // have set is entered directly.
                action = rifle_after_shot;
            }
            if (snd_fire) {
                host->snd_rate(snd_fire, 1.0f);
                (void)host->snd_play(snd_fire);
            }
            report_noise();
            fire();
            if (flash_bone >= 0 && !through_scope) {
                flash_time = rifle_flash_time;
                smoke_time = rifle_smoke_time;
                // Only a note for the next drawing, which knows the muzzle bone's matrix.
                puff_due = true;
            }
        }
        --rounds;
        show_ammo();
        return;
    }
    // The animated dry fire passes through the special state to the bolt work. The message and the
    // click come with or without it.
    if (!through_scope && (flags & weapon_dryfire_animated)) {
        hand_state = hand_changing;
        action = rifle_special;
        play(aiming ? wb_i_special : wb_special);
    }
    hud_message(no_ammo_message);
    if (snd_dryfire) (void)host->snd_play(snd_dryfire);
}

void weapon_rifle_t::start_reload()
{
    // The request is used up even when the hand is not raised and the reload is refused.
    reload_requested = false;
    if (hand_state != hand_raised) return;
    hand_state = hand_changing;
    action = rifle_reload_begins;
}

// The reload's first behaviour, once the handler has seen it begin.
void weapon_rifle_t::reload_step()
{
    action = rifle_loading;
    // For weapons with this flag, opening already counts as one round. With 2 of 5 rounds the
    // opening makes 3, two load behaviours make 4 and 5, and the next end closes the rifle.
    if (flags & weapon_load_1ammo) {
        ++rounds;
        show_ammo();
    }
    if (scope_mounted && aiming && !reload_at_raise) {
        show_scope_overlay(false, false);
        play(wb_s_open);
    } else if (aiming) {
        play(wb_i_open);
    } else {
        show_crosshair(false);
        play(wb_open);
    }
}

void weapon_rifle_t::complete_action()
{
    hand_state = hand_raised;
    action = rifle_idle;
    // Weapons with weapon_case_once keep their cases until the reload, where they are all thrown
    // out together.
    if (!(flags & weapon_case_once)) eject_case();
    reset_sway(true);
}

// ---- every frame -----------------------------------------------------------------------------

void weapon_rifle_t::advance(f32 dt)
{
    weapon_base_t::advance(dt);
    const bool through_scope = aiming && scope_mounted;
    switch (action) {
    case rifle_after_shot:
        kick = 0.0f;
        // The state is left after one frame, and the kick is run only for a shot through a scope.
        action = through_scope ? rifle_kick_rising : rifle_work_action;
        break;
    case rifle_kick_rising:
    case rifle_kick_falling:
        if (run_kick(dt, rifle_kick_rising, rifle_kick_falling)) {
            // Without a scoped reload behaviour there is no need to hold the view for the flight
            // time, so the delay is skipped.
            if (through_scope && behaviors[wb_s_reload] < 0) {
                action = rifle_work_action;
            } else {
                action = rifle_chambering;
                timer = chamber_delay;
            }
        }
        break;
    case rifle_chambering:
        if (timer <= 0.0f) action = rifle_work_action;
        break;
    case rifle_work_action: {
        const i32 slot = through_scope ? wb_s_reload : aiming ? wb_i_reload : wb_reload;
        // A behaviour that does not exist would bring no end event and leave the hand changing for
        // good, so the action is completed at once.
        if (behaviors[slot] < 0) {
            complete_action();
        } else {
            action = rifle_action_playing;
            play(slot);
        }
        break;
    }
    case rifle_reload_begins:
        reload_step();
        break;
    default:
        break;
    }

    // These run after the switch and so see the state it has just chosen.
    run_hold_pose(dt, rifle_to_hold, rifle_from_hold);
    advance_instance(dt, action == rifle_entering_sights);
    run_smoke(dt);
}

void weapon_rifle_t::run_smoke(f32 dt)
{
    // The time runs down even without an emitter, because draw tests it as well.
    smoke_time -= dt;
    if (!smoke) return;
    if (smoke_time <= 0.0f) {
        smoke->emitting = false;
    } else {
        u32 colour = 0xFFFFFFFFu;
        slot_lock_t<env_processor_t> environment(this, slot_environment);
        // The four bytes of the light colour are copied as they lie into one tint; without an
        // environment the smoke stays white.
        if (environment.entity) std::memcpy(&colour, environment.entity->light_colour, sizeof colour);
        if (smoke_time < rifle_smoke_fade) {
            // The remaining time sets the top byte and the other three are kept: an alpha of 128
            // turns 0xFFFFFFFF into 0x80FFFFFF.
            const u32 alpha = static_cast<u32>(std::lround(smoke_time * rifle_smoke_alpha));
            colour = (colour & 0x00FFFFFFu) | (alpha << 24);
        }
        smoke->tint = colour;
    }
    // The emitter is updated after emission has stopped too, so that smoke already in the air
    // lives out its time.
    smoke->update(dt);
}

// ---- behaviour events ------------------------------------------------------------------------

void weapon_rifle_t::raise_ended()
{
    if (!reload_at_raise) aim_look(true);
}

void weapon_rifle_t::behavior_ended()
{
    switch (action) {
    case rifle_firing:
        action = rifle_after_shot;
        break;
    case rifle_action_playing:
        if (aiming && scope_mounted) show_scope_overlay(true, false);
        complete_action();
        break;
    case rifle_loading:
        // This matters only for the opening behaviour; from its end on, the reload goes on like
        // any other.
        reload_at_raise = false;
        // Reached at the end of the opening and of each load, so a stop takes effect between
        // rounds and not in the middle of one.
        if (stop_reload || rounds >= capacity) {
            stop_reload = false;
            action = rifle_closing;
            play(aiming ? (scope_mounted ? wb_s_close : wb_i_close) : wb_close);
            break;
        }
        if (flags & weapon_case_once) {
            // Throws out one case for each place in the rifle, whatever number was really fired.
            for (i32 i = 0; i < capacity; ++i) eject_case();
        }
        play(wb_load);
        // The round is counted as its behaviour starts. With weapon_load_once the count jumps to
        // capacity, so the end of this one behaviour leads to closing.
        rounds = (flags & weapon_load_once) ? capacity : rounds + 1;
        show_ammo();
        break;
    case rifle_closing:
        if (!aiming) show_crosshair(true);
        else if (scope_mounted) show_scope_overlay(true, false);
        action = rifle_idle;
        hand_state = hand_raised;
        break;
    case rifle_special:
        if (flags & weapon_last_fire_and_load) {
            hand_state = hand_raised;
            action = rifle_idle;
            rounds = capacity;
            show_ammo();
        } else if (flags & weapon_dryfire_animated) {
            // After an animated dry fire the bolt is worked as after a shot, and that brings the
            // hand back to raised.
            action = rifle_work_action;
        }
        break;
    case rifle_entering_sights:
        sights_entered();
        break;
    case rifle_leaving_sights:
        sights_left();
        break;
    case rifle_to_hold:
        hold_pose_ended(true, true);
        break;
    case rifle_from_hold:
        hold_pose_ended(false, true);
        break;
    default:
        break;
    }
}

// ---- drawing ---------------------------------------------------------------------------------

void weapon_rifle_t::draw()
{
    if (!in_first_person()) return;
    mat4 weapon;
    const bool placed = draw_weapon_model(irons_fov, &weapon);
    if (flash_time > 0.0f || smoke_time > 0.0f) {
        if (flash_bone < 0) {
            flash_time = smoke_time = -1.0f;
            puff_due = false;
        } else if (placed) {
            draw_flash_and_smoke(weapon);
        }
    }
    game_world_t* world = game_world_of(proc);
    if (!world) return;
    // Kept apart from the flash and its timers: smoke in the air is queued even after smoke_time
    // has run out.
    if (r_proto_t* proto = smoke ? smoke->draw() : nullptr) {
        (void)world->queue_proto(proto);
        (void)gfx_proto_release(proto);
    }
    // Counted down after drawing, so that a flash shorter than one frame can still be seen.
    flash_time -= world->frame_time();
}

void weapon_rifle_t::draw_flash_and_smoke(const mat4& weapon_matrix)
{
    psm_t* psm = weapon_psm();
    mat4 bone;
    // When the bone cannot be read, puff_due stays set and the puff is tried again at the next
    // drawing.
    if (!psm || host->psm_bone_get_matrix(psm, flash_bone, &bone) < 0) return;
    const mat4 frame = bone * weapon_matrix;
    const vec3 at(frame.m[3][0], frame.m[3][1], frame.m[3][2]);
    // The emitter follows the muzzle for as long as the smoke time lasts, so later particles leave
    // from where the barrel is then.
    if (smoke && smoke_time > 0.0f) smoke->position = at;
    if (smoke && puff_due) {
        const vec3 forward(-frame.m[2][0], -frame.m[2][1], -frame.m[2][2]);   // barrels point along -z
        vec3 aim;
        get_aim(&aim);
        quat_t turn;
        turn.set_ypr(aim);
        // One draw a statement: the order of a call's arguments is the compiler's.
        const f32 drift_x = puff_drift * host->sys_rand();
        const f32 drift_y = puff_drift * host->sys_rand();
        // The drift is made in the x and y of the aim and then turned with it, so the smoke
        // spreads sideways from the barrel.
        const vec3 drift = turn.rotate(vec3(drift_x, drift_y, 0.0f));
        smoke->flow_speed = (forward * puff_speed + drift) * puff_scale;
        // Emission is off during the long step that ages the old particles, as new ones would
        // otherwise be born in it. It is switched on again for the short step, which makes the new
        // puff visible in this very frame.
        smoke->emitting = false;
        smoke->update(smoke->live_time + 1.0f);   // every particle outlives its life: the last puff is gone
        smoke->emitting = true;
        smoke->update(puff_start);
        puff_due = false;
    }
    if (flash_time > 0.0f && flash_bit >= 0) {
        slot_lock_t<bits_server_t> bits(this, slot_bits_server);
        // The pop belongs only to a push that succeeded; between them the flash model is drawn in
        // the muzzle's frame.
        if (bits.entity && gfx_push_mult(&frame.m[0][0], nullptr)) {
            bits.entity->draw_bit_model(flash_bit);
            (void)gfx_pop();
        }
    }
}
