// Where the hunter's eye is: the eye base on the ground under the body, the first-person eye,
// the orbit camera and its search for a free line of sight, and the third-person body.
#include <cmath>

#include "actors/hunter/hunter.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/gfx_view.h"

namespace {

constexpr f32 eye_min_height = 25.0f;        // world units above the eye base
constexpr f32 orbit_step = 45.0f;            // degrees a blocked orbit pitch moves up per round
constexpr f32 orbit_resolution = 2.5f;       // degrees: the search stops below this interval
constexpr i32 orbit_rounds = 10;
constexpr f32 body_near = 37.5f;             // world units: a nearer camera does not see the body

}  // namespace

void hunter_t::update_eye()
{
    if (view_mode == hunter_view_utility) return;
    const f32 h = body_height();
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    if (psm && camera_bone >= 0 && (view_mode == hunter_view_first || posture_change || view_transition)) {
        mat4 m;
        if (host->psm_bone_get_matrix(psm, camera_bone, &m) >= 0) {
            eye_offset = vec3(m.m[3][0], m.m[3][1], 0.0f);
            if (eye_offset.y < eye_min_height) eye_offset.y = eye_min_height;
        }
    }
    eye_base = vec3(position.x, position.y - h * 0.5f, position.z);
    game_world_t* world = game_world_of(proc);
    if (!world) return;
    const vec3 below(position.x, position.y - h, position.z);
    const cd_filter_t ground{&cd_filter_by_mode, 11};
    if (const cd_hit_t* hit = phys_trace(world->physics(), &position, &below, &ground, nullptr, 0, 0)) {
        eye_base = hit->point;
        const f32 limit = body ? body->slope_limit : actor_slope_limit;
        if (!vehicle && posture_change == hunter_change_none && hit->normal.y <= limit && !is_dead())
            (void)set_posture(posture == hunter_prone ? hunter_crouch : hunter_stand);
    }
    if (view_mode == hunter_view_external)
        search_orbit(posing ? pose_target : vec3(eye_base.x, eye_base.y + eye_offset.y, eye_base.z));
}

vec3 hunter_t::orbit_position(const vec3& target, f32 pitch, f32 distance) const
{
    const vec3 look = ypr_2_cartes(vec3(pitch, angles.y + orbit_yaw, 0.0f));
    return target - look * distance;
}

// The probe box is swept from the target out to the camera. A blocked pitch moves up by 45
// degrees until one is free, then the interval between the last blocked and the free pitch is
// halved until it is narrower than 2.5 degrees, in 10 rounds at most; a last sweep at the free
// pitch shortens the distance to what is free.
void hunter_t::search_orbit(const vec3& target)
{
    game_world_t* world = game_world_of(proc);
    cd_geo_box_t* probe = game_get_probe_box();
    orbit_free_pitch = orbit_pitch;
    orbit_free_distance = orbit_distance;
    if (!world || !probe) return;
    const cd_filter_t filter{&cd_filter_by_mode, 12};
    phys_motion_t from, to, reached;
    from.position = target;
    const auto blocked = [&](f32 pitch) {
        to.position = orbit_position(target, pitch, orbit_distance);
        return phys_move_geom(world->physics(), &from, &to, probe, game_get_probe_size(), 0.0f, &filter, &reached) != nullptr;
    };
    f32 bad = orbit_pitch, good = orbit_pitch;
    bool found = !blocked(orbit_pitch);
    for (i32 round = 1; !found && round < orbit_rounds; ++round) {
        good = bad - orbit_step < -hunter_orbit_pitch_limit ? -hunter_orbit_pitch_limit : bad - orbit_step;
        found = !blocked(good);
        if (!found) bad = good;
        if (found) {
            for (++round; round < orbit_rounds && std::fabs(good - bad) >= orbit_resolution; ++round) {
                const f32 mid = (good + bad) * 0.5f;
                if (blocked(mid)) bad = mid;
                else good = mid;
            }
        }
        if (good <= -hunter_orbit_pitch_limit) break;
    }
    orbit_free_pitch = good;
    to.position = orbit_position(target, good, orbit_distance);
    if (phys_move_geom(world->physics(), &from, &to, probe, game_get_probe_size(), 0.0f, &filter, &reached))
        orbit_free_distance = (reached.position - target).length();
    if (vehicle) tint_riding_camera(orbit_position(target, orbit_free_pitch, orbit_free_distance));
}

