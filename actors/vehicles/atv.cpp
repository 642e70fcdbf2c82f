/*
 * Sets up, places, poses and draws a rideable quad bike, and handles its rider getting on and off.
 * init builds models, wheels, box and body, then inserts the box into the physics world; unless
 * that succeeds, active stays 0 and handler, pre_draw and draw return at once. Each frame pre_draw
 * turns the wheel rays' distances into suspension poses, which draw reads back as bone matrices,
 * so it has to run first. Mounting sets engaged in rider_setup and rider_seated in mount_complete;
 * leaving clears them in activated and dismount_done. The body's live state gives the bike's place
 * until it is wrecked, after which the rest values do.
 */
#include "actors/vehicles/atv.h"

#include <cmath>
#include <cstring>

#include "actors/hunter/hunter.h"
#include "actors/hunter/hunter_links.h"
#include "actors/hunter/slot_lock.h"
#include "actors/vehicles/vehicle_place.h"
#include "environment/environment.h"
#include "render/render.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "rules/rules.h"
#include "tolv/console.h"
#include "tolv/gfx_line.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"

namespace {

constexpr const char* front_wheel_path = "/mdl/vehicles/atv/f_wheel.psx";
constexpr const char* rear_wheel_path = "/mdl/vehicles/atv/r_wheel.psx";
constexpr const char* body_path = "/mdl/vehicles/atv/atv.psx";
constexpr const char* turn_path = "/mdl/vehicles/atv/atv_turn.psa";
constexpr const char* track_script = "/scripts/decals/bar.esc";
constexpr u32 model_alloc_flags = 0x10;
constexpr i32 endless_frame = 2147483647;      // an end frame the animations never reach
constexpr f32 wheel_radius_scale = 0.9f;       // of the wheel model's height above its axle
constexpr f32 attach_inset = 1.0f;             // units between a box corner and its wheel ray
constexpr f32 mover_height_share = 0.9f;       // of the box height per sweep test
constexpr f32 mover_turn = 5.0f;               // degrees per sweep test
constexpr f32 track_offset = 3.5f;             // units sideways of the wheel bone
constexpr f32 decal_drop = 50.0f;              // units below the wheel or centre a decal reaches
constexpr f32 colbox_range = 2500.0f;          // units within which the collision lines draw
constexpr f32 sound_volume = 0.7f;
constexpr f32 run_rate_base = 0.8f;
constexpr f32 run_rate_span = 0.6f;
constexpr f32 run_volume_span = 0.3f;
constexpr f32 rider_down = 13.0f;              // units the seated rider sits below the body frame

// The order here is the wheel index used throughout: even indices are left wheels, and 0 and 1 are
// the front axle. is_left, the attach points and the choice of wheel model in draw all rely on it,
// and wheel_anims must keep the same order.
const char* const wheel_bones[atv_wheel_count] = {"fl", "fr", "rl", "rr"};
const char* const wheel_anims[atv_wheel_count] = {"/mdl/vehicles/atv/atv_fl.psa", "/mdl/vehicles/atv/atv_fr.psa",
                                                  "/mdl/vehicles/atv/atv_rl.psa", "/mdl/vehicles/atv/atv_rr.psa"};
const char* const exhaust_bones[2] = {"Bone05", "Bone06"};
const char* const smoke_path = "/defs/particles/atv_smoke.def";

// The rider's impulses the bike reads.
constexpr i32 inp_forward = 0x64;
constexpr i32 inp_backward = 0x65;
constexpr i32 inp_left = 0x66;
constexpr i32 inp_right = 0x67;
constexpr i32 inp_strafe_left = 0x69;
constexpr i32 inp_strafe_right = 0x6a;

bool is_left(i32 wheel)
{
    return (wheel & 1) == 0;
}

// The input of two impulses that mean the same: the larger value.
f32 impulse_pair(i32 a, i32 b)
{
    const f32 x = host->inp_impulse_value(a), y = host->inp_impulse_value(b);
    return x > y ? x : y;
}

// The bounding box of every vertex of a model's parts, model frame.
bool model_bounds(psm_t* psm, vec3* lo, vec3* hi)
{
    // The first vertex seeds both corners, so the box needs no artificial starting extremes. A
    // null model or one without vertices returns false and leaves lo and hi unwritten.
    bool any = false;
    for (u32 p = 0; psm && p < psm->part_count; ++p)
        for (u32 v = 0; v < psm->parts[p].vertex_count; ++v) {
            const vec3& c = psm->parts[p].corners[v];
            *lo = any ? vec3::min(*lo, c) : c;
            *hi = any ? vec3::max(*hi, c) : c;
            any = true;
        }
    return any;
}

// The item data is taken as an entity_base_t first and only then cast across. The bike has several
// base classes, so its geom_owner_t part need not share the address of the entity, and a direct
// cast from the void pointer could yield a wrong one. An entity of another class gives null.
geom_owner_t* atv_owner_of(void* item_data)
{
    if (!item_data) return nullptr;
    auto* bike = dynamic_cast<atv_t*>(static_cast<entity_base_t*>(item_data));
    return bike ? static_cast<geom_owner_t*>(bike) : nullptr;
}

// Handed to the level controller with the map object, so that it can reach the bike's activation
// interface from a plain entity pointer; null or another class gives null.
activatable_t* atv_activatable_of(entity_base_t* entity)
{
    auto* bike = entity ? dynamic_cast<atv_t*>(entity) : nullptr;
    return bike ? static_cast<activatable_t*>(bike) : nullptr;
}

psm_t* psm_of(c_item_t* model)
{
    return model ? host->psm_get_info(model) : nullptr;
}

}  // namespace

