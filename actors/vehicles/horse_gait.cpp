// The horse's gaits: the rider's input, the gait state machine over the behaviour slots, the
// reactions and twitches, the behaviour events with the hoof sounds, and the frame's handler.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "actors/hunter/hunter.h"
#include "actors/vehicles/horse.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "world/world.h"

namespace {

// The input impulses the rider steers with (the game client's table).
enum horse_impulse_t : i32 {
    horse_imp_forward = 0x64, horse_imp_backward, horse_imp_left, horse_imp_right, horse_imp_run,
    horse_imp_strafeleft, horse_imp_straferight
};

constexpr f32 turn_gain = 120.0f;             // degrees per second of turn_rate per second
constexpr f32 turn_back_gain = 240.0f;        // the same against the current turn
constexpr f32 turn_return = 100.0f;           // degrees per second towards 0 without input
constexpr f32 turn_in_place = 45.0f;          // degrees of one turn in place
constexpr f32 walk_turn_factor = 0.7f;
constexpr f32 shown_turn_rate = 45.0f;        // degrees per second the shown yaw follows
constexpr f32 shown_rise_rate = 200.0f;       // world units per second the shown height follows
constexpr f32 gallop_twitch_period = 15.0f;   // s, times (r + 1)
constexpr f32 twitch_period = 5.0f;           // s, times (r + 1)
constexpr f32 shake_chance = 0.1f;            // a "shake" stays one when a second draw is below
constexpr f32 twitch_chance = 0.8f;           // a reaction of kind 0 is a twitch
constexpr u32 sound_flag_released = 0x20;

f32 value(i32 impulse)
{
    return host->inp_impulse_value(impulse);
}

bool is_walk(i32 slot)
{
    return slot == horse_walk || slot == horse_backwalk;
}

bool is_run(i32 slot)
{
    return slot == horse_gallop || slot == horse_leap;
}

bool is_forward(i32 slot)
{
    return slot == horse_walk || slot == horse_gallop || slot == horse_leap;
}

// A sound that plays once and goes by itself.
void play_once(const char* path, entity_proc_t* proc)
{
    const intptr_t s = host->_snd_new(path, sound_flag_released, reinterpret_cast<intptr_t>(proc));
    if (s) (void)host->snd_play(s);
}

void stop_if_playing(intptr_t sound)
{
    if (sound && host->snd_dplaying(sound)) host->snd_stop(sound);
}

}  // namespace

// ---- Input ----------------------------------------------------------------------------------------

void horse_t::drive()
{
    game_world_t* world = game_world_of(proc);
    const f32 dt = world ? world->frame_time() : 0.0f;
    move_request = horse_move_none;
    if (value(horse_imp_backward) != 0.0f) move_request = horse_move_back;
    if (value(horse_imp_forward) != 0.0f) move_request = value(horse_imp_run) != 0.0f ? horse_move_gallop : horse_move_walk;
    if (move_request != horse_move_none) turn_request = 0;
    const f32 left = std::fmax(value(horse_imp_left), value(horse_imp_strafeleft));
    const f32 right = std::fmax(value(horse_imp_right), value(horse_imp_straferight));
    if (left != 0.0f) {
        if (move_request == horse_move_none) turn_request = 1;
        else turn_rate = std::fmin(turn_rate + left * dt * (turn_rate < 0.0f ? turn_back_gain : turn_gain), horse_turn_limit);
    } else if (right != 0.0f) {
        if (move_request == horse_move_none) turn_request = 2;
        else turn_rate = std::fmax(turn_rate - right * dt * (turn_rate > 0.0f ? turn_back_gain : turn_gain), -horse_turn_limit);
    } else {
        turn_request = 0;
        const f32 step = turn_return * dt;
        turn_rate = std::fabs(turn_rate) <= step ? 0.0f : turn_rate - std::copysign(step, turn_rate);
    }
    if (gait != horse_stand) return;
    if (move_request == horse_move_walk) set_gait(horse_walk, horse_start_forced);
    else if (move_request == horse_move_gallop) set_gait(horse_gallop, horse_start_forced);
    else if (move_request == horse_move_back) set_gait(horse_backwalk, horse_start_forced);
    else if (turn_request == 1) set_gait(horse_turn_left, horse_start_forced);
    else if (turn_request == 2) set_gait(horse_turn_right, horse_start_forced);
}

// ---- Gaits ----------------------------------------------------------------------------------------

