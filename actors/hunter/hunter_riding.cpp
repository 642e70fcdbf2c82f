// The hunter on a vehicle: getting on and off the quad bike and the horse, following the vehicle
// while riding, and the look while riding. The vehicle drives itself from the input; the hunter
// only sits on it, its geom out of the physics from the mount to the end of the dismount.
#include <cmath>

#include "actors/hunter/hunter.h"
#include "actors/hunter/hunter_links.h"
#include "actors/hunter/slot_lock.h"
#include "actors/vehicles/vehicle.h"
#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"

namespace {

constexpr i32 imp_item_activate = 143;    // "item_activate" of the game client's table

i32 body_behavior(const pba_inst_t* inst, const char* name)
{
    auto* info = inst && name ? static_cast<pba_info_t*>(cache_item_lock(inst->pba_item)) : nullptr;
    const i32 found = info ? info->find_behavior(name) : -1;
    if (info) cache_item_unlock(inst->pba_item);
    return found;
}

}  // namespace

vehicle_t* hunter_t::ridden() const
{
    auto* entity = vehicle ? static_cast<entity_base_t*>(vehicle->data) : nullptr;
    return entity ? dynamic_cast<vehicle_t*>(entity) : nullptr;
}

void hunter_t::save_view(hunter_view_save_t* out) const
{
    out->orbit_yaw = orbit_yaw;
    out->orbit_pitch = orbit_pitch;
    out->orbit_free_pitch = orbit_free_pitch;
    out->orbit_smooth_pitch = orbit_smooth_pitch;
    out->orbit_distance = orbit_distance;
    out->orbit_free_distance = orbit_free_distance;
    out->orbit_smooth_distance = orbit_smooth_distance;
    out->view_mode = view_mode;
    out->return_view_mode = return_view_mode;
}

void hunter_t::restore_view(const hunter_view_save_t& saved)
{
    orbit_yaw = saved.orbit_yaw;
    orbit_pitch = saved.orbit_pitch;
    orbit_free_pitch = saved.orbit_free_pitch;
    orbit_smooth_pitch = saved.orbit_smooth_pitch;
    orbit_distance = saved.orbit_distance;
    orbit_free_distance = saved.orbit_free_distance;
    orbit_smooth_distance = saved.orbit_smooth_distance;
    view_mode = saved.view_mode;
    return_view_mode = saved.return_view_mode;
    view_transition = 0;
}

bool hunter_t::mount(c_item_t* vehicle_item, const char* behavior)
{
    const i32 b = body_behavior(instance(), behavior);
    if (b < 0) {
        error("bad mount (on) behavior '%s'", behavior ? behavior : "");
        return false;
    }
    if (!vehicle_item || vehicle || is_dead() || view_mode == hunter_view_utility) return false;
    host->ci_inc_refs(vehicle_item);
    vehicle = vehicle_item;
    ride_behavior = b;
    vehicle_state = hunter_ride_waiting;
    mount_timer = 1.0f;
    return true;
}

// The spot must lie on walkable ground within 100 units of its height: the face his shape comes
// down on faces up more than his mover's slope limit (a slope he would slide off, a trunk's side
// or a rock's flank keeps him seated). The straight way from the rider to it must be free of
// everything but the vehicle, so that a rider beside a wall or a cliff stays seated instead of
// being put through it, and his shape standing there must meet nothing he walks against (the
// vehicle itself, the other one, an animal, a trunk the sweep began in), or he would stand inside
// it when the dismount ends.
bool hunter_t::dismount(const char* behavior, const vec3& spot)
{
    const i32 b = body_behavior(instance(), behavior);
    if (b < 0) {
        error("bad dismount behavior '%s'", behavior ? behavior : "");
        return false;
    }
    game_world_t* world = game_world_of(proc);
    if (!world || !geom || !vehicle || vehicle_state != hunter_ride_on) return false;
    physproc* p = world->physics();
    phys_motion_t from, to, reached;
    from.position = vec3(spot.x, spot.y + hunter_dismount_sweep, spot.z);
    to.position = vec3(spot.x, spot.y - hunter_dismount_sweep, spot.z);
    const cd_filter_t sweep{&cd_filter_by_mode, hunter_dismount_filter};
    const cd_bvnode_t* bounds = geom->get_bbox();
    const f32 h = bounds->max[1] - bounds->min[1];
    const cd_hit_t* hit = phys_move_geom(p, &from, &to, geom, actor_ground_advance * h, 0.0f, &sweep, &reached);
    const f32 limit = body ? body->slope_limit : actor_slope_limit;
    if (!hit || !(phys_hit_ground_normal(hit).y > limit)) return false;
    const vec3 landing = reached.position;
    void* const ignored[2] = {static_cast<entity_base_t*>(vehicle->data), this};
    const cd_filter_ignore_t ignore{0, 2, ignored};
    const cd_filter_t line{&cd_filter_by_mode_ignore, reinterpret_cast<uintptr_t>(&ignore)};
    if (!phys_line_clear(p, &position, &landing, &line, nullptr, 0, 0)) return false;
    phys_motion_t stand;
    stand.position = landing;
    if (!phys_test_overlap(p, &stand, geom, &cd_probe_filter)) return false;
    if (pba_inst_t* inst = instance()) (void)inst->force_behavior(b, hunter_channel_pose, 0.0f);
    ride_behavior = b;
    dismount_position = landing;
    vehicle_state = hunter_ride_leaving;
    mount_timer = 1.0f;
    return true;
}