const entity_stages_t atv_t::init_stages = {1, {0}};
const entity_stages_t atv_t::destroy_stages = {1, {0}};

atv_t::atv_t()
{
    owner_flags = geom_owner_wants_step | geom_owner_wants_forces;
}

// destroy leaves the emitters alone, so they stay allocated until the object itself goes.
atv_t::~atv_t()
{
    for (exhaust_t& x : exhaust) host_delete(x.emitter);
}

// ---- Set-up and placing ------------------------------------------------------------------------

bool atv_t::set_up()
{
    // The three models come first because every later step reads them: bones and animations are
    // looked up on the body model, and the wheel sizes that fix the box are measured on the wheel
    // models.
    front_wheel_model = host->_psx_alloc(front_wheel_path, 0, model_alloc_flags);
    rear_wheel_model = host->_psx_alloc(rear_wheel_path, 0, model_alloc_flags);
    body_model = host->_psx_alloc(body_path, 0, model_alloc_flags);
    psm_t* psm = psm_of(body_model);
    if (!psm || !psm_of(front_wheel_model) || !psm_of(rear_wheel_model)) {
        error("[atv] cannot load its models");
        return false;
    }
    enter_bone = host->psm_bone_find(psm, "enter");
    if (enter_bone < 0) {
        error("[atv] cannot find bone 'enter'");
        return false;
    }
    for (i32 i = 0; i < atv_wheel_count; ++i) {
        atv_wheel_t& w = wheels[i];
        w.bone = host->psm_bone_find(psm, wheel_bones[i]);
        if (w.bone < 0) {
            error("[atv] cannot find bone '%s'", wheel_bones[i]);
            return false;
        }
        // Only the left wheel of each axle is measured; the right one copies it from index i - 1,
        // so the loop must run in ascending order. The copied radius is already scaled, and
        // scaling it again would shrink the right wheels.
        if (i == 0 || i == 2) {
            if (!model_bounds(psm_of(i == 0 ? front_wheel_model : rear_wheel_model), &w.bounds_min, &w.bounds_max)) {
                error("[atv] cannot load its models");
                return false;
            }
            w.bounds_max.y *= wheel_radius_scale;
        } else {
            w.bounds_min = wheels[i - 1].bounds_min;
            w.bounds_max = wheels[i - 1].bounds_max;
        }
        const i32 anim = host->_psm_anim_add_file(psm, wheel_anims[i]);
        if (anim < 0) {
            error("[atv] cannot add animation %s", wheel_anims[i]);
            return false;
        }
        w.susp_anim = host->_psm_adesc_create(psm, anim, 0, 0, 0);
        if (w.susp_anim < 0) {
            error("[atv] cannot instantiate animation %s", wheel_anims[i]);
            return false;
        }
        host->psm_adesc_break(psm, w.susp_anim);
        // The suspension travel is measured from the animation itself: the bone is read at weight
        // 0 and again at weight 1, and the drop in y is the travel. A bone at y 12 and then at y 4
        // gives 8 units. The weight goes back to 0 afterwards, so the model is left in its rest
        // pose.
        mat4 m;
        host->psm_adesc_set_cur_weight(psm, w.susp_anim, 0.0f);
        (void)host->psm_bone_get_matrix(psm, w.bone, &m);
        w.rest = vec3(m.m[3][0], m.m[3][1], m.m[3][2]);
        host->psm_adesc_set_cur_weight(psm, w.susp_anim, 1.0f);
        (void)host->psm_bone_get_matrix(psm, w.bone, &m);
        w.travel = w.rest.y - m.m[3][1];
        host->psm_adesc_set_cur_weight(psm, w.susp_anim, 0.0f);
        // The box's minimum x is negative: the left wheels move out by adding it.
        w.rest.x += is_left(i) ? w.bounds_min.x : -w.bounds_min.x;
    }
    for (i32 i = 0; i < 2; ++i) {
        exhaust_t& x = exhaust[i];
        x.bone = host->psm_bone_find(psm, exhaust_bones[i]);
        // A missing exhaust bone or a failed emitter only costs the smoke: the loop goes on, and
        // the bone value of -1 makes run_exhaust and draw pass over this exhaust. Wheel bones, in
        // contrast, end the set-up.
        if (x.bone < 0) {
            error("[atv] cannot find bone '%s'", exhaust_bones[i]);
            continue;
        }
        if (!x.emitter) x.emitter = host_new<particle_system_t>();
        if (!x.emitter) {
            error("cannot allocate its smoke emitter (%u bytes)", static_cast<u32>(sizeof(particle_system_t)));
            x.bone = -1;
            continue;
        }
        (void)x.emitter->load(smoke_path);   // a bad file is reported by the emitter
        // Smoke stays off until rider_setup turns it on.
        x.emitter->emitting = false;
    }
    const i32 turn = host->_psm_anim_add_file(psm, turn_path);
    // A missing turn file is tolerated: turn_anim stays -1 and pose_turn skips it, while the wheel
    // bones still steer. A file that loads but cannot be instantiated fails the set-up.
    if (turn < 0) {
        error("[atv] cannot add turn animation");
    } else {
        turn_anim_length = host->psm_anim_get_length(psm, turn);
        turn_anim = host->_psm_adesc_create(psm, turn, 0, 0, 0);
        if (turn_anim < 0) {
            error("[atv] cannot instantiate turn animation");
            return false;
        }
        host->psm_adesc_set_stop_frame(psm, turn_anim, endless_frame);
    }
    const atv_wheel_t& fl = wheels[0];
    // The front-left wheel stands for all four here; its scaled radius plus its travel is the
    // reach of a fully extended wheel.
    susp_length = fl.bounds_max.y + fl.travel;
    // rest.x is the tyre's middle, so the distance between the wheels plus one half-width on each
    // side gives the outer width. With wheels resting at -25 and 25 and a bounds_max.x of 5, the
    // box is 60 wide and the attach points below lie at 29 either side. The length follows the
    // same way from the front and rear wheels.
    const f32 w = 2.0f * fl.bounds_max.x + (wheels[1].rest.x - fl.rest.x);
    const f32 l = 2.0f * fl.bounds_max.z + (wheels[2].rest.z - fl.rest.z);
    box_size = vec3(w, atv_box_height, l);
    const f32 ax = w * 0.5f - attach_inset, az = l * 0.5f - attach_inset;
    wheels[0].attach = vec3(-ax, 0.0f, -az);
    wheels[1].attach = vec3(ax, 0.0f, -az);
    wheels[2].attach = vec3(-ax, 0.0f, az);
    wheels[3].attach = vec3(ax, 0.0f, az);
    geom = cd_geo_box_t::build(&box_size, nullptr, -1, -1);
    body = host_new<phys_body_t>();
    if (!geom || !body) {
        error("[atv] cannot allocate its body");
        return false;
    }
    (void)body->set_box_mass(&box_size, 1.0f);
    body->attach_geom(geom);
    body->step_height = 0;   // no stair steps: the wheels climb
    // This is 18 units for the box height of 20, so one sweep test never advances by more than the
    // box's own height.
    body->max_advance = mover_height_share * atv_box_height;
    body->max_turn = mover_turn;
    geom->owner_item = item;
    geom->owner_entity = static_cast<entity_base_t*>(this);
    geom->owner_fn = &atv_owner_of;
    // Needs the wheel bones and the turn descriptor found above, and puts the model in its
    // straight-ahead pose before the first drawing.
    apply_steering();
    return true;
}

