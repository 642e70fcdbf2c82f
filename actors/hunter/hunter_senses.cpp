// What the hunter tells the animals about itself (visibility, scent, noise), cover scent, the
// voice lines and the effect sounds others ask it to play.
#include "actors/hunter/hunter.h"
#include "actors/vehicles/vehicle.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"

// Visibility and noise are worked out afresh on each call from riding, view, posture and movement.
// Scent is kept state: apply_cover_scent sets a level and a rate, and update_scent moves the level
// back to rest. Immediate voice lines, effects and touch sounds all go through play_one_of, which
// picks one sound of a record at random.
f32 hunter_t::get_visibility() const
{
    if (vehicle_t* v = ridden()) return v->get_visibility();
    if (view_mode == hunter_view_utility && view_transition == 0) return utility.visibility;
    if (posture == hunter_crouch) return 0.75f;
    if (posture == hunter_prone) return 0.5f;
    return 1.0f;
}

f32 hunter_t::get_noise() const
{
    // An out-of-range posture or movement counts as standing or still, which keeps both table
    // lookups in bounds. Crouched and walking forward gives 0.5 * 0.75 = 0.375; dead gives 0.
    const i32 p = posture >= 0 && posture <= hunter_dead ? posture : hunter_stand;
    const i32 m = move_state >= 0 && move_state < 8 ? move_state : hunter_still;
    return hunter_move_noise[m] * hunter_posture_factor[p];
}

// A second scent on a working one blends the two rates by the amounts they bring; one that
// drives the level below 0 is over-use: the hunter smells strongly (1.0) and fades back to
// normal at 0.01 per second.
void hunter_t::apply_cover_scent(f32 amount, f32 rate)
{
    if (scent_active && scent_rate <= 0.0f) {
        scent_level = 1.0f;
        scent_rate = hunter_scent_overuse_rate;
        return;
    }
    scent_level -= amount;
    if (scent_active) {
        const f32 d = hunter_scent_rest - scent_level;
        // With level 0.4 and rate 0.01, adding 0.2 at 0.02 leaves 0.2, so d is 0.6 and the new
        // rate 0.8 / (10 + 60), about 0.0114.
        const f32 denominator = amount / rate + d / scent_rate;
        scent_rate = denominator != 0.0f ? (amount + d) / denominator : rate;
    } else {
        scent_rate = rate;
    }
    if (scent_level < 0.0f) {
        scent_level = 1.0f;
        scent_rate = hunter_scent_overuse_rate;
    }
    scent_active = 1;
}

void hunter_t::update_scent(f32 dt)
{
    if (!scent_active) return;
    scent_level += scent_rate * dt;
    // The rate's sign tells from which side the level nears rest, so an overshoot in one long step
    // still ends there.
    if ((scent_rate <= 0.0f && scent_level <= hunter_scent_rest) || (scent_rate > 0.0f && scent_level >= hunter_scent_rest)) {
        scent_level = hunter_scent_rest;
        scent_active = 0;
    }
}

void hunter_t::say(i32 event)
{
    if (event < 0 || event >= hunter_voice_count) return;
    if (event < hunter_voice_immediate) {
        const f32 r = host->sys_rand();
        // A failed roll returns before pending_voice is touched, so a line already waiting
        // survives.
        if (event == 0 && r > 1.0f / 15.0f) return;
        if (event == 1 && r > 0.1f) return;
        pending_voice = event;
        voice_delay = voices[event].timeout;
        return;
    }
    hunter_voice_rec_t& v = voices[event];
    // A line still cooling down is dropped, not queued.
    if (v.timer > 0.0f || v.count <= 0) return;
    play_one_of(v.sounds, v.count, 1.0f, nullptr);
    v.timer = (host->sys_rand() + 0.5f) * v.timeout;
}

void hunter_t::play_random(const def_obj_t* record, f32 volume, const vec3* at) const
{
    if (record) play_one_of(record, record->get_int("count", 0), volume, at);
}

void hunter_t::play_one_of(const def_obj_t* record, i32 count, f32 volume, const vec3* at) const
{
    if (!record || count <= 0) return;
    i32 i = static_cast<i32>(host->sys_rand() * static_cast<f32>(count));
    // A roll of exactly 1 would index one past the last sound.
    if (i >= count) i = count - 1;
    const char* path = record->get_value("sound", i);
    if (!path) return;
    const intptr_t s = host->_snd_new(path, snd_released | (at ? snd_positional : 0), reinterpret_cast<intptr_t>(proc));
    if (!s) return;
    if (at) {
        const f32 p[3] = {at->x, at->y, at->z};
        host->snd_position(s, p);
    }
    host->snd_volume(s, volume);
    (void)host->snd_play(s);
}

void hunter_t::play_effect_sound(i32 index, const vec3* at)
{
    // Indices 1 to 3 reach slots 2 to 4, so neither death nor the empty slot can be asked for.
    if (index < 1 || index > 3) return;
    play_random(effects[index + 1], 1.0f, at);
}

void hunter_t::play_hit_feedback()
{
    play_random(touches[hunter_thorn_matter], 1.0f, nullptr);
    if (game_bridge_t* b = bridge()) b->flash_color(hunter_flash_hurt, 0.1f, 0.2f);
}
