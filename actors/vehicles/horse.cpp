// The horse's life: loading its body and behaviours, placing it beside the hunter, the vehicle
// operations the hunter calls, activation, drawing and teardown.
#include "actors/vehicles/horse.h"

#include <cmath>
#include <initializer_list>

#include "actors/equipment/behavior_resolve.h"
#include "actors/hunter/hunter.h"
#include "actors/hunter/hunter_links.h"
#include "actors/hunter/slot_lock.h"
#include "actors/vehicles/vehicle_place.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "rules/rules.h"
#include "tolv/c_item.h"
#include "tolv/gfx_view.h"
#include "world/world.h"

namespace {

// Runs a horse from loading to teardown. Stage 0 of init loads the model and behaviours, builds
// the collision body and sets the horse down beside the hunter, and only then enters it into
// physics, puts it on the map and creates its sounds. Behaviour numbers are kept by slot, and the
// current gait is the index that picks the matching rider behaviour. Mounting and dismounting pass
// through two flags: engaged decides what using the horse does, and rider_seated whether the
// hunter is drawn on its back. The active flag follows the geom's place in physics and gates
// drawing and removal.
constexpr const char* horse_pba_path = "/mdl/vehicles/horse/horse.pba";
constexpr const char* shadow_script = "/scripts/decals/shadow.esc";
constexpr f32 long_box_side = 30.000002f;     // neck and head box, world units
constexpr f32 long_box_length = 110.0f;
constexpr f32 long_box_height = 50.0f;        // its centre above and ahead of the body's
constexpr f32 long_box_ahead = -50.0f;
constexpr i32 mover_clip = 10;                // slides along what it meets
constexpr f32 mover_advance = 0.9f * 50.0f;   // world units per sweep test
constexpr f32 mover_turn = 5.0f;              // degrees per sweep test
constexpr f32 dismount_side = -75.0f;         // the rider gets off 75 units to the left
constexpr f32 colbox_range = 2500.0f;
constexpr f32 shadow_radius = 120.0f;         // world units around the ground position the shadow covers
constexpr i32 sound_flag_looped = 4;


// The horse's behaviours by slot; slot 3 is filled from slot 2.
constexpr const char* horse_names[horse_slot_count] = {
    "mount", "dismount", "stand", nullptr, "walk", "backwalk", "gallop", "gallop_leap", "turn_left",
    "turn_right", "bolt", "backoff", "backoff_fwd", "shake", "tail_flip", "tail_flip1", "ears", "chew",
    "earl", "earr", "eyes", "eyel", "eyer", "sniff", "stand_ll", "stand_lr", "stand_scrape",
    "stand_graze_scrape", "stand_graze"};

// The rider's behaviour by slot; null keeps what the rider plays.
constexpr const char* rider_names[horse_slot_count] = {
    nullptr, nullptr, "horse_sit", "horse_sit", "horse_walk", "horse_walk", "horse_gallop", "horse_leap",
    nullptr, nullptr, "horse_bolt", "horse_backoff", "horse_backoff"};

// The squeeze of the 29 slots into the 28 names pba_resolve_behaviors takes.
constexpr i32 name_slot(i32 n)
{
    // Names before the gap keep their number and later ones move up by one: name 2 stays in slot
    // 2, name 3 goes to slot 4 and name 27 to slot 28.
    return n < horse_stand_between ? n : n + 1;
}

// Callback for the map object. It goes through horse_of so that the pointer is adjusted to the
// activatable part, and an entity that is not a horse gives null.
activatable_t* horse_activatable(entity_base_t* e)
{
    horse_t* h = horse_of(e);
    return h ? static_cast<activatable_t*>(h) : nullptr;
}

}  // namespace

// Shared by the horses; -1 stands for no behaviour until a lookup finds one.
i32 horse_t::rider_behaviors[horse_slot_count] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

const entity_stages_t horse_t::init_stages = {1, {0}};
const entity_stages_t horse_t::destroy_stages = {1, {0}};

