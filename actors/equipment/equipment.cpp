/*
 * Supplies the default behaviour of carried items: load copies the entry's strings into fixed
 * arrays, raise and lower change the hand state at once, and toggle counts a use. The input, spare
 * and suspend operations are empty, so an item kind overrides just those it needs. Two helpers
 * serve the notices of animated items, one playing a sound and the other passing a behaviour on to
 * the hunter.
 */
#include "actors/equipment/equipment.h"

#include <strings.h>

#include "actors/hunter/hunter.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/host_api.h"

namespace {

constexpr u32 equipment_entity_name_size = 32;   // an item's entity name keeps 31 characters
constexpr const char* arms_prefix = "arms:";
constexpr u32 arms_prefix_length = 5;

}  // namespace

equipment_t::equipment_t()
{
    // The arrays have no initialisers; without these terminators they would hold indeterminate
    // bytes until load.
    short_name[0] = '\0';
    def_name[0] = '\0';
    arms_anim[0] = '\0';
    icon[0] = '\0';
    eflags |= equipment_eflag;
}

i32 equipment_t::init(i32 stage)
{
    return object_e::init(stage);
}

void equipment_t::load(const def_obj_t* def)
{
    if (!def) return;
    strncpy_term(def_name, def->get_name(), sizeof def_name);
    char entity_name[equipment_entity_name_size];
    // The prefix takes one of the 31 characters, leaving 30 for the definition name: "elk" becomes
    // "ielk".
    entity_name[0] = 'i';
    strncpy_term(entity_name + 1, def_name, equipment_entity_name_size - 1);
    set_name(entity_name);
    strncpy_term(short_name, def->get_dvalue("short", ""), sizeof short_name);
    strncpy_term(icon, def->get_dvalue("icon", ""), sizeof icon);
    strncpy_term(arms_anim, def->get_dvalue("arms_anim", ""), sizeof arms_anim);
    onstand_use = def->get_bool("onstand_use", false);
    fov = def->get_real("fov", 0.0f);
}

void equipment_t::raise()
{
    hand_state = hand_raised;
}

void equipment_t::lower()
{
    hand_state = hand_stowed;
}

bool equipment_t::toggle()
{
    ++use_count;
    return true;
}

void equipment_t::input() {}
void equipment_t::spare_hook_0(intptr_t) {}
void equipment_t::spare_hook_1(intptr_t) {}
void equipment_t::set_suspended(bool) {}

void equipment_t::play_event_sound(const char* path)
{
    if (!path) return;
    // Made for a single playing with snd_released, so the handle is not kept here.
    const intptr_t sound = host->_snd_new(path, snd_released, reinterpret_cast<intptr_t>(proc));
    if (sound) (void)host->snd_play(sound);
}

void equipment_t::arms_text(const char* text)
{
    if (!text || strncasecmp(text, arms_prefix, arms_prefix_length) != 0) return;
    const char* rest = text + arms_prefix_length;
    // The empty case is tested first, so rest[1] is never read past the terminator.
    if (!rest[0] || rest[1] != ':') {
        error("syntax error in arms behavior string: '%s'", rest);
        return;
    }
    const game_bridge_t* bridge = game_world_bridge(proc);
    c_item_t* avatar = bridge ? bridge->get(slot_avatar) : nullptr;
    hunter_t* hunter = avatar ? hunter_of(static_cast<entity_base_t*>(avatar->data)) : nullptr;
    // "arms:1:wave" asks for "wave" held, "arms:0:wave" for "wave" not held. The prefix matches in
    // either case.
    if (hunter) hunter->find_behavior(rest + 2, rest[0] != '0');
}
