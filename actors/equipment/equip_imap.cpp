/*
 * Shows the level map as a hand-held item: load prepares the sound, the hidden window and the
 * paper's material, and the hand-state notices then show or hide the window. The base load has to
 * run first, because it creates the arms whose material is set here. The window may belong to
 * another item of the kind, so load and destroy both give it back through equip_drop_window, where
 * window_shared decides whether it also leaves the bridge.
 */
#include "actors/equipment/equip_imap.h"

#include <cstdio>

#include "actors/equipment/equip_links.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/host_api.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"

namespace {

constexpr const char* game_def_path = "/defs/game.def";
constexpr u32 def_flags = 0xa00;             // mapping flags of a definition file
constexpr i32 area_key_size = 96;            // "map_areas.<area>"

}  // namespace

const entity_stages_t equip_imap_t::destroy_stages = {1, {0}};

equip_imap_t::equip_imap_t() = default;

equip_imap_t::~equip_imap_t()
{
    // destroy's stage 0 clears both handles, so nothing is released a second time here.
    if (window) host->ci_dec_refs(window);
    if (use_sound) host->snd_delete(use_sound);
}

void equip_imap_t::destroy(i32 stage)
{
    if (stage == 0) {
        equip_drop_window(this, &window, window_shared);
        if (use_sound) host->snd_delete(use_sound);
        use_sound = 0;
    }
    hand_item_t::destroy(stage);
}

void equip_imap_t::load(const def_obj_t* def)
{
    hand_item_t::load(def);
    if (!def) return;
    if (use_sound) host->snd_delete(use_sound);
    use_sound = 0;
    const char* sound = def->get_dvalue("use_sound", "");
    if (sound[0]) {
        use_sound = host->_snd_new(sound, 0, reinterpret_cast<intptr_t>(proc));
        if (!use_sound) error("cannot load sound '%s' (use_sound)", sound);
    }
    // A repeated load must drop the old window first; otherwise it would be found on the bridge
    // and come back marked as shared, and this item would then never take it off.
    equip_drop_window(this, &window, window_shared);
    window = equip_insert_window(this, "map", "game_map", equip_map_layer, equip_map_layout, &window_shared);
    if (!window) error("cannot create window '%s'", equip_map_layout);
    apply_area_material();
}

// The context's "area" picks the entry of "map_areas"; without one the map is "az"'s.
void equip_imap_t::apply_area_material()
{
    const def_obj_t* context = game_get_context();
    const char* area = context ? context->get_dvalue("area", equip_map_default_area) : equip_map_default_area;
    // An area that is present but empty also falls back, giving "map_areas.az". The key's 96 bytes
    // leave room for an area name of 85 characters.
    if (!area[0]) area = equip_map_default_area;
    char key[area_key_size];
    std::snprintf(key, sizeof key, "map_areas.%s", area);
    res_lock_t game(game_def_path, def_flags);
    const auto* pool = game.get<def_pool_t>();
    const def_obj_t* entry = pool ? pool->find(key) : nullptr;
    const char* material = entry ? entry->get_dvalue("map_shd_gm", "") : "";
    if (!material[0]) {
        error("no map material for area '%s'", area);
        return;
    }
    pba_inst_t* inst = arms ? static_cast<pba_inst_t*>(arms->data) : nullptr;
    psm_t* psm = inst ? inst->psm() : nullptr;
    // A part number of -1 covers missing arms, a missing model and a model without the part; the
    // material is then left as it was.
    const i32 part = psm ? host->psm_part_find(psm, "map_part") : -1;
    if (part >= 0) (void)host->psm_set_material(psm, static_cast<u32>(part), material);
}

void equip_imap_t::set_suspended(bool flag)
{
    ui_window_t* w = window ? ui_window_of(window) : nullptr;
    // The window is moved, not hidden, so a suspension leaves the shown or hidden state set by
    // on_hand_state alone.
    if (w) w->move_to(0.0f, flag ? equip_map_parked_y : 0.0f);   // the map's views with it
    draw_arms = !flag;
}

void equip_imap_t::on_hand_state(i32 state, bool finished)
{
    if (state == hand_raised && window) {
        if (finished) (void)ui_wshow(window, 0);
        else (void)ui_whide(window);
    } else if (state == hand_stowed && !finished && use_sound) {
        (void)host->snd_play(use_sound);
    }
}
