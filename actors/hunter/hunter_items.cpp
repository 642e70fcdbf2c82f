// The hunter's hands: the items and the weapon it carries, which of them is held, how they are
// raised and lowered in turn, their input and the arm behaviours they play on the body model.
#include "actors/hunter/hunter.h"

#include "actors/equipment/equipment.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "tolv/def_obj.h"

void hunter_t::set_item() {}
void hunter_t::select_item(i32) {}
void hunter_t::select_item_slot(i32) {}
void hunter_t::use_item(i32) {}
void hunter_t::change_weapon(const char*, i32) {}
void hunter_t::attach_weapon_models(const def_obj_t*) {}
void hunter_t::draw_body_model() {}
void hunter_t::handle_hand_input() {}
void hunter_t::run_hands() {}
void hunter_t::cycle_weapon() {}
void hunter_t::on_arms_event(u32) {}

equipment_t* hunter_t::get_item() const
{
    if (current_item < 0 || current_item >= item_count || !items[current_item]) return nullptr;
    return static_cast<equipment_t*>(static_cast<entity_base_t*>(items[current_item]->data));
}

equipment_t* hunter_t::get_weapon() const
{
    return weapon ? static_cast<equipment_t*>(static_cast<entity_base_t*>(weapon->data)) : nullptr;
}

// Prone, the arms lie under the body: a held behaviour keeps its place, an unheld one clears
// the arms channel.
void hunter_t::find_behavior(const char* name, bool hold)
{
    pba_inst_t* inst = instance();
    if (!inst || !name) return;
    if (posture == hunter_prone) {
        if (!hold) inst->reset_channel(hunter_channel_arms);
        return;
    }
    auto* info = static_cast<pba_info_t*>(cache_item_lock(inst->pba_item));
    const i32 found = info ? info->find_behavior(name) : -1;
    if (info) cache_item_unlock(inst->pba_item);
    if (found < 0) {
        error("cannot find behavior '%s'", name);
        return;
    }
    (void)inst->force_behavior(found, hunter_channel_arms, 0.0f);
    arms_hold = hold ? 1 : 0;
}

bool hunter_t::hands_ready() const
{
    const equipment_t* held = get_item();
    if (held && held->get_hand_state() != hand_raised && held->get_hand_state() != hand_stowed) return false;
    const equipment_t* w = get_weapon();
    return !w || w->get_hand_state() == hand_raised || w->get_hand_state() == hand_stowed;
}

void hunter_t::release_items()
{
    if (weapon) host->ci_dec_refs(weapon);
    weapon = nullptr;
    for (c_item_t*& it : items) {
        if (it) host->ci_dec_refs(it);
        it = nullptr;
    }
    current_item = -1;
    pending_item = -1;
    item_count = 0;
    pending_weapon[0] = '\0';
    weapon_change_pending = 0;
    pending_hands = -1;
}