i32 atv_t::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    // A nonzero result of the base class, or a stage other than 0, is passed straight on.
    if (base != 0 || stage != 0) return base;
    if (!set_up()) return -1;
    game_world_t* world = game_world_of(proc);
    physproc* phys = world ? world->physics() : nullptr;
    // Without a hunter the search for a spot starts from the bike's own position.
    vec3 hunter_at = position;
    {
        c_item_t* held = nullptr;
        if (hunter_t* h = lock_hunter(&held)) {
            hunter_at = h->position;
            cache_item_unlock(held);
        }
    }
    vehicle_spot_t spot;
    // Finding no spot is not an error: the bike stays in the world with active 0, undrawn and
    // without sounds or map icon. Only a failed set_up returns -1.
    if (!vehicle_place(this, get_class_name(), phys, geom, &hunter_at, &spot)) return 0;
    active = 1;
    position = spot.position;
    angles = vec3(0.0f, spot.yaw, 0.0f);
    // active also records that the box is in the physics world, which destroy relies on to decide
    // whether to take it out. A failed insertion therefore has to reset it.
    if (!phys_geom_insert(phys, geom)) {
        active = 0;
        return 0;
    }
    const auto make = [this](const char* path, i32 flags) { return host->_snd_new(path, flags, reinterpret_cast<intptr_t>(proc)); };
    start_sound = make("/sounds/vehicles/atv/start.ogg", 0);
    stop_sound = make("/sounds/vehicles/atv/stop.ogg", 0);
    crash_sounds[0] = make("/sounds/vehicles/atv/coll.ogg", 0);
    crash_sounds[1] = make("/sounds/vehicles/atv/coll0.ogg", 0);
    crash_sounds[2] = make("/sounds/vehicles/atv/coll1.ogg", 0);
    idle_sound = make("/sounds/vehicles/atv/idle.ogg", snd_looped);
    run_sound = make("/sounds/vehicles/atv/run.ogg", snd_looped);
    for (intptr_t s : {start_sound, stop_sound, idle_sound, run_sound})
        if (s) host->snd_volume(s, sound_volume);
    if (run_sound) host->snd_rate(run_sound, run_rate_base);
    set_map_icon(atv_icon_parked);
    return 0;
}

