// The bullet camera: a slowed chase view behind the followed pellet that locks on the target it
// hits and ends on a timer.
#include "actors/ballistics/projectile.h"
#include "actors/ballistics/projectile_links.h"
#include "actors/ballistics/shootables_manager.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"

namespace {

constexpr f32 view_turn = -10.0f;          // degrees of yaw and pitch the view stands off the path
constexpr f32 distance_per_factor = 200.0f;// world units behind the focus at factor 1
constexpr f32 arrow_distance = 35.0f;      // world units more behind an arrow
constexpr f32 hit_end_time = 3.0f;         // s the view stays after a target hit
constexpr f32 miss_end_time = 0.5f;
constexpr f32 slow_down_range = 5000.0f;   // world units from the target where the slow-down starts
constexpr f32 arrival_range = 25.0f;       // world units: the pellet is at its target
constexpr f32 past_range = 250.0f;         // world units beyond the target: it flew past

}  // namespace

void projectile_t::get_camera(placement_t* out) const
{
    // The world process asks for the view through this const slot once per rendered frame; the
    // bullet camera's factor, timers and time speed advance with each view it gives.
    const_cast<projectile_t*>(this)->follow(out);
}

void projectile_t::follow(placement_t* out)
{
    game_bridge_t* bridge = game_world_bridge(proc);
    const f32 frame = host->sys_get_lastdelta();
    out->scale = 1.0f;
    if (!pellets) {
        get_placement(out);
        return;
    }
    pellet_t& f = pellets[target_on_path ? target_pellet : 0];

    quat_t orientation;
    vec3 focus = f.position;
    if (locked) {
        orientation = locked_orientation;
        vec3 target;
        projectile_target_position(this, locked_node, &target);
        focus = target + locked_offset;
    } else {
        orientation = segment_orientation(f);
    }

    const f32 limit = cam_state == bullet_cam_ending ? 1.5f : 1.0f;
    camera_factor += frame * 0.5f;
    if (camera_factor > limit) camera_factor = limit;
    quat_t turn;
    turn.set_ypr(vec3(view_turn, view_turn, 0.0f));
    const quat_t view = orientation * turn;
    const f32 behind = camera_factor * distance_per_factor + (arrow ? arrow_distance : 0.0f);
    out->position = focus + view.rotate(vec3(0.0f, 0.0f, behind));
    out->rotation = view;
    if (bridge) bridge->near_clip = (camera_factor < 1.0f ? camera_factor : 1.0f) * 12.0f + 5.0f;

    const f32 d = (f.position - target_point).length();
    const bool past = d > past_range && (f.position - target_point).dot(origin - target_point) < 0.0f;
    if (cam_state == bullet_cam_following) {
        if (f.finished) {
            cam_state = bullet_cam_ending;
            end_timer = f.hit ? hit_end_time : miss_end_time;
        } else if (target_on_path) {
            if (!target_near && d < slow_down_range && bridge)
                bridge->time_speed = (0.0001f * d + 0.5f) * saved_time_speed;
            if (d < arrival_range) {
                cam_state = bullet_cam_ending;
                end_timer = hit_end_time;
            } else if (past) {
                cam_state = bullet_cam_ending;
                end_timer = miss_end_time;
            }
        }
    } else if (cam_state == bullet_cam_ending) {
        if ((f.hit || f.finished) && bridge) bridge->time_speed = 1.0f;
        if (lock_pending && !locked) {
            vec3 target;
            projectile_target_position(this, locked_node, &target);
            locked_orientation = orientation;
            locked_offset = focus - target;
            locked = true;
        }
        if (!f.finished && target_on_path && past && end_timer > miss_end_time) end_timer = miss_end_time;
        if (end_timer < 0.0f) stop_bullet_cam();
    }
}

void projectile_t::stop_bullet_cam()
{
    if (cam_state == bullet_cam_off) return;
    if (def_obj_t* context = game_get_context()) (void)context->set_bool("bullet_time", false);
    locked = false;
    lock_pending = false;
    locked_node = nullptr;
    if (game_bridge_t* bridge = game_world_bridge(proc)) {
        bridge->near_clip = saved_near_clip;
        if (item && bridge->camera_override == item) {
            bridge->camera_override = nullptr;
            host->ci_dec_refs(item);
        }
        bridge->time_speed = 1.0f;
    }
    projectile_suspend_weapon(this, false);
    projectile_hud_fade(this, false);
    cam_state = bullet_cam_off;
    host->inp_handle_impulses(true);
}