// Checked downcast: null for null or for an entity of another type.
horse_t* horse_of(entity_base_t* e)
{
    return e ? dynamic_cast<horse_t*>(e) : nullptr;
}

// The owner data must be an entity_base_t pointer, since a void* can only be cast back to the type
// it came from; the checked downcast follows from there.
anim_event_sink_t* horse_t::sink_of(void* owner_data)
{
    horse_t* h = horse_of(static_cast<entity_base_t*>(owner_data));
    return h ? static_cast<anim_event_sink_t*>(h) : nullptr;
}

horse_t::horse_t()
{
    owner_flags = geom_owner_wants_step;
    flags |= entity_on_pre_draw_list;
    // Slots start at -1, so one that was not filled can be told from behaviour 0.
    for (i32& s : slots) s = -1;
}

horse_t::~horse_t() = default;

pba_inst_t* horse_t::instance() const
{
    return behavior ? static_cast<pba_inst_t*>(behavior->data) : nullptr;
}

physproc* horse_t::physics() const
{
    game_world_t* world = game_world_of(proc);
    return world ? world->physics() : nullptr;
}

// Returns the hunter in the avatar slot whether or not he sits on this horse, so callers check
// engaged or rider_seated themselves. Null without a bridge or an avatar.
hunter_t* horse_t::rider() const
{
    game_bridge_t* b = game_world_bridge(proc);
    c_item_t* item = b ? b->get(slot_avatar) : nullptr;
    return item ? hunter_of(static_cast<entity_base_t*>(item->data)) : nullptr;
}

// ---- Initialisation ------------------------------------------------------------------------------

i32 horse_t::init(i32 stage)
{
    const i32 result = object_e::init(stage);
    // The horse's own setup belongs to stage 0; a base result other than 0 is passed on unchanged.
    if (result != 0 || stage != 0) return result;
    if (!load()) return -1;
    // Adding 1 before scaling keeps the timers from starting near zero: 0.5 from sys_rand gives
    // 22.5 and 7.5. The random part keeps several horses from acting in step.
    gallop_timer = (host->sys_rand() + 1.0f) * 15.0f;
    twitch_timer = (host->sys_rand() + 1.0f) * 5.0f;
    // A horse without a spot still returns 0, but stays out of physics and has neither icon nor
    // sounds.
    if (!place()) return 0;   // told by the placing
    // The geom is brought to the new position before the ground is sought and the geom is
    // inserted.
    phys_geom_update(physics(), geom);
    follow_ground(angles);
    set_gait(horse_stand, horse_start_blend);
    shown_orientation = angles;
    shown_height = position.y;
    // Set before the insertion and taken back if it is refused, so destroy removes just a geom
    // that went in.
    active = 1;
    if (!phys_geom_insert(physics(), geom)) {
        active = 0;
        return 0;
    }
    set_map_object(horse_icon_parked);
    create_sounds();
    return 0;
}

// Loads in order of need: the model first, then its bones and behaviours, the body last. On
// failure the model reference stays in place for destroy to give back.
bool horse_t::load()
{
    behavior = pba_inst_create(horse_pba_path, 0, item, &horse_t::sink_of, 1);
    if (!behavior) {
        error("cannot load %s", horse_pba_path);
        return false;
    }
    // A missing rider behaviour does not stop the horse from loading, unlike its own behaviours
    // below.
    find_rider_behaviors(rider());
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    mount_bone = psm ? host->psm_bone_find_global(psm, "f00k") : -1;
    if (mount_bone < 0) {
        error("cannot find mount bone");
        return false;
    }
    horse_bone = host->psm_bone_find_global(psm, "Bone84");
    if (horse_bone < 0) {
        error("cannot find horse bone");
        return false;
    }
    const char* names[horse_behavior_names];
    for (i32 n = 0; n < horse_behavior_names; ++n) names[n] = horse_names[name_slot(n)];
    i32 found[horse_behavior_names];
    if (!pba_resolve_behaviors(behavior, names, horse_behavior_names, found)) {
        // Reports the first missing name and stops there.
        for (i32 n = 0; n < horse_behavior_names; ++n)
            if (found[n] < 0) {
                error("cannot find horse behavior %s", names[n]);
                break;
            }
        return false;
    }
    for (i32 n = 0; n < horse_behavior_names; ++n) slots[name_slot(n)] = found[n];
    // The gap slot has no name of its own and plays the same behaviour as standing.
    slots[horse_stand_between] = slots[horse_stand];
    return build_body();
}