void hunter_t::get_camera(placement_t* out) const
{
    if (!out) return;
    out->scale = 1.0f;
    if (glimpse_animal && glimpse_timer >= 0.0f) {
        out->position = glimpse_camera;
        out->rotation.set_cartes(glimpse_target - glimpse_camera);
        last_camera = *out;
        return;
    }
    const vec3 eye = eye_base + eye_offset;
    quat_t view;
    view.set_ypr(angles);
    if (view_mode == hunter_view_external) {
        const vec3 target = posing ? pose_target : vec3(eye_base.x, eye_base.y + eye_offset.y, eye_base.z);
        const vec3 orbit = orbit_position(target, orbit_smooth_pitch, orbit_smooth_distance);
        const f32 p = view_transition != 0 ? transition_progress : 1.0f;
        out->position = eye + (orbit - eye) * p;
        f32 yaw_gap = std::fmod(orbit_yaw, 360.0f);
        if (yaw_gap > 180.0f) yaw_gap -= 360.0f;   // the shorter way round
        out->rotation.set_ypr(vec3(angles.x + (orbit_smooth_pitch - angles.x) * p, angles.y + yaw_gap * p, 0.0f));
    } else if (view_mode == hunter_view_utility) {
        // A transition carries the camera itself; settled, it sits the utility's distance ahead.
        vec3 ahead = ypr_2_cartes(angles);
        if (ahead.length_sq() > 0.0f) ahead.normalize();
        out->position = view_transition != 0 ? position : position + ahead * utility.cam_offset;
        out->rotation = (recoil_pending ? recoil : quat_t{}) * view;
        if (recoil_pending) {
            recoil = quat_t{};
            recoil_pending = 0;
        }
    } else {
        out->position = eye;
        quat_t sway;
        if (is_running()) sway.set_ypr(vec3(0.0f, 0.0f, bob_phase));
        if (bob_kind == hunter_bob_strafe) sway.set_ypr(vec3(0.0f, bob_phase, bob_phase));
        out->rotation = (recoil_pending ? recoil : quat_t{}) * sway * view;
        if (recoil_pending) {
            recoil = quat_t{};
            recoil_pending = 0;
        }
    }
    last_camera = *out;
}

// The body stands tilted to the ground the three probes find around its feet.
void hunter_t::draw_body()
{
    game_world_t* world = game_world_of(proc);
    if (!world || !body_model) return;
    if ((last_camera.position - eye_base).length() <= body_near) return;
    const vec3 probes[3] = {vec3(0.0f, 0.0f, -50.0f), vec3(15.0f, 0.0f, 25.0f), vec3(-15.0f, 0.0f, 25.0f)};
    quat_t yaw;
    yaw.set_ypr(vec3(0.0f, angles.y, 0.0f));
    const cd_filter_t filter{&cd_filter_by_mode, 11};
    vec3 ground[3];
    bool all = true;
    for (i32 i = 0; i < 3; ++i) {
        const vec3 at = eye_base + yaw.rotate(probes[i]);
        const vec3 from(at.x, at.y + 150.0f, at.z), to(at.x, at.y - 150.0f, at.z);
        const cd_hit_t* hit = phys_trace(world->physics(), &from, &to, &filter, nullptr, 0, 0);
        all = all && hit;
        ground[i] = hit ? hit->point : at;
    }
    vec3 up(0.0f, 1.0f, 0.0f);
    if (all) {
        up = (ground[1] - ground[0]).cross(ground[2] - ground[0]);
        if (up.y < 0.0f) up = -up;
        if (!(up.length_sq() > 0.0f)) up = vec3(0.0f, 1.0f, 0.0f);
        up.normalize();
    }
    quat_t tilt;
    const vec3 axis = vec3(0.0f, 1.0f, 0.0f).cross(up);
    const f32 c = up.y > 1.0f ? 1.0f : up.y;
    tilt.set(axis, std::acos(c) * 57.29578f);
    axial_t xf;
    xf.identity();
    xf.translate(eye_base);
    xf.qrotate(tilt * yaw);
    if (!gfx_push_mult(&xf.m.m[0][0], &xf.inv.m[0][0])) return;
    draw_body_model();
    (void)gfx_pop();
}