// Each handle is zeroed after its release, so a second call finds nothing left to delete.
void atv_t::free_sounds()
{
    for (intptr_t* s : {&start_sound, &stop_sound, &idle_sound, &run_sound, &crash_sounds[0], &crash_sounds[1],
                        &crash_sounds[2]}) {
        if (*s) host->snd_delete(*s);
        *s = 0;
    }
}

void atv_t::destroy(i32 stage)
{
    if (stage == 0) {
        for (c_item_t** m : {&front_wheel_model, &rear_wheel_model, &body_model}) {
            if (*m) host->psm_free(*m);
            *m = nullptr;
        }
        if (rider_model) host->ci_dec_refs(rider_model);
        rider_model = nullptr;
        // Withdraws the map entry, so that the controller is not left with a reference to the
        // bike's item.
        set_map_icon(-1);
        // The order matters: the box leaves the physics world first, then the body lets go of it,
        // and only then is the bike's own reference to it released. Releasing earlier would leave
        // the world or the body pointing at a box that may be gone.
        if (geom && active) {
            game_world_t* world = game_world_of(proc);
            if (world) (void)phys_geom_remove(world->physics(), geom);
        }
        active = 0;
        if (body) {
            body->detach_geom();
            host_delete(body);
            body = nullptr;
        }
        if (geom) (void)geom->release(1);
        geom = nullptr;
        free_sounds();
    }
    entity_t::destroy(stage);
}

// On success the hunter stays locked and the caller must pass the item returned through the
// parameter to cache_item_unlock, on each path out. On failure nothing remains locked and that
// item is null, also when the avatar slot holds an entity that is no hunter.
hunter_t* atv_t::lock_hunter(c_item_t** item) const
{
    *item = nullptr;
    game_bridge_t* b = game_world_bridge(proc);
    c_item_t* held = b ? b->get(slot_avatar) : nullptr;
    auto* e = static_cast<entity_base_t*>(cache_item_lock(held));
    hunter_t* h = e ? hunter_of(e) : nullptr;
    if (!h) {
        if (e) cache_item_unlock(held);
        return nullptr;
    }
    *item = held;
    return h;
}

// Replaces the bike's entry in the level controller's map objects; icon -1 only withdraws it.
void atv_t::set_map_icon(i32 icon)
{
    // The old entry always goes first, so switching between the parked and the ridden icon never
    // leaves two entries for one bike. Its item reference is dropped here, and nulling the item
    // marks the record for removal.
    if (map_object) {
        if (map_object->item) host->ci_dec_refs(map_object->item);
        map_object->item = nullptr;   // the controller drops the record at its next draw
        map_object = nullptr;
    }
    if (icon < 0 || !item) return;
    slot_lock_t<level_ctrl_t> level(this, slot_level_ctrl);
    if (level.entity) map_object = level.entity->add_map_object(item, &atv_activatable_of, icon, 0);
}

// ---- The vehicle interface ---------------------------------------------------------------------

void atv_t::get_position(vec3* out) const
{
    if (wrecked) *out = rest_position;
    else *out = geom ? body->live()->position : position;
}