// The rider's behaviours are looked up once for all horses; a missing one is only told.
void horse_t::find_rider_behaviors(hunter_t* h)
{
    // Without a hunter or his body model the table is left as it was.
    pba_inst_t* inst = h && h->body_model ? static_cast<pba_inst_t*>(h->body_model->data) : nullptr;
    auto* info = inst ? static_cast<pba_info_t*>(cache_item_lock(inst->pba_item)) : nullptr;
    if (!info) return;
    for (i32 s = 0; s < horse_slot_count; ++s) {
        const char* name = s < static_cast<i32>(sizeof rider_names / sizeof rider_names[0]) ? rider_names[s] : nullptr;
        // An unnamed slot is skipped and keeps its -1, which get_rider_behavior passes on.
        if (!name) continue;
        const i32 found = info->find_behavior(name);
        rider_behaviors[s] = found >= 0 ? found : -1;
        if (found < 0) error("cannot find hunter behavior %s", name);
    }
    // Matches the lock above; the early return happens when there was nothing to lock.
    cache_item_unlock(inst->pba_item);
}

// The body box and the long box of the neck and head, joined in a compound the body drives.
bool horse_t::build_body()
{
    compound = new cd_geo_compound_t(2);
    if (!compound || compound->capacity != 2) {
        if (compound) (void)compound->release(1);
        compound = nullptr;
        error("cannot allocate its collision geom");
        return false;
    }
    // From here geom holds the compound, so the later failure paths release boxes but not the
    // compound.
    geom = compound;
    cd_geo_box_t* box = cd_geo_box_t::build(&box_size, nullptr, -1, -1);
    axial_t ahead;
    // With sizes as full extents, the long box spans y from 35 to 65 and z from -105 to 5 around
    // the body's origin, forward being -z.
    ahead.translate(vec3(0.0f, long_box_height, long_box_ahead));
    const vec3 long_size(long_box_side, long_box_side, long_box_length);
    long_box = cd_geo_box_t::build(&long_size, &ahead, -1, -1);
    // A box is released here until build_object has accepted it; after that it is the compound's,
    // which is why the next failure releases the long box alone.
    if (!box || !long_box || !compound->build_object(box)) {
        if (box) (void)box->release(1);
        if (long_box) (void)long_box->release(1);
        long_box = nullptr;
        error("cannot allocate its collision geom");
        return false;
    }
    if (!compound->build_object(long_box)) {
        (void)long_box->release(1);
        long_box = nullptr;
        error("cannot allocate its collision geom");
        return false;
    }
    // The tree is built once both boxes are in.
    compound->build_tree();
    // The rigid body is made from the body box alone; the neck box adds to collision but not to
    // this size.
    body = make_body(box_size, 1.0f);
    if (!body) return false;
    body->clip = mover_clip;
    body->max_advance = mover_advance;
    body->max_turn = mover_turn;
    attach_body();
    return true;
}

// Beside the hunter, as every vehicle is set down; the rotation takes the spot's yaw.
bool horse_t::place()
{
    hunter_t* h = rider();
    vehicle_spot_t spot;
    // Without a hunter the placing gets a null position, and on failure position and angles stay
    // untouched.
    if (!vehicle_place(this, "actors.horse", physics(), geom, h ? &h->position : nullptr, &spot)) return false;
    position = spot.position;
    // Pitch and roll start at zero; init then fits the horse to the ground.
    angles = vec3(0.0f, spot.yaw, 0.0f);
    return true;
}

