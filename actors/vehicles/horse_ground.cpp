// The horse on the ground: following it with three probes, the fit and ground tests that refuse
// what it cannot walk on, and its side of the physics step (motion check, gravity, contact).
#include <cmath>

#include "actors/hunter/slot_lock.h"
#include "actors/vehicles/horse.h"
#include "environment/environment.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "world/world.h"

namespace {

constexpr u32 ground_mode = 11;                // traces under the horse and its probe points
constexpr u32 probe_mode = 13;                 // the three drawing probes
constexpr u32 fit_mode = 10;                   // overlap of the long box
constexpr f32 ground_reach = 300.0f;           // world units below the position
constexpr f32 probe_reach = 150.0f;            // above and below each probe
constexpr f32 test_reach = 175.0f;             // below each ground-test point
constexpr f32 test_ahead = -60.000004f;        // the second ground-test point, along z
constexpr f32 wading_depth = 5.0f;             // water above the ground that counts as in water
constexpr f32 deep_water = 50.0f;              // water above a test point that refuses it
constexpr f32 ground_slope = 0.7f;             // least normal y the horse walks on
constexpr f32 fall_delay = 0.05f;              // s off the ground before gravity pulls
constexpr f32 gravity = 490.50003f;            // world units per s²
constexpr f32 held_step = 0.1f;                // units over the ground in a step below which it stands

// The three probes: ahead, rear right, rear left (model frame, front is -z).
const vec3 probes[3] = {{0.0f, 0.0f, -50.0f}, {15.000002f, 0.0f, 25.0f}, {-15.000002f, 0.0f, 25.0f}};

}  // namespace

void horse_t::follow_ground(const vec3& rotation)
{
    physproc* p = physics();
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    mat4 bone;
    bone_turn = vec3();
    if (psm && horse_bone >= 0 && host->psm_bone_get_matrix(psm, horse_bone, &bone) >= 0)
        bone_turn.y = cartes_2_ypr(vec3(bone.m[0][0], bone.m[0][1], bone.m[0][2])).y;
    ground_position = position;
    const cd_filter_t ground{&cd_filter_by_mode, ground_mode};
    const vec3 below(position.x, position.y - ground_reach, position.z);
    if (const cd_hit_t* hit = p ? phys_trace(p, &position, &below, &ground, nullptr, 0, 0) : nullptr) ground_position = hit->point;
    {
        slot_lock_t<water_t> water(this, slot_water);
        f32 depth = 0.0f, surface = 0.0f;
        in_water = water.entity && water.entity->query_depth(ground_position, &depth, &surface) &&
                   surface > ground_position.y + wading_depth;
    }
    const vec3 turn = rotation + bone_turn;
    const cd_filter_t probe{&cd_filter_by_mode, probe_mode};
    vec3 at[3];
    for (i32 i = 0; i < 3; ++i) {
        at[i] = ground_position + normal_rotate(probes[i], turn);
        const vec3 from(at[i].x, at[i].y + probe_reach, at[i].z);
        const vec3 to(at[i].x, at[i].y - probe_reach, at[i].z);
        if (const cd_hit_t* hit = p ? phys_trace(p, &from, &to, &probe, nullptr, 0, 0) : nullptr) at[i] = hit->point;
    }
    // z runs from the front probe back to the middle of the rear ones; x lies flat across it,
    // so the frame has no roll and its forward axis gives pitch and yaw.
    const vec3 back = (at[1] + at[2]) * 0.5f - at[0];
    ground_orientation = back.x != 0.0f || back.y != 0.0f || back.z != 0.0f ? cartes_2_ypr(-back) : turn;
}

bool horse_t::fits(const vec3& rotation)
{
    physproc* p = physics();
    if (!p || !geom || !long_box) return false;
    if (test_ground(geom->xf.position, rotation) != 0) return false;
    quat_t q;
    q.set_ypr(rotation);
    phys_motion_t placement;
    placement.position = geom->xf.position;
    placement.orientation = q;
    void* const self[1] = {this};
    const cd_filter_ignore_t ignore{fit_mode, 1, self};
    const cd_filter_t filter{&cd_filter_by_mode_ignore, reinterpret_cast<uintptr_t>(&ignore)};
    if (!phys_test_overlap(p, &placement, long_box, &filter)) return false;
    geom->set_orientation(&q);
    // Both boxes turn with it: the overlap test turned the long box alone and back to its own
    // (unturned) orientation, and the recorded orientation turns no shape.
    geom->set_transform(&q);
    phys_geom_update(p, geom);
    return true;
}

i32 horse_t::test_ground(const vec3& point, const vec3& rotation) const
{
    physproc* p = physics();
    if (!p) return -1;
    const vec3 points[2] = {point, point + normal_rotate(vec3(0.0f, 0.0f, test_ahead), rotation)};
    const cd_filter_t filter{&cd_filter_by_mode, ground_mode};
    slot_lock_t<water_t> water(this, slot_water);
    for (i32 i = 0; i < 2; ++i) {
        const vec3 below(points[i].x, points[i].y - test_reach, points[i].z);
        const cd_hit_t* hit = phys_trace(p, &points[i], &below, &filter, nullptr, 0, 0);
        bool refused = !hit || hit->normal.y < ground_slope;
        f32 depth = 0.0f, surface = 0.0f;
        if (!refused && water.entity && water.entity->query_depth(points[i], &depth, &surface))
            refused = surface > points[i].y + deep_water;
        if (refused) return i == 0 ? -1 : 1;
    }
    return 0;
}

// ---- Physics --------------------------------------------------------------------------------------

bool horse_t::test(vec3* move, quat_t*)
{
    if (!moving && fall_timer < fall_delay) return true;
    const bool backing_off = reaction >= 0 && (reaction == slots[horse_backoff] || reaction == slots[horse_backoff_fwd]);
    if (!backing_off && move && geom) {
        const i32 refused = test_ground(geom->xf.position + *move, angles);
        if (refused != 0) {
            react(refused);
            // A reaction already running (a twitch, a bolt) keeps the gait playing where it
            // stands: what does not move is not heard.
            set_stalled(true);
            return true;
        }
    }
    // Pressed against what the mover does not let it through (a wall, a tree, the hunter), it
    // stands as well: what does not move is not heard.
    set_stalled(moving && move && move->x * move->x + move->z * move->z < held_step * held_step);
    if (move) position += *move;
    return false;
}

void horse_t::on_step(float dt)
{
    if (body && fall_timer >= fall_delay) {
        const vec3 pull(0.0f, -gravity * body->mass, 0.0f);
        body->add_force(&pull, nullptr);
    }
    fall_timer += dt;
}

bool horse_t::accept_contact(u32, vec3*, vec3*, const cd_hit_t*)
{
    fall_timer = 0.0f;
    return false;
}