// A live bike reports its yaw alone, with pitch and roll set to zero, while a wreck reports its
// full rest orientation. Callers that need the true tilt of a live bike have to use get_placement.
void atv_t::get_orientation(vec3* out) const
{
    if (wrecked) {
        *out = rest_orientation;
        return;
    }
    vec3 ypr = angles;
    if (geom) body->live()->orientation.get_ypr(&ypr);
    *out = vec3(0.0f, ypr.y, 0.0f);
}

void atv_t::drive()
{
    game_world_t* world = game_world_of(proc);
    const f32 dt = world ? world->frame_time() : 0.0f;
    // Backward wins when both impulses are held.
    drive_state = host->inp_impulse_value(inp_backward) != 0.0f ? 2 : (host->inp_impulse_value(inp_forward) != 0.0f ? 1 : 0);
    steer_by(impulse_pair(inp_left, inp_strafe_left), impulse_pair(inp_right, inp_strafe_right), dt);
}

// Left wins when both inputs are given. Steering back through the middle is twice as fast as
// steering away from it: with full left input and a dt of 0.1, a steer of 0 becomes 5 degrees, but
// -10 becomes 0. Without input the angle returns at 100 degrees a second and stops exactly at 0
// instead of swinging past it. Once straight, the early return saves posing the models again.
void atv_t::steer_by(f32 left, f32 right, f32 dt)
{
    if (left > 0.0f) {
        steer += left * dt * (steer >= 0.0f ? atv_steer_rate : atv_steer_back_rate);
        if (steer > atv_steer_limit) steer = atv_steer_limit;
    } else if (right > 0.0f) {
        steer -= right * dt * (steer <= 0.0f ? atv_steer_rate : atv_steer_back_rate);
        if (steer < -atv_steer_limit) steer = -atv_steer_limit;
    } else if (steer != 0.0f) {
        const f32 back = atv_steer_back_rate * dt;
        steer = steer > 0.0f ? (steer > back ? steer - back : 0.0f) : (steer < -back ? steer + back : 0.0f);
    } else {
        return;
    }
    apply_steering();
}

// Poses an animation at (1 - steer / 30) x 0.48 of its length: full left frame 0, straight
// 0.48, full right 0.96.
void atv_t::pose_turn(psm_t* psm, i32 adesc, f32 length) const
{
    if (!psm || adesc < 0) return;
    // The descriptor is rewound before time is added, so the pose depends on the current steering
    // alone; without this the time would add up with every call.
    host->_psm_adesc_reset_anim(psm, adesc);
    host->psm_adesc_set_stop_frame(psm, adesc, -1);
    host->psm_adesc_add_time(psm, adesc, (1.0f - steer / atv_steer_limit) * atv_turn_pose_span * length);
}

void atv_t::apply_steering()
{
    psm_t* psm = psm_of(body_model);
    if (!psm) return;
    quat_t q;
    q.set(vec3(0.0f, 1.0f, 0.0f), steer);
    // Both front wheels take the same angle about the vertical axis; the rear wheels get no
    // steering.
    host->psm_bone_set_ext_rot(psm, wheels[0].bone, &q);
    host->psm_bone_set_ext_rot(psm, wheels[1].bone, &q);
    pose_turn(psm, turn_anim, turn_anim_length);
    if (rider_model) pose_turn(rider_psm(), rider_turn_anim, rider_turn_length);
}

void atv_t::mount_complete()
{
    rider_seated = 1;
}

void atv_t::rider_setup()
{
    // From here the bike counts as ridden, although the rider is drawn with it only after
    // mount_complete.
    engaged = 1;
    set_map_icon(atv_icon_ridden);
    for (intptr_t s : {start_sound, idle_sound})
        if (s) (void)host->snd_play(s);
    set_exhaust(true);
    c_item_t* held = nullptr;
    if (hunter_t* h = lock_hunter(&held)) {
        if (h->body_model) {
            rider_model = h->body_model;
            // The bike takes its own reference because it goes on using the model after the hunter
            // is unlocked. activated gives it back on dismounting, or destroy if the bike goes
            // first.
            host->ci_inc_refs(rider_model);
        }
        cache_item_unlock(held);
    }
    // A rider model without a usable turn animation is dropped at once. The ride goes on, and
    // apply_steering then poses the bike alone.
    if (rider_model && !make_rider_turn()) {
        host->ci_dec_refs(rider_model);
        rider_model = nullptr;
    }
}