void horse_t::create_sounds()
{
    const intptr_t owner = reinterpret_cast<intptr_t>(proc);
    walk_sound = host->_snd_new("/sounds/vehicles/horse/walk.ogg", sound_flag_looped, owner);
    walk_water_sound = host->_snd_new("/sounds/vehicles/horse/walk_water.ogg", sound_flag_looped, owner);
    run_sound = host->_snd_new("/sounds/vehicles/horse/run.ogg", sound_flag_looped, owner);
    run_water_sound = host->_snd_new("/sounds/vehicles/horse/run_water.ogg", sound_flag_looped, owner);
}

// Replaces the map object by one with the icon; the old record goes at the controller's next
// draw.
void horse_t::set_map_object(i32 icon)
{
    slot_lock_t<level_ctrl_t> level(this, slot_level_ctrl);
    // Resetting the old record's item marks it as done; the pointer is then replaced, or becomes
    // null when there is no level controller.
    if (map_object) item_ref_reset(&map_object->item);
    map_object = level.entity ? level.entity->add_map_object(item, &horse_activatable, icon, 0) : nullptr;
}

// ---- Teardown -------------------------------------------------------------------------------------

void horse_t::destroy(i32 stage)
{
    // The horse's own parts go at stage 0, before the base teardown, which runs at every stage.
    if (stage == 0) {
        if (behavior) host->ci_dec_refs(behavior);
        behavior = nullptr;
        if (map_object) item_ref_reset(&map_object->item);
        map_object = nullptr;
        // The geom must leave physics while both still exist, and just if init managed to insert
        // it.
        if (geom && active) (void)phys_geom_remove(physics(), geom);
        active = 0;
        for (intptr_t* s : {&walk_sound, &walk_water_sound, &run_sound, &run_water_sound}) {
            if (*s) host->snd_delete(*s);
            *s = 0;
        }
        // Dropped without a release, since geom still refers to the compound that holds the box.
        long_box = nullptr;
        compound = nullptr;
    }
    actor_t::destroy(stage);
}

// ---- Vehicle operations ---------------------------------------------------------------------------

void horse_t::get_position(vec3* out) const
{
    *out = vec3(position.x, shown_height, position.z);
}

// Seats the rider for drawing; engaged is set separately by rider_setup.
void horse_t::mount_complete()
{
    rider_seated = 1;
    set_gait(horse_mount, horse_start_now);
}

void horse_t::rider_setup()
{
    engaged = 1;
    set_map_object(horse_icon_ridden);
}

// Ends what activated began: engaged was already cleared there, but the rider is drawn on the
// horse until this call.
void horse_t::dismount_done()
{
    rider_seated = 0;
    set_map_object(horse_icon_parked);
}

// Goes by the requested move, not the gait, so it changes as soon as the request does.
f32 horse_t::get_noise() const
{
    return move_request == horse_move_none ? 0.3f : move_request == horse_move_walk ? 0.6f : 1.0f;
}

f32 horse_t::get_visibility() const
{
    return move_request == horse_move_none ? 0.7f : move_request == horse_move_walk ? 0.8f : 1.0f;
}

i32 horse_t::get_rider_behavior() const
{
    // A forced reaction gives -1, so the rider has no behaviour matched to it.
    if (reaction >= 0 && reaction_forced) return -1;
    return gait >= 0 && gait < horse_slot_count ? rider_behaviors[gait] : -1;
}

// ---- Activation -----------------------------------------------------------------------------------

f64 horse_t::use_priority(i32)
{
    if (engaged) return 0.0;
    hunter_t* h = rider();
    if (!h || !h->hands_ready() || !geom) return -1.0;
    const vec3 d = h->position - geom->xf.position;
    const f64 sq = static_cast<f64>(d.x) * d.x + static_cast<f64>(d.y) * d.y + static_cast<f64>(d.z) * d.z;
    return sq < horse_use_reach_sq ? sq : -1.0;
}

