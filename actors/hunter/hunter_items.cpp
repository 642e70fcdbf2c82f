// The hunter's hands: the items and the weapon it carries, which of them is held, how they are
// raised and lowered in turn, their input and the arm behaviours they play on the body model.
#include <cstdlib>
#include <cstring>

#include "actors/equipment/equipment.h"
#include "actors/equipment/weapon_base.h"
#include "actors/hunter/hunter.h"
#include "actors/hunter/hunter_links.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_proc.h"
#include "tolv/gfx_view.h"

namespace {

constexpr const char* equipment_def_path = "/defs/equipment.def";
constexpr u32 def_flags = 0xa00;                 // mapping flags of a definition file
constexpr const char* player_def_models = "hunters.models.model";
constexpr const char* bow_class = "bow_base";    // the class of the bows' equipment entries

// Input impulses of the hands (the game client's table).
enum hand_impulse_t : i32 {
    imp_weap_fire = 130, imp_weap_use = 132, imp_weap_cycle = 133,
    imp_item_use = 140, imp_item_prev, imp_item_next, imp_item_activate,
};

bool activated(i32 impulse)
{
    return host->inp_impulse_is_activated(impulse);
}

i32 game_type()
{
    const def_obj_t* context = game_get_context();
    return context ? context->get_int("game_type", 0) : 0;
}

equipment_t* equipment_of(c_item_t* item)
{
    return item ? dynamic_cast<equipment_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
}

// A missing item counts as stowed.
bool stowed(const equipment_t* e)
{
    return !e || e->get_hand_state() == hand_stowed;
}

const weapon_base_t* weapon_of(const equipment_t* e)
{
    return dynamic_cast<const weapon_base_t*>(e);
}

i32 weapon_kind(const equipment_t* w)
{
    const weapon_base_t* base = weapon_of(w);
    return base ? base->weapon_kind : 0;
}

// Rounds the weapon holds, or -1 for equipment that keeps none.
i32 weapon_rounds(const equipment_t* w)
{
    const weapon_base_t* base = weapon_of(w);
    return base ? base->rounds : -1;
}

// Shows (1) or hides (0) the comma-separated part numbers of a list on a model.
void show_parts(psm_t* psm, const char* list, i32 visible)
{
    if (!psm || !list) return;
    for (const char* p = list; *p;) {
        char* end = nullptr;
        const long part = std::strtol(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        if (part >= 0) host->psm_part_set_visible(psm, static_cast<u32>(part), visible);
        p = end;
    }
}

}  // namespace

equipment_t* hunter_t::get_item() const
{
    return current_item >= 0 && current_item < item_count ? equipment_of(items[current_item]) : nullptr;
}

equipment_t* hunter_t::get_weapon() const
{
    return equipment_of(weapon);
}

i32 hunter_t::held_zero_range() const
{
    const auto* zeroed = dynamic_cast<const weapon_base_t*>(get_weapon());
    return zeroed ? zeroed->zero_range : 0;
}

const char* hunter_t::held_short_name() const
{
    const equipment_t* held = get_item();
    return held ? held->short_name : "";
}

// ---- Filling the hands ---------------------------------------------------------------------------

void hunter_t::set_item()
{
    hunter_hud_item(this, nullptr);
    hunter_hud_weapon(this, nullptr);
    for (c_item_t*& it : items) item_ref_reset(&it);
    item_count = 0;
    current_item = -1;
    pprofile_t* profile = game_get_profile();
    game_world_t* world = game_world_of(proc);
    if (!profile || !world) return;
    for (i32 i = 0; i < profile->gear.count(); ++i) {
        const def_obj_t* entry = profile->gear.get(i);
        if (!entry) continue;
        if (entry->based_on("weapon_base")) {
            const i32 slot = entry->based_on("weapon_pistol") ? hunter_attach_pistol : hunter_attach_long;
            if (body_model && !attachments[slot].model) attach_weapon_models(entry);
            if (!weapon) {
                change_weapon(entry->get_name(), 0);
                if (game_type() == hunter_game_minigame) use_item(hunter_use_weapon);
            }
            continue;
        }
        // A scope is mounted on its weapon, not carried in the hands (the test range's gear
        // holds one beside its rifle).
        if (entry->based_on("vehicle_base") || entry->based_on("weapon_scope") || item_count >= hunter_max_items)
            continue;
        const char* script = entry->get_dvalue("script", "");
        c_item_t* spawned = world->clone_block(script);
        equipment_t* e = equipment_of(spawned);
        if (!e) {
            host->error("set_item: cannot spawn %s.", script);
            continue;
        }
        (void)host->ci_inc_refs(spawned);
        items[item_count++] = spawned;
        e->load(entry);
        if (item_count == 1) select_item(0);
    }
}

void hunter_t::release_items()
{
    item_ref_reset(&weapon);
    for (c_item_t*& it : items) item_ref_reset(&it);
    current_item = -1;
    pending_item = -1;
    item_count = 0;
    pending_weapon[0] = '\0';
    weapon_change_pending = 0;
    pending_hands = -1;
}

// ---- Choosing and using ----------------------------------------------------------------------------

void hunter_t::select_item(i32 index)
{
    pending_hands = -1;
    equipment_t* held = get_item();
    if (!stowed(held)) {
        held->lower();
        pending_item = index;
        return;
    }
    current_item = index;
    pending_item = -1;
    held = get_item();
    pprofile_t* profile = game_get_profile();
    hunter_hud_item(this, held && profile ? profile->gear.find(held->def_name) : nullptr);
}

void hunter_t::select_item_slot(i32 index)
{
    if (is_dead() || index < 0 || index >= item_count) return;
    if (index == current_item) use_item(hunter_use_item);
    else select_item(index);
}

void hunter_t::suspend_hands(bool suspended)
{
    if (!suspended && (is_dead() || posing != 0)) return;
    if (equipment_t* w = get_weapon()) w->set_suspended(suspended);
    if (equipment_t* held = get_item()) held->set_suspended(suspended);
}

// The hand not asked for is emptied first, and the external view is left before anything is
// raised; either way the mode waits in pending_hands and the handler asks again. The view is
// left once: while its transition runs the request only waits, so repeating it cannot turn the
// transition back.
void hunter_t::use_item(i32 mode)
{
    if (waiting_for_hands) return;
    equipment_t* w = get_weapon();
    equipment_t* held = get_item();
    equipment_t* wanted = mode == hunter_use_weapon ? w : held;
    equipment_t* other = mode == hunter_use_weapon ? held : w;
    if (!wanted) return;
    if (!stowed(other)) {
        other->lower();
        pending_hands = mode;
        return;
    }
    if (view_mode == hunter_view_external) {
        pending_hands = mode;
        if (view_transition != 0) return;
        toggle_external_view(false);
        if (wanted->arms_anim[0]) find_behavior(wanted->arms_anim, false);
        return;
    }
    if (mode == hunter_use_weapon) {
        if (posture_change != hunter_change_none || view_transition != 0) {
            pending_hands = mode;
            return;
        }
        pending_hands = -1;
        if (posture == hunter_prone && weapon_kind(w) == weapon_kind_bow) {
            // The bow is drawn kneeling: the hunter crouches and raises it once he is up.
            if (set_posture(hunter_crouch)) pending_hands = mode;
            else hunter_hud_message(this, "@@g_ht_bowna@@", -1.0f);
            return;
        }
        (void)w->toggle();
        return;
    }
    pending_hands = -1;
    if (view_mode == hunter_view_utility && !held->onstand_use) {
        hunter_hud_message(this, "@@g_ht_cantuseitem@@", -1.0f);
        return;
    }
    (void)held->toggle();
}

bool hunter_t::hands_ready() const
{
    const equipment_t* held = get_item();
    if (held && held->get_hand_state() != hand_raised && held->get_hand_state() != hand_stowed) return false;
    const equipment_t* w = get_weapon();
    return !w || w->get_hand_state() == hand_raised || w->get_hand_state() == hand_stowed;
}

// ---- The weapon --------------------------------------------------------------------------------------

void hunter_t::change_weapon(const char* def_name, i32 flag)
{
    equipment_t* w = get_weapon();
    equipment_t* held = get_item();
    const bool busy = !stowed(w) || !stowed(held);
    if (!stowed(w)) w->lower();
    if (!stowed(held)) held->lower();
    if (busy) {
        if (def_name != pending_weapon) strncpy_term(pending_weapon, def_name, sizeof pending_weapon);
        pending_weapon_flag = flag;
        weapon_change_pending = 1;
        return;
    }
    pprofile_t* profile = game_get_profile();
    const def_obj_t* def = profile && def_name && def_name[0] ? profile->gear.find(def_name) : nullptr;
    pending_weapon[0] = '\0';
    weapon_change_pending = 0;
    if (w) {
        const i32 rounds = weapon_rounds(w);
        def_obj_t* kept = profile && rounds >= 0 ? profile->get_object("temp_ammo") : nullptr;
        if (kept) (void)kept->set_int(w->def_name, rounds);
        if (proc) (void)proc->destroy_eblock(weapon);
        item_ref_reset(&weapon);
    }
    hunter_hud_weapon(this, nullptr);
    if (!def) return;
    game_world_t* world = game_world_of(proc);
    const char* script = def->get_dvalue("script", "");
    c_item_t* spawned = world ? world->clone_block(script) : nullptr;
    equipment_t* fresh = equipment_of(spawned);
    if (!fresh) {
        host->error("change_weapon: cannot spawn %s.", script);
        return;
    }
    attach_weapon_models(def);
    const char* pose = def->get_dvalue("pose", "photopose");
    pba_inst_t* inst = instance();
    auto* info = inst ? static_cast<pba_info_t*>(cache_item_lock(inst->pba_item)) : nullptr;
    weapon_pose = info ? info->find_behavior(pose) : -1;
    if (info) cache_item_unlock(inst->pba_item);
    if (weapon_pose < 0) {
        error("cannot find photopose '%s' for weapon '%s'", pose, def->get_name());
        weapon_pose = behaviors[hb_photopose];
    }
    (void)host->ci_inc_refs(spawned);
    weapon = spawned;
    hunter_hud_weapon(this, def);
    fresh->load(def);
}

namespace {

// The next public weapon of a pool after the one named current, else its first; null when the
// pool has none.
const def_obj_t* next_public_weapon(const def_pool_t* pool, const char* current)
{
    const def_obj_t* first = nullptr;
    bool after_current = false;
    for (i32 i = 0; pool && i < pool->count(); ++i) {
        const def_obj_t* entry = pool->get(i);
        if (!entry || !entry->based_on("weapon_base") || !entry->get_bool("public", false)) continue;
        if (after_current) return entry;
        if (!first) first = entry;
        after_current = current && std::strcmp(entry->get_name(), current) == 0;
    }
    return first;
}

}  // namespace

// Cycles among the whole equipment file in the test range, where the gear then carries the new
// weapon in place of the old one, and among the hunt's own gear elsewhere.
void hunter_t::cycle_weapon()
{
    const equipment_t* w = get_weapon();
    if ((w && w->get_hand_state() == hand_changing) || weapon_change_pending) return;
    pprofile_t* profile = game_get_profile();
    if (!profile) return;
    char chosen[hunter_def_name_size];
    const char* current = w ? w->def_name : nullptr;
    if (game_type() == hunter_game_test_range) {
        res_lock_t file(equipment_def_path, def_flags);
        const def_obj_t* next = next_public_weapon(file.get<def_pool_t>(), current);
        if (!next) return;
        strncpy_term(chosen, next->get_name(), sizeof chosen);
        if (current) (void)profile->gear.remove_object(current);
        if (!profile->gear.find(chosen)) {
            def_obj_t* copy = def_pool_t::new_object(chosen);
            if (copy && (!copy->clone(next) || !profile->gear.add_object(copy))) delete copy;
        }
    } else {
        const def_obj_t* next = w ? next_public_weapon(&profile->gear, current) : nullptr;
        if (!next) return;
        strncpy_term(chosen, next->get_name(), sizeof chosen);
    }
    change_weapon(chosen, 1);
}

void hunter_t::attach_weapon_models(const def_obj_t* weapon_def)
{
    if (!weapon_def) return;
    const i32 slot = weapon_def->based_on("weapon_pistol") ? hunter_attach_pistol : hunter_attach_long;
    hunter_attachment_t& a = attachments[slot];
    if (a.model) host->psm_free(a.model);
    a.model = nullptr;
    // An entry without a carried model leaves the slot empty rather than asking for no file.
    const char* path = weapon_def->get_dvalue("attach_model", "");
    if (path[0]) a.model = host->_psx_alloc(path, weapon_def->get_int("attach_look", 0), 0);
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    a.bone = psm ? host->psm_bone_find_global(psm, weapon_def->get_dvalue("attach_bone", "")) : -1;
    if (slot != hunter_attach_long || !psm || !defs) return;
    pprofile_t* profile = game_get_profile();
    const def_obj_t* hunter_data = profile ? profile->get_hunter() : nullptr;
    const def_obj_t* model = defs->find(player_def_models, hunter_data ? hunter_data->get_int("model", 0) : 0);
    if (!model) return;
    const i32 bow = weapon_def->based_on(bow_class) ? 1 : 0;
    show_parts(psm, model->get_dvalue("frms_parts", ""), 1 - bow);
    show_parts(psm, model->get_dvalue("bows_parts", ""), bow);
}

void hunter_t::free_attachments()
{
    for (hunter_attachment_t& a : attachments) {
        if (a.model) host->psm_free(a.model);
        a.model = nullptr;
        a.bone = -1;
    }
}

// In the frame of the body: the body model, then each carried weapon at its bone.
void hunter_t::draw_body_model()
{
    game_world_t* world = game_world_of(proc);
    if (!world || !body_model) return;
    (void)world->queue_instance_model(body_model);
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    if (!psm) return;
    for (const hunter_attachment_t& a : attachments) {
        if (!a.model || a.bone < 0) continue;
        mat4 at;
        mat4 inverse;
        if (host->psm_bone_get_matrix(psm, a.bone, &at) < 0 || !mat4_invert(&at, &inverse)) continue;
        if (!gfx_push_mult(&at.m[0][0], &inverse.m[0][0])) continue;
        (void)world->queue_model_parts(a.model);
        (void)gfx_pop();
    }
}

// ---- Arms behaviours -----------------------------------------------------------------------------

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

void hunter_t::on_arms_event(u32 kind)
{
    if (kind != pba_note_ended || arms_hold) return;
    if (pba_inst_t* inst = instance()) inst->stop_behaviors(hunter_channel_arms, hunter_arms_stop_blend);
}

// ---- Per frame ---------------------------------------------------------------------------------------

void hunter_t::handle_hand_input()
{
    const auto item_use = [this] {
        if (!hunter_hud_browsing(this)) use_item(hunter_use_item);
        else hunter_hud_browse(this, 0);
    };
    if (activated(imp_weap_use)) use_item(hunter_use_weapon);
    if (activated(imp_weap_cycle)) cycle_weapon();
    if (activated(imp_item_use)) item_use();
    if (activated(imp_weap_fire) && stowed(get_weapon())) item_use();
    if (activated(imp_item_activate)) hunter_activate(this);
    if (activated(imp_item_next)) hunter_hud_browse(this, 1);
    if (activated(imp_item_prev)) hunter_hud_browse(this, -1);
}

void hunter_t::run_item_inputs()
{
    if (equipment_t* w = get_weapon()) w->input();
    if (equipment_t* held = get_item()) held->input();
}

void hunter_t::run_hands()
{
    if (pending_item >= 0) select_item(pending_item);
    if (pending_hands >= 0) use_item(pending_hands);
    if (weapon_change_pending) change_weapon(pending_weapon, pending_weapon_flag);
}

i32 hunter_t::prone_with_bow()
{
    equipment_t* w = get_weapon();
    if (!w || weapon_kind(w) != weapon_kind_bow) return hunter_prone;
    if (w->get_hand_state() == hand_changing) return hunter_crouch;
    if (w->get_hand_state() == hand_raised) w->lower();
    return hunter_prone;
}

bool hunter_t::weapon_sights_ready() const
{
    const weapon_base_t* w = weapon_of(get_weapon());
    return w && w->is_sights_ready();
}

bool hunter_t::hands_stowed() const
{
    return stowed(get_weapon()) && stowed(get_item());
}

// First person: a raised hand goes down before the view changes, and the handler toggles again
// once both are stowed. Dead, nothing is lowered; the weapon and the item stop drawing over the
// view instead.
bool hunter_t::lower_hands_for_view()
{
    equipment_t* w = get_weapon();
    equipment_t* held = get_item();
    if (is_dead()) {
        if (w) w->set_suspended(true);
        if (held) held->set_suspended(true);
        return false;
    }
    if (stowed(w) && stowed(held)) return false;
    if (!stowed(w)) w->lower();
    if (!stowed(held)) held->lower();
    waiting_for_hands = 1;
    return true;
}