// Looks up the rider's "atv_sit" behaviour and builds its turn animation on the rider's model,
// posed with the bike's steering: false when the model has no "atv_turn" or it cannot be made.
bool atv_t::make_rider_turn()
{
    auto* inst = static_cast<pba_inst_t*>(rider_model->data);
    auto* info = inst ? static_cast<pba_info_t*>(cache_item_lock(inst->pba_item)) : nullptr;
    if (!info) return false;
    const i32 sit = info->find_behavior("atv_sit");
    // Stored before the turn animation is checked, so the sitting behaviour is available even when
    // this function returns false.
    sit_behavior = sit >= 0 ? sit : -1;
    const i32 found = info->find_animation("atv_turn");
    const i32 anim = found >= 0 ? info->animation(static_cast<u32>(found))->psm_anim : -1;
    // Only the animation's index is used from here on, so the lock on the behaviour data can end
    // before the early returns.
    cache_item_unlock(inst->pba_item);
    psm_t* psm = rider_psm();
    if (anim < 0 || !psm) return false;
    rider_turn_length = host->psm_anim_get_length(psm, anim);
    rider_turn_anim = host->_psm_adesc_create(psm, anim, 0, 0, 0);
    if (rider_turn_anim < 0) return false;
    host->psm_adesc_set_stop_frame(psm, rider_turn_anim, endless_frame);
    return true;
}

// The rider's model is a behaviour instance; its posed model is the one it drives.
psm_t* atv_t::rider_psm() const
{
    auto* inst = rider_model ? static_cast<pba_inst_t*>(rider_model->data) : nullptr;
    return inst ? inst->psm() : nullptr;
}

void atv_t::set_exhaust(bool on)
{
    for (exhaust_t& x : exhaust)
        if (x.emitter) x.emitter->emitting = on;
}

// The smoke leaves the exhaust bones, half the box height lower, in the environment's light.
void atv_t::run_exhaust(f32 dt)
{
    psm_t* psm = psm_of(body_model);
    if (!psm) return;
    // White remains when there is no environment, which leaves the smoke untinted.
    u32 colour = 0xFFFFFFFFu;
    {
        slot_lock_t<env_processor_t> environment(this, slot_environment);
        if (environment.entity) std::memcpy(&colour, environment.entity->light_colour, sizeof colour);
    }
    placement_t here;
    get_placement(&here);
    axial_t xf;
    placement_get_axial(&here, &xf);
    for (exhaust_t& x : exhaust) {
        mat4 m;
        if (x.bone < 0 || !x.emitter || !host->psm_bone_get_matrix(psm, x.bone, &m)) continue;
        // The placement is the centre of the box while the model's origin lies at its bottom,
        // hence the 10 units down, as in draw and for the wheel tracks.
        x.emitter->position = xf.transform_point(vec3(m.m[3][0], m.m[3][1] - atv_box_height * 0.5f, m.m[3][2]));
        x.emitter->tint = colour;
        x.emitter->update(dt);
    }
}

void atv_t::dismount_done()
{
    rider_seated = 0;
    set_map_icon(atv_icon_parked);
    if (!body) return;
    xform_block_t* b = body->live();
    // activated still lets the rider off at up to 50 units a second, so both velocities are
    // cleared here to stop a riderless bike from rolling on.
    b->velocity = vec3();
    b->angular = vec3();
    const vec3 up = b->position + vec3(0.0f, 5.0f, 0.0f);
    geom->set_position(&up);
}

// ---- Activation --------------------------------------------------------------------------------

f64 atv_t::use_priority(i32)
{
    // A ridden bike answers 0 before hands or distance are looked at, so the rider can always
    // reach the dismount.
    if (engaged) return 0.0;
    c_item_t* held = nullptr;
    hunter_t* h = lock_hunter(&held);
    if (!h) return -1.0;
    const bool ready = h->hands_ready();
    const vec3 d = h->position - (geom ? body->live()->position : position);
    cache_item_unlock(held);
    const f64 sq = static_cast<f64>(d.length_sq());
    // The comparison works on squared units: a hunter 50 units away gives 2500, and one at exactly
    // 100 gives 10000 and is already out of range.
    if (!ready || !(sq < atv_use_range_sq)) return -1.0;
    return sq;
}

