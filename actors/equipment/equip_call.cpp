/*
 * Runs a call that is either held in the hands or used in one go. With arms, toggling is left to
 * hand_item_t. Without them, toggle plays the sound, sends out the attractor and holds the state
 * at hand_changing until handler brings it back to hand_stowed.
 */
#include "actors/equipment/equip_call.h"

#include "actors/equipment/equip_links.h"
#include "actors/hunter/hunter.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/host_api.h"

const entity_stages_t equip_call_t::destroy_stages = {1, {0}};

equip_call_t::equip_call_t() = default;

equip_call_t::~equip_call_t()
{
    if (use_sound) host->snd_delete(use_sound);
}

void equip_call_t::destroy(i32 stage)
{
    if (stage == 0) {
        if (use_sound) host->snd_delete(use_sound);
        // Cleared so that the destructor does not delete the same sound again.
        use_sound = 0;
        equip_withdraw_stimulus(this, &stimulus);
    }
    hand_item_t::destroy(stage);
}

intptr_t equip_call_t::make_sound(const def_obj_t* def, const char* key)
{
    const char* path = def->get_dvalue(key, "");
    if (!path[0]) return 0;
    const intptr_t sound = host->_snd_new(path, 0, reinterpret_cast<intptr_t>(proc));
    if (!sound) error("cannot load sound '%s' (%s)", path, key);
    return sound;
}

void equip_call_t::load(const def_obj_t* def)
{
    hand_item_t::load(def);
    if (!def) return;
    (void)equip_load_stimulus(this, &stimulus, def);   // faulty entries are reported by the source
    // A repeated load replaces the sound, so the earlier one is deleted first.
    if (use_sound) host->snd_delete(use_sound);
    use_sound = make_sound(def, "use_sound");
    if (arms) arms_lower_anim[0] = '\0';
    else strncpy_term(arms_lower_anim, def->get_dvalue("arms_lower_anim", ""), sizeof arms_lower_anim);
}

bool equip_call_t::toggle()
{
    if (arms) return hand_item_t::toggle();
    // A use still running is in hand_changing, so a second toggle is refused until handler has
    // ended it.
    if (hand_state != hand_stowed) return false;
    if (use_sound) (void)host->snd_play(use_sound);
    use_timer = equip_call_silent_time;
    on_hand_state(hand_stowed, false);
    hand_state = hand_changing;
    equip_hud_message(this, short_name, 0.0f);
    return true;
}

void equip_call_t::handler()
{
    hand_item_t::handler();
    if (arms || hand_state != hand_changing) return;
    const game_world_t* world = game_world_of(proc);
    use_timer -= world ? world->frame_time() : 0.0f;
    // Both must be over: a sound longer than the timer keeps the use open, and without a sound the
    // timer alone decides.
    if (use_timer > 0.0f || (use_sound && host->snd_dplaying(use_sound))) return;
    hand_state = hand_stowed;
    // Passing true marks the end of the use, so the attractor is not broadcast a second time.
    on_hand_state(hand_stowed, true);
    lower_requested = false;
    if (!arms_lower_anim[0]) return;
    if (hunter_t* h = equip_hunter(this)) h->find_behavior(arms_lower_anim, false);
}

void equip_call_t::on_hand_state(i32 state, bool finished)
{
    if (state == hand_stowed && !finished) equip_broadcast_attractor(this, item);
}