void hunter_t::run_riding(f32 dt)
{
    vehicle_t* v = ridden();
    if (!v) return;
    const auto follow = [this, v]() {
        v->get_orientation(&angles);
        v->get_position(&position);
    };
    if (vehicle_state == hunter_ride_waiting) {
        if (lower_hands() || !hands_stowed()) return;
        vehicle_state = hunter_ride_mounting;
        if (pba_inst_t* inst = instance()) (void)inst->force_behavior(ride_behavior, hunter_channel_pose, 0.0f);
        save_view(&ride_saved);
        orbit_pitch = orbit_free_pitch = orbit_smooth_pitch = hunter_ride_pitch;
        orbit_yaw = hunter_ride_yaw;
        view_mode = hunter_view_external;
        return_view_mode = hunter_view_external;
        view_transition = 0;
        game_world_t* world = game_world_of(proc);
        if (world && geom && geom_inserted) {
            phys_geom_remove(world->physics(), geom);
            geom_inserted = 0;
        }
        follow();
        v->mount_complete();
        return;
    }
    if (is_dead()) {
        follow();
        return;
    }
    if (vehicle_state < 0) {
        follow();
        return;
    }
    if (mount_timer > 0.0f) {
        mount_timer -= 2.0f * dt;
        if (vehicle_state == hunter_ride_mounting) orbit_yaw = (mount_timer > 0.0f ? mount_timer : 0.0f) * hunter_ride_yaw;
        if (mount_timer <= 0.0f) {
            mount_timer = 0.0f;
            vehicle_state = hunter_ride_on;
            v->rider_setup();
        }
    }
    if (vehicle_state == hunter_ride_on) {
        follow();
        v->drive();
        handle_riding_input(dt);
    }
    update_eye();
}

void hunter_t::finish_dismount()
{
    if (vehicle_t* v = ridden()) v->dismount_done();
    host->ci_dec_refs(vehicle);
    vehicle = nullptr;
    vehicle_state = 0;
    mount_timer = 0.0f;
    restore_view(ride_saved);
    show_underwater_tint(false);
    if (pba_inst_t* inst = instance()) inst->reset_channel(hunter_channel_pose);
    if (body) {
        body->working.velocity = vec3();
        body->move_delta = vec3();
    }
    pending_move = vec3();
    position = dismount_position;
    if (geom) {
        geom->set_position(&dismount_position);
        game_world_t* world = game_world_of(proc);
        if (world && !geom_inserted) geom_inserted = phys_geom_insert(world->physics(), geom);
    }
}

// The rider sits above the water while the vehicle wades, so the column is asked from below its
// lowest point: the surface over the rider's spot is what the camera is measured against.
void hunter_t::tint_riding_camera(const vec3& camera)
{
    slot_lock_t<water_t> water(this, slot_water);
    f32 depth = 0.0f, surface = 0.0f;
    const vec3 column(position.x, hunter_dry, position.z);
    const bool under = water.entity && water.entity->query_depth(column, &depth, &surface) &&
                       camera.y <= surface + hunter_tint_above;
    show_underwater_tint(under);
}

void hunter_t::show_underwater_tint(bool under)
{
    if (under == (underwater_tint != 0)) return;
    underwater_tint = under ? 1 : 0;
    game_bridge_t* b = bridge();
    if (!b) return;
    if (under) b->flash_color(hunter_flash_water, 0.0f, -1.0f);
    else b->flash_color(hunter_flash_water, 0.0f, hunter_tint_release);
}

void hunter_t::handle_riding_input(f32 dt)
{
    orbit_input(dt);
    if (host->inp_impulse_is_activated(imp_item_activate)) hunter_activate(this);
}
