/*
 * Carries the bow through its one-arrow cycle as a state machine in action, with hand_state
 * barring a new shot until the cycle is over. A trigger starts it; from there the ends of
 * behaviours move an ordinary shot on, while a shot through a scope is moved on by the frame step
 * through kick, wait and follow-up. Both ways meet in the re-nocking, which fills the bow and
 * raises it again. The flag arrow_pending links the trigger to the behaviour's text event, so that
 * one pull looses one arrow whichever of them comes to it.
 */
#include "actors/equipment/weapon_bow.h"

#include <strings.h>

#include <cstdlib>

#include "actors/ballistics/projectile.h"
#include "actors/hunter/hunter.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/def_obj.h"
#include "ui/ingame/ingame.h"

// At 300 ft/s, with the 15.24 units to the foot that 9144 units for 200 yards imply, 600 feet take
// 2 s and the delay is 2.5 s.
f32 bow_chamber_delay(f32 muzzle_velocity)
{
    return bow_chamber_units / (muzzle_velocity * projectile_units_per_foot) + bow_chamber_extra;
}

weapon_bow_t::weapon_bow_t() { weapon_kind = weapon_kind_bow; }

void weapon_bow_t::destroy(i32 stage)
{
    if (stage == 0) hand_state = hand_stowed;
    weapon_base_t::destroy(stage);
}

// "arrow_part" is a list of part numbers separated by commas; the bow shows two at most, and a
// longer list is reported once and cut.
void weapon_bow_t::load(const def_obj_t* def)
{
    weapon_base_t::load(def);
    // Starting from zero keeps a second load from adding to the parts of the first.
    arrow_part_count = 0;
    i32 listed = 0;
    const char* p = def->get_dvalue("arrow_part", "");
    while (*p) {
        char* end = nullptr;
        const long part = std::strtol(p, &end, 10);
        // No number could be read here, so the list ends: "3, 4" gives parts 3 and 4, while "3,x"
        // keeps only 3.
        if (end == p) break;
        if (arrow_part_count < bow_arrow_parts_max) arrow_parts[arrow_part_count++] = static_cast<i32>(part);
        // Entries past the second are still counted, for the message: "1,2,3" lists three and
        // keeps two.
        ++listed;
        p = end;
        while (*p == ' ' || *p == ',') ++p;
    }
    if (listed > bow_arrow_parts_max)
        error("\"arrow_part\" lists %d parts; the first %d are kept", listed, bow_arrow_parts_max);
    measure_chamber_delay(&bow_chamber_delay);
}

void weapon_bow_t::raise() { (void)start_raise(); }

void weapon_bow_t::lower() { lower_weapon(false); }

void weapon_bow_t::toggle_sights() { switch_sights(bow_entering_sights, bow_leaving_sights); }

void weapon_bow_t::input()
{
    if (suspended) return;
    weapon_base_t::input();
    scope_zoom_input();
}

// ---- the shot --------------------------------------------------------------------------------

void weapon_bow_t::trigger()
{
    if (hand_state != hand_raised) return;
    // Until the bow is raised again, further pulls fail the test above.
    hand_state = hand_changing;
    arrow_pending = true;
    // Through a scope no behaviour is played, so no "arrow" text can be waited for: the arrow
    // leaves now and advance takes over.
    if (aiming && scope_mounted) {
        action = bow_after_shot;
        loose();
    } else {
        action = bow_firing;
        play(aiming ? wb_i_fire : wb_fire);
        if (adjustable_sights) show_crosshair(false);
    }
    if (snd_fire) (void)host->snd_play(snd_fire);
    report_noise();
    // Without arrow parts the arrow does not wait for the text. The test of arrow_pending keeps
    // the scope's shot, already loosed above, from firing twice.
    if (arrow_part_count == 0 && arrow_pending) loose();
    --rounds;
    show_ammo();
}