void horse_t::set_gait(i32 slot, i32 mode)
{
    if (slot < 0 || slot >= horse_slot_count || slots[slot] < 0) return;
    if (slot == horse_turn_left) pending_turn.y += turn_in_place;
    if (slot == horse_turn_right) pending_turn.y -= turn_in_place;
    if (pending_turn.y != 0.0f) {
        const vec3 turned = angles + pending_turn;
        follow_ground(turned);
        if (!fits(turned)) {
            pending_turn.y = 0.0f;
            react(0);
            if (reaction >= 0 && reaction_forced) return;
            slot = horse_stand;
        }
    }
    if ((gait == horse_backwalk && is_forward(slot)) || (is_forward(gait) && slot == horse_backwalk))
        slot = horse_stand_between;
    if (pba_inst_t* inst = instance()) {
        if (mode == horse_start_now) (void)inst->force_behavior(slots[slot], 0, 1.0f);
        else (void)inst->set_behavior(slots[slot], 0, mode == horse_start_forced);
    }
    if (slot != gait) {
        update_gait_sounds(slot);
        gait = slot;
        hunter_t* h = engaged ? rider() : nullptr;
        auto* hinst = h && h->body_model ? static_cast<pba_inst_t*>(h->body_model->data) : nullptr;
        if (hinst && rider_behaviors[slot] >= 0) (void)hinst->set_behavior(rider_behaviors[slot], 2, true);
    }
    if (sound_refresh) update_gait_sounds(slot);
}

// Walking plays the walk sound of the ground, galloping the run sound; anything else, and a gait
// held in place, is quiet.
void horse_t::update_gait_sounds(i32 slot)
{
    const bool walk = is_walk(slot) && !stalled;
    const bool run = is_run(slot) && !stalled;
    if (!sound_refresh && ((walk && is_walk(gait)) || (run && is_run(gait)))) return;
    sound_refresh = 0;
    const intptr_t wanted = walk ? (in_water ? walk_water_sound : walk_sound)
                            : run ? (in_water ? run_water_sound : run_sound) : 0;
    for (intptr_t s : {walk_sound, walk_water_sound, run_sound, run_water_sound})
        if (s != wanted) stop_if_playing(s);
    if (wanted && !host->snd_dplaying(wanted)) (void)host->snd_play(wanted);
}

void horse_t::set_stalled(bool held)
{
    if (held == (stalled != 0)) return;
    stalled = held ? 1 : 0;
    sound_refresh = 1;
    update_gait_sounds(gait);
}

void horse_t::react(i32 kind)
{
    if (reaction >= 0) return;
    i32 slot = kind < 0 ? horse_backoff_fwd : horse_backoff;
    if (kind == 0) {
        if (host->sys_rand() < twitch_chance) {
            reaction = add_twitch();
            reaction_forced = 0;
            return;
        }
        slot = horse_bolt;
    }
    reaction_forced = 1;
    set_gait(slot, horse_start_now);
    reaction = slots[slot];
}

// "tail_flip" 95 percent, "shake" 5 percent.
i32 horse_t::add_twitch()
{
    i32 slot = horse_shake + static_cast<i32>(std::floor(2.0f * host->sys_rand()));
    if (slot == horse_shake && host->sys_rand() > shake_chance) slot = horse_tail_flip;
    pba_inst_t* inst = instance();
    return inst && slots[slot] >= 0 && inst->add_behavior(slots[slot], 0) == pba_ok ? slots[slot] : -1;
}

// ---- Behaviour events -----------------------------------------------------------------------------

void horse_t::on_pba_event(u32 kind, intptr_t data, u32)
{
    switch (kind) {
    case pba_note_ended:
        if (!engaged) {
            choose_idle();
            break;
        }
        if (static_cast<i32>(data) == reaction) reaction = -1;
        choose_next_gait();
        break;
    case pba_note_target:
        if (gait == horse_stand_between) gait = horse_stand;
        break;
    case pba_note_layer_ended:
        if (static_cast<i32>(data) == reaction) reaction = -1;
        break;
    case pba_note_sound:
        if (engaged && data) play_once(reinterpret_cast<const char*>(data), proc);
        break;
    case pba_note_info:
        if (engaged && data && !stalled) play_hoof(reinterpret_cast<const char*>(data));
        break;
    default: break;
    }
}