void atv_t::activated(i32)
{
    c_item_t* held = nullptr;
    hunter_t* h = lock_hunter(&held);
    if (!h) return;
    if (!engaged) {
        (void)h->mount(item, "atv_on");   // a missing behaviour is reported by the hunter
        cache_item_unlock(held);
        return;
    }
    // The limit is squared too: 2500 stands for 50 units a second. The test covers the whole
    // velocity, so a bike that is falling or sliding sideways also refuses.
    if (body && body->live()->velocity.length_sq() > atv_dismount_speed_sq) {
        hunter_hud_message(h, "@@g_vh_slowdown@@", -1.0f);
        cache_item_unlock(held);
        return;
    }
    // The rider gets off where the "enter" bone stands in the world.
    vec3 spot = position;
    psm_t* psm = psm_of(body_model);
    mat4 m;
    if (psm && enter_bone >= 0 && host->psm_bone_get_matrix(psm, enter_bone, &m) >= 0) {
        placement_t here;
        get_placement(&here);
        axial_t xf;
        placement_get_axial(&here, &xf);
        spot = xf.transform_point(vec3(m.m[3][0], m.m[3][1], m.m[3][2]));
    }
    // Nothing of the bike's state has changed up to this point, so when the hunter cannot get off,
    // the ride simply continues.
    if (!h->dismount("atv_off", spot)) {
        hunter_hud_message(h, "@@g_vh_nodismount@@", -1.0f);
        cache_item_unlock(held);
        return;
    }
    cache_item_unlock(held);
    // Only engaged is cleared here; rider_seated and the map icon are left to dismount_done.
    engaged = 0;
    for (intptr_t s : {run_sound, idle_sound})
        if (s) host->snd_stop(s);
    if (stop_sound) (void)host->snd_play(stop_sound);
    set_exhaust(false);
    // The descriptor has to be removed while rider_model is still set, because rider_psm finds the
    // posed model through it.
    if (psm_t* rider = rider_psm(); rider && rider_turn_anim >= 0) host->psm_adesc_remove(rider, rider_turn_anim);
    rider_turn_anim = -1;
    if (rider_model) host->ci_dec_refs(rider_model);
    rider_model = nullptr;
}

// ---- Per frame ---------------------------------------------------------------------------------

void atv_t::handler()
{
    if (!active) return;
    game_world_t* world = game_world_of(proc);
    const f32 dt = world ? world->frame_time() : 0.0f;
    if (engaged) {
        // Moves a level towards its target by the fraction dt of the gap, and lands on the target
        // when a long frame would overshoot. From 0 towards 1, a dt of 0.02 gives 0.02, while a dt
        // of 1.5 would give 1.5 and returns 1 instead.
        const auto follow = [dt](f32 level, f32 target) {
            const f32 next = level + (target - level) * dt;
            return (target - level) * (target - next) <= 0.0f ? target : next;
        };
        engine_volume = follow(engine_volume, engine_volume_target);
        engine_rate = follow(engine_rate, engine_rate_target);
        if (run_sound) {
            // Levels from 0 to 1 take the volume from 0.7 to 1.0 and the rate from 0.8 to 1.4.
            host->snd_volume(run_sound, sound_volume + run_volume_span * engine_volume);
            host->snd_rate(run_sound, run_rate_base + run_rate_span * engine_rate);
        }
    }
    entity_t::handler();
    run_exhaust(dt);
    if (!wrecked && body) {
        const xform_block_t* b = body->live();
        // This element is the height of the body's up axis; below zero the bike has tipped more
        // than 90 degrees. The check does not depend on engaged, so a parked bike that is turned
        // over or flooded is wrecked as well.
        if (b->rotation.m[1][1] < 0.0f) {
            crash();
        } else {
            slot_lock_t<water_t> water(this, slot_water);
            f32 depth = 0.0f, surface = 0.0f;
            const vec3 probe = b->position + vec3(0.0f, atv_water_probe, 0.0f);
            if (water.entity && water.entity->query_depth(probe, &depth, &surface)) crash();
        }
    }
    crash_sound_timer -= dt;
}

void atv_t::pre_draw()
{
    if (!active || !body) return;
    game_world_t* world = game_world_of(proc);
    psm_t* psm = psm_of(body_model);
    if (!world || !psm) return;
    // Refreshes the wheel distances from the body's current state; the suspension weights below
    // would otherwise show an older position.
    test_wheels();
    const cd_filter_t filter{&cd_filter_by_mode, 2};
    decal_desc_t track;
    track.size_x = 15.000001f;
    track.size_y = 25.0f;
    track.depth = 25.0f;
    axial_t xf;
    placement_t here;
    get_placement(&here);
    placement_get_axial(&here, &xf);
    const f32 radius = wheels[0].bounds_max.y;
    for (i32 i = 0; i < atv_wheel_count; ++i) {
        atv_wheel_t& w = wheels[i];
        if (w.travel > 0.0f) {
            // A wheel whose ground lies one radius below its attach point gets weight 0, and one
            // at radius plus travel gets weight 1. With a radius of 10 and a travel of 8, a
            // distance of 14 gives 0.5. The clamp covers wheels pressed in further and wheels
            // hanging free.
            const f32 weight = (w.distance - radius) / w.travel;
            host->psm_adesc_set_cur_weight(psm, w.susp_anim, weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight));
        }
        mat4 m;
        // Read after the weight is set, so that the track starts from the wheel's suspended
        // position.
        if (!host->psm_bone_get_matrix(psm, w.bone, &m)) continue;
        const vec3 local(m.m[3][0] + (is_left(i) ? -track_offset : track_offset), m.m[3][1] - atv_box_height * 0.5f, m.m[3][2]);
        const vec3 from = xf.transform_point(local);
        const vec3 to = from - vec3(0.0f, decal_drop, 0.0f);
        (void)world->project_decal(&from, &to, &filter, track_script, &track);
    }
    decal_desc_t shadow;
    shadow.size_x = 40.0f;
    shadow.size_y = 75.0f;
    shadow.depth = 75.0f;
    const vec3 centre = body->live()->position;
    const vec3 below = centre - vec3(0.0f, decal_drop, 0.0f);
    (void)world->project_decal(&centre, &below, &filter, track_script, &shadow);
}

