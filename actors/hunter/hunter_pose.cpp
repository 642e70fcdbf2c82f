// The hunter's trophy photo pose: the orbit camera turns to face the hunter, the weapon and the
// current item stop drawing, and a downed animal nearby is taken into the picture.
#include "actors/equipment/equipment.h"
#include "actors/hunter/hunter.h"
#include "actors/hunter/hunter_links.h"
#include "actors/hunter/slot_lock.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "ui/ingame/ingame.h"
#include "tolv/def_obj.h"

namespace {

// The HUD's trophy view, or null without a HUD.
ghudhdl_t* hud_for(const hunter_t* h)
{
    return ghudhdl_of(game_world_bridge(h->proc));
}

// The trophy record of an AI environment's animal index, or null.
const def_obj_t* trophy_of(const ai_environment_t* environment, i32 index)
{
    c_item_t* item = index >= 0 ? environment->animal_item(static_cast<u32>(index)) : nullptr;
    auto* entity = item ? static_cast<entity_base_t*>(item->data) : nullptr;
    const auto* animal = entity ? dynamic_cast<const animal_t*>(entity) : nullptr;
    return animal ? animal->trophy : nullptr;
}

}  // namespace

void hunter_t::photo_pose(bool on)
{
    if ((posing != 0) == on) return;
    equipment_t* w = get_weapon();
    equipment_t* held = get_item();
    ghudhdl_t* hud = hud_for(this);
    if (!on) {
        posing = 0;
        if (pba_inst_t* inst = instance()) inst->reset_channel(hunter_channel_pose);
        if (hud) hud->show_trophy(false, nullptr);
        hunter_hud_fade_panel(this, 0);
        restore_view(pose_saved);
        if (w) w->set_suspended(false);
        if (held) held->set_suspended(false);
        return;
    }
    posing = 1;
    pprofile_t* profile = game_get_profile();
    def_obj_t* profile_hunter = profile ? profile->get_hunter() : nullptr;
    if (profile_hunter && profile_hunter->get_int("trophypose_tipped", 0) == 0) {
        hunter_hud_message(this, "@@g_hd_trophyposetip@@", -1.0f);
        (void)profile_hunter->set_int("trophypose_tipped", 1);
        (void)profile->save();   // a failed save is reported by the profile
    }
    hunter_hud_fade_panel(this, 1);
    save_view(&pose_saved);
    orbit_pitch = orbit_free_pitch = orbit_smooth_pitch = hunter_pose_pitch;
    orbit_yaw = hunter_pose_yaw;
    orbit_distance = orbit_free_distance = orbit_smooth_distance = hunter_pose_distance;
    if (pba_inst_t* inst = instance(); inst && weapon_pose >= 0)
        (void)inst->force_behavior(weapon_pose, hunter_channel_pose, 0.0f);
    const vec3 eye(eye_base.x, eye_base.y + eye_offset.y - hunter_pose_eye_drop, eye_base.z);
    pose_target = eye;
    slot_lock_t<ai_environment_t> environment(this, slot_ai_environment);
    vec3 animal;
    i32 index = -1;
    if (environment.entity && environment.entity->find_nearest_downed(position, &animal, &index) &&
        (animal - position).length() <= hunter_pose_animal_range) {
        pose_target = animal + (eye - animal) * hunter_pose_animal_pull;
        if (hud) hud->show_trophy(true, trophy_of(environment.entity, index));
    }
    if (w) w->set_suspended(true);
    if (held) held->set_suspended(true);
    view_mode = hunter_view_external;
    return_view_mode = hunter_view_external;
    view_transition = 0;
}