// At the end of a cycle the requests choose the next gait; a turn in place is taken now.
void horse_t::choose_next_gait()
{
    i32 slot = horse_stand;
    switch (move_request) {
    case horse_move_none:
        slot = turn_request == 1 ? horse_turn_left : turn_request == 2 ? horse_turn_right : horse_stand;
        turn_request = 0;
        break;
    case horse_move_walk: slot = horse_walk; break;
    case horse_move_gallop: slot = host->sys_rand() < horse_leap_chance ? horse_leap : horse_gallop; break;
    default: slot = horse_backwalk; break;
    }
    angles.y += pending_turn.y;
    pending_turn = vec3();
    if (reaction >= 0) slot = horse_stand;
    const bool moved = moving != 0;
    set_gait(slot, horse_start_blend);
    if (moved) follow_ground(angles);
}

// Unridden: now and then grazing or shifting its weight, mostly standing.
void horse_t::choose_idle()
{
    angles.y += pending_turn.y;
    pending_turn = vec3();
    const bool grazing = gait == horse_stand_graze_scrape || gait == horse_stand_graze;
    const f32 r = host->sys_rand();
    i32 slot = horse_stand;
    if (!grazing) {
        if (r > 0.9f) slot = horse_stand_graze_scrape;
        else if (r > 0.6f) slot = horse_stand_ll + static_cast<i32>(std::floor(2.0f * host->sys_rand()));
    } else if (r < 0.3f) {
        slot = horse_stand_graze_scrape;
    }
    set_gait(slot, horse_start_blend);
}

// "s:<n><prefix>": one of the files <prefix>01.ogg to <prefix>0<n>.ogg at random.
void horse_t::play_hoof(const char* text)
{
    if (strncasecmp(text, "s:", 2) != 0 || text[2] < '0' || text[2] > '9') return;
    const f32 n = static_cast<f32>(text[2] - '0');
    char path[256];
    const int written = std::snprintf(path, sizeof path, "%s%02.0f.ogg", text + 3, std::floor(host->sys_rand() * n) + 1.0f);
    if (written <= 0 || written >= static_cast<int>(sizeof path)) return;
    play_once(path, proc);
}

// ---- Per frame ------------------------------------------------------------------------------------

void horse_t::handler()
{
    entity_t::handler();
    game_world_t* world = game_world_of(proc);
    if (!active || !world) return;
    const f32 dt = world->frame_time();
    const u8 was_in_water = in_water;
    turn_and_follow(dt);
    if (in_water != was_in_water) sound_refresh = 1;
    if (geom) position = geom->xf.position;
    ease_shown(dt);
    if (behavior) pba_inst_update(behavior, dt);
    follow_root_motion();
    run_timers(dt);
}

// Walking and galloping turn by the rider's turn rate where the horse fits; a misfit stops it
// and it reacts.
void horse_t::turn_and_follow(f32 dt)
{
    const f32 factor = is_walk(gait) ? walk_turn_factor : is_run(gait) ? 1.0f : 0.0f;
    if (factor == 0.0f || reaction >= 0) {
        follow_ground(angles);
        return;
    }
    const vec3 turned(angles.x, angles.y + dt * turn_rate * factor, angles.z);
    follow_ground(turned);
    if (!fits(turned)) {
        follow_ground(angles);
        set_gait(horse_stand, horse_start_now);
        react(0);
        return;
    }
    angles = turned;
}

// What the rider sees follows the horse at most 45 degrees of yaw and 200 units of height a
// second.
void horse_t::ease_shown(f32 dt)
{
    const vec3 target = angles + pending_turn;
    vec3 d = target - shown_orientation;
    d.y = std::remainder(d.y, 360.0f);
    const f32 most = shown_turn_rate * dt;
    const f32 scale = std::fabs(d.y) > most ? most / std::fabs(d.y) : 1.0f;
    shown_orientation += d * scale;
    const f32 rise = position.y - shown_height;
    const f32 step = shown_rise_rate * dt;
    shown_height = std::fabs(rise) <= step ? position.y : shown_height + std::copysign(step, rise);
}

// The animation's root travel, turned by the horse's rotation, is the body's next move.
void horse_t::follow_root_motion()
{
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    vec3 delta;
    if (psm) host->psm_get_move_delta(psm, &delta);
    moving = delta.x != 0.0f || delta.y != 0.0f || delta.z != 0.0f;
    if (moving && body) body->move_delta += normal_rotate(delta, angles);
}

void horse_t::run_timers(f32 dt)
{
    gallop_timer -= dt;
    if (gallop_timer < 0.0f) {
        if (gait == horse_gallop) (void)add_twitch();
        gallop_timer = (host->sys_rand() + 1.0f) * gallop_twitch_period;
    }
    twitch_timer -= dt;
    if (twitch_timer < 0.0f) {
        (void)add_twitch();
        twitch_timer = (host->sys_rand() + 1.0f) * twitch_period;
    }
}