void atv_t::get_placement(placement_t* out) const
{
    if (!out) return;
    // Without a body, or once wrecked, the base class fills the placement, and a wreck then
    // overrides position and rotation with its rest values.
    if (!body || wrecked) {
        object_e::get_placement(out);
        if (wrecked) {
            out->position = rest_position;
            out->rotation.set_ypr(rest_orientation);
        }
        return;
    }
    out->position = body->live()->position;
    out->scale = 1.0f;
    out->rotation = body->live()->orientation;
}

void atv_t::draw()
{
    if (!active || !body) return;
    game_world_t* world = game_world_of(proc);
    psm_t* psm = psm_of(body_model);
    if (!world || !psm || !gfx_table_find("default")) return;
    placement_t here;
    get_placement(&here);
    const cvar_t* colbox = host->cvar_get ? host->cvar_get("g_colbox") : nullptr;
    const char* colbox_value = colbox ? cvar_t::get_value(colbox) : nullptr;
    if (colbox_value && std::strcmp(colbox_value, "0") != 0) {
        const vec3 eye = here.position;
        cd_draw_rec_t rec;
        rec.view_point = &eye;
        rec.range = colbox_range;
        cd_geo_t::debug_draw(static_cast<gfx_fbuffer_t*>(game_get_render_context()), geom, &rec);
    }
    axial_t xf;
    placement_get_axial(&here, &xf);
    // The model gets its own copy of the transform, because the rider's seat below is measured
    // from the unshifted box centre.
    axial_t model_xf = xf;
    model_xf.translate(vec3(0.0f, -atv_box_height * 0.5f, 0.0f));
    // Every successful push in this function is matched by one pop. A failed push leaves nothing
    // to pop, so the code returns or skips the wheel directly.
    if (!gfx_push_mult(&model_xf.m.m[0][0], &model_xf.inv.m[0][0])) return;
    (void)world->queue_model_parts(body_model);
    for (i32 i = 0; i < atv_wheel_count; ++i) {
        mat4 bone, inverse_bind;
        if (!host->psm_bone_get_matrix(psm, wheels[i].bone, &bone)) continue;
        if (!host->psm_bone_comp_inv_matrix(psm, wheels[i].bone, &inverse_bind)) continue;
        axial_t wheel;
        wheel.m = bone;
        wheel.inv = inverse_bind;
        // The spin has opposite signs on the two sides, so the sign has to change along with the
        // side if the wheel order is ever altered.
        wheel.rotate(vec3(is_left(i) ? -wheel_spin : wheel_spin, 0.0f, 0.0f));
        if (!gfx_push_mult(&wheel.m.m[0][0], &wheel.inv.m[0][0])) continue;
        (void)world->queue_model_parts(i < 2 ? front_wheel_model : rear_wheel_model);
        (void)gfx_pop();
    }
    (void)gfx_pop();
    // Drawn after the model transform is popped, since run_exhaust has already put the emitters in
    // world coordinates.
    for (exhaust_t& x : exhaust) {
        r_proto_t* proto = x.bone >= 0 && x.emitter ? x.emitter->draw() : nullptr;
        if (!proto) continue;
        (void)world->queue_proto(proto);
        (void)gfx_proto_release(proto);
    }
    // The hunter's body is drawn from here with the bike's full transform, so it tilts with the
    // bike; the hunter stays locked until the drawing is done.
    if (rider_seated) {
        c_item_t* held = nullptr;
        if (hunter_t* h = lock_hunter(&held)) {
            axial_t seat = xf;
            seat.translate(vec3(0.0f, -rider_down, 0.0f));
            if (gfx_push_mult(&seat.m.m[0][0], &seat.inv.m[0][0])) {
                h->draw_body_model();
                (void)gfx_pop();
            }
            cache_item_unlock(held);
        }
    }
}