// Parked, the hunter gets on. Engaged and standing, the rider gets off 75 units to the horse's
// left when the hunter finds room there; moving, the rider is told to slow down first.
void horse_t::activated(i32)
{
    hunter_t* h = rider();
    if (!h) return;
    if (!engaged) {
        (void)h->mount(item, "horse_on");   // a missing behaviour is reported by the hunter
        return;
    }
    if (gait != horse_stand) {
        hunter_hud_message(h, "@@g_vh_slowdown@@", -1.0f);
        return;
    }
    // The offset is turned by the horse's angles, so the spot stays on its left whichever way it
    // faces.
    const vec3 spot = position + normal_rotate(vec3(dismount_side, 0.0f, 0.0f), angles);
    // When the hunter refuses the spot, the horse stays engaged and its gait is unchanged.
    if (!h->dismount("horse_off", spot)) {
        hunter_hud_message(h, "@@g_vh_nodismount@@", -1.0f);
        return;
    }
    engaged = 0;
    set_gait(horse_dismount, horse_start_now);
}

// ---- Drawing --------------------------------------------------------------------------------------

void horse_t::pre_draw()
{
    game_world_t* world = game_world_of(proc);
    if (!active || !world) return;
    // Out of view the shadow is not projected (the projection takes render packets).
    const f32 seen[3] = {ground_position.x, ground_position.y, ground_position.z};
    if (!gfx_sphere_visible(seen, shadow_radius)) return;
    // The shadow follows the turn of the bone as well as that of the body.
    const f32 yaw = angles.y + bone_turn.y;
    const vec3 ahead = normal_rotate(vec3(0.0f, 0.0f, -20.0f), vec3(0.0f, yaw, 0.0f));
    const vec3 centre = ground_position + ahead;
    // Projects from 50 units above the ground to 50 below, which leaves room for slopes under the
    // shadow's centre.
    const vec3 from(centre.x, centre.y + 50.0f, centre.z);
    const vec3 to(centre.x, centre.y - 50.0f, centre.z);
    const cd_filter_t filter{&cd_filter_by_mode, 8};
    decal_desc_t shadow;
    shadow.size_x = 55.0f;
    shadow.size_y = 115.0f;
    shadow.depth = 75.0f;
    shadow.rotation = yaw;
    shadow.flags = 2;
    (void)world->project_decal(&from, &to, &filter, shadow_script, &shadow);
}

void horse_t::draw()
{
    game_world_t* world = game_world_of(proc);
    if (!active || !world) return;
    cvar_t* colbox = host->cvar_get("g_colbox");
    // A missing variable counts as off. Just the first character is tested, so a value such as 0.5
    // is off too.
    const char* value = colbox ? cvar_t::get_value(colbox) : "0";
    if (value && value[0] != '0' && geom) {
        const vec3 eye = position;
        cd_draw_rec_t rec;
        rec.view_point = &eye;
        rec.range = colbox_range;
        cd_geo_t::debug_draw(static_cast<gfx_fbuffer_t*>(game_get_render_context()), geom, &rec);
    }
    axial_t place;
    place.translate(ground_position);
    place.rotate(ground_orientation);
    // A failed push returns at once, since the pop at the end must match a push that succeeded.
    if (!gfx_push_mult(&place.m.m[0][0], &place.inv.m[0][0])) return;
    (void)world->queue_instance_model(behavior);
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    // The seated test comes first because rider() would also return a hunter on foot.
    hunter_t* h = rider_seated ? rider() : nullptr;
    mat4 bone, bind;
    if (h && psm && host->psm_bone_get_matrix(psm, mount_bone, &bone) >= 0 &&
        host->psm_bone_comp_inv_matrix(psm, mount_bone, &bind) >= 0) {
        // Combining the bone's matrix with the inverse one leaves the movement away from the rest
        // pose, which carries the rider along with the horse's back.
        const mat4 seat = bone * bind;
        // Nested in the horse's own transform, so the rider's model is placed relative to the
        // horse; its pop runs only when this push worked.
        if (gfx_push_mult(&seat.m[0][0], nullptr)) {
            h->draw_body_model();
            (void)gfx_pop();
        }
    }
    (void)gfx_pop();
}