void weapon_bow_t::loose()
{
    // Cleared before the shot, so a repeated "arrow" text shows the parts but fires nothing.
    arrow_pending = false;
    fire();
}

void weapon_bow_t::show_arrow_parts()
{
    psm_t* psm = weapon_psm();
    for (i32 i = 0; psm && i < arrow_part_count; ++i) {
        if (arrow_parts[i] >= 0) host->psm_part_set_visible(psm, static_cast<u32>(arrow_parts[i]), 1);
    }
}

void weapon_bow_t::renock()
{
    // The overlay has to be dealt with while aiming still tells that the sights were up.
    if (aiming && !scope_mounted) show_scope_overlay(false, false);
    aiming = false;
    irons_fov = 0.0f;
    action = bow_idle;
    // The hand state goes back to stowed before the raise, since the bow is to be brought up anew
    // and not treated as still in the middle of a shot.
    hand_state = hand_stowed;
    restock();
    show_arrow_parts();
    raise();
}

void weapon_bow_t::restock()
{
    // The trigger takes the count from 1 to 0 and this brings it back to 1; any other count is
    // left alone.
    if (rounds != 0) return;
    rounds = 1;
    show_ammo();
}

// ---- every frame -----------------------------------------------------------------------------

void weapon_bow_t::advance(f32 dt)
{
    weapon_base_t::advance(dt);
    switch (action) {
    case bow_after_shot:
        kick = 0.0f;
        // If the bow is no longer aimed through a scope, the kick and the chamber delay are both
        // skipped.
        action = aiming && scope_mounted ? bow_kick_rising : bow_follow_up;
        break;
    case bow_kick_rising:
    case bow_kick_falling:
        if (run_kick(dt, bow_kick_rising, bow_kick_falling)) {
            action = bow_waiting;
            timer = chamber_delay;
        }
        break;
    case bow_waiting:
        if (timer <= 0.0f) action = bow_follow_up;
        break;
    case bow_follow_up:
        if (!suspended) show_scope_overlay(false, false);
        action = bow_special;
        // Without a "special" behaviour no end would come: the bow nocks again at once.
        if (behaviors[wb_special] < 0) renock();
        else play(wb_special);
        break;
    default:
        break;
    }

    run_hold_pose(dt, bow_to_hold, bow_from_hold);
    advance_instance(dt, action == bow_entering_sights);
}

// ---- behaviour events ------------------------------------------------------------------------

void weapon_bow_t::on_pba_event(u32 kind, intptr_t data, u32 channel)
{
    if (kind == pba_note_info) {
        const char* text = reinterpret_cast<const char*>(data);
        if (text && strcasecmp(text, "arrow") == 0) {
            show_arrow_parts();
            // With arrow parts this is where an ordinary shot really leaves, some time after the
            // trigger has played its sound and counted the round.
            if (arrow_pending) loose();
            return;
        }
    }
    weapon_base_t::on_pba_event(kind, data, channel);
}

void weapon_bow_t::raise_ended() { aim_look(adjustable_sights); }

void weapon_bow_t::lower_ended() { restock(); }

void weapon_bow_t::behavior_ended()
{
    switch (action) {
    case bow_entering_sights:
        sights_entered();
        break;
    case bow_leaving_sights:
        sights_left();
        break;
    case bow_to_hold:
        hold_pose_ended(true, false);
        break;
    case bow_from_hold:
        hold_pose_ended(false, false);
        break;
    case bow_firing:
    case bow_after_shot:
    case bow_kick_rising:
    case bow_kick_falling:
    case bow_waiting:
    case bow_follow_up:
    case bow_special:
        renock();   // the end of "fire", "i_fire" or "special"
        break;
    default:
        break;      // idle: an end that belongs to no step of the bow's
    }
}

void weapon_bow_t::draw()
{
    if (!in_first_person()) return;
    mat4 placed;
    (void)draw_weapon_model(irons_fov, &placed);
}
