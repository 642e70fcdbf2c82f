/*
 * Gives a tool that is set down in the world its model, collision body, sounds and use. toggle()
 * has place() find the spot and then puts the body into the physics processor; on a placed item it
 * merely records a request, which draw() or handler() carries out according to pick_mode. The
 * placement built from position, orientation and scale feeds both the drawing and the bone
 * look-ups, so it has to be rebuilt when one of them changes. The loaded model also sets the
 * bounding radius that the visibility tests use.
 */
#include "actors/equipment/placeable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/equipment/equip_links.h"
#include "actors/hunter/hunter.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/gfx_view.h"
#include "tolv/host_api.h"
#include "tolv/psm_types.h"
#include "world/world.h"

namespace {

constexpr u32 model_flags = 16;                 // instance flags of a static model
constexpr i32 look_key_size = 80;               // "look_<area>"
constexpr f32 reach_visible = 200.0f;           // world units a first-person pick-up reaches
constexpr f32 reach_external_sq = 40000.0f;     // squared world units an external-view pick-up reaches
// The cone of an external-view pick-up: the cosine of 30 taken in radians, a cone of about 81
// degrees each side, which the game has always used.
constexpr f32 reach_external_cos = 0.15425145f;

}  // namespace

const entity_stages_t placeable_t::destroy_stages = {1, {0}};

placeable_t::placeable_t() = default;

// Destroy stage 0 has taken the body out of the physics processor; what is left is only released.
placeable_t::~placeable_t()
{
    // The pointers and handles that destroy stage 0 has cleared are skipped here, so nothing is
    // freed twice.
    if (body) (void)body->release(1);
    if (model) host->psm_free(model);
    if (put_sound) host->snd_delete(put_sound);
    if (get_sound) host->snd_delete(get_sound);
}

void placeable_t::release_body()
{
    if (!body) return;
    game_world_t* world = game_world_of(proc);
    // The body leaves the physics processor before its reference is dropped; in the other order
    // the processor could be left with a body that is gone.
    if (body_inserted && world) (void)phys_geom_remove(world->physics(), body);
    body_inserted = false;
    (void)body->release(1);
    body = nullptr;
}

void placeable_t::destroy(i32 stage)
{
    if (stage == 0) {
        remove_map_marker();
        release_body();
        if (model) host->psm_free(model);
        model = nullptr;
        if (put_sound) host->snd_delete(put_sound);
        if (get_sound) host->snd_delete(get_sound);
        put_sound = get_sound = 0;
    }
    equipment_t::destroy(stage);
}

// ---- Loading -------------------------------------------------------------------------------------

void placeable_t::load(const def_obj_t* def)
{
    equipment_t::load(def);
    if (!def) return;
    // A repeated load gives up the earlier sounds first, and a handle stays 0 when the entry names
    // no file.
    for (intptr_t* s : {&put_sound, &get_sound}) {
        if (*s) host->snd_delete(*s);
        *s = 0;
    }
    const char* put = def->get_dvalue("put_sound", "");
    const char* get = def->get_dvalue("get_sound", "");
    if (put[0]) put_sound = host->_snd_new(put, 0, reinterpret_cast<intptr_t>(proc));
    if (get[0]) get_sound = host->_snd_new(get, 0, reinterpret_cast<intptr_t>(proc));
    f32 factors[3] = {1.0f, 1.0f, 1.0f};
    (void)def->get_point("scale", factors);   // missing: unscaled
    scale = vec3(factors[0], factors[1], factors[2]);
    load_model(def);
}

// The level's area picks the look "look_<area>" when the entry has one.
void placeable_t::load_model(const def_obj_t* def)
{
    // The old body was made from the old model, so it goes first. An entry without "psx" leaves
    // the item with neither.
    release_body();
    if (model) host->psm_free(model);
    model = nullptr;
    const char* psx = def->get_dvalue("psx", "");
    if (!psx[0]) return;
    c_item_t* file = host->mm_precache(psx);
    if (!file) {
        error("cannot find model '%s'", psx);
        return;
    }
    const def_obj_t* context = game_get_context();
    const char* area = context ? context->get_dvalue("area", "") : "";
    char look_key[look_key_size];
    std::snprintf(look_key, sizeof look_key, "look_%s", area);
    // With the area "swamp" the key is "look_swamp"; if the entry lacks it, or the area is empty,
    // plain "look" decides, and 0 is used without that.
    const i32 look = area[0] && def->find_key(look_key) ? def->get_int(look_key, 0) : def->get_int("look", 0);
    model = host->_psx_alloc_inst(file, look, model_flags);
    if (!model) {
        host->ci_dec_refs(file);
        error("cannot create model '%s'", psx);
        return;
    }
    psm_t* psm = host->psm_get_info(model);
    if (psm) host->_psm_set_static(psm, -1);
    if (model_geo_t* g = model_geo_t::create(file, model, &scale, true)) {
        g->owner_item = item;
        g->owner_entity = this;
        body = g;
    }
    // The reference from the precache is given back here, after the collision body has been built
    // from the file; the failed instance above gives it back too.
    host->ci_dec_refs(file);
    // The box of every part's sphere, scaled per axis; the radius reaches its farthest corner.
    vec3 lo(3.37e38f, 3.37e38f, 3.37e38f), hi(-3.37e38f, -3.37e38f, -3.37e38f);
    for (u32 p = 0; psm && p < psm->part_count; ++p) {
        const vec4& s = psm->parts[p].bsphere;
        const vec3 centre(s.x, s.y, s.z), reach(s.w, s.w, s.w);
        lo = vec3::min(lo, centre - reach);
        hi = vec3::max(hi, centre + reach);
    }
    bounding_radius = 0.0f;
    if (psm && psm->part_count > 0) {
        vec3 far;
        // The radius is measured from the model's origin, not from the middle of the box, because
        // the visibility tests centre their sphere on the position. An axis running from -2 to 3
        // at scale 2 counts as 6; axis values of 3, 4 and 0 give a radius of 5.
        for (int k = 0; k < 3; ++k) far[k] = std::max(std::fabs(lo[k]), std::fabs(hi[k])) * std::fabs(scale[k]);
        bounding_radius = far.length();
    }
}

// ---- Use and pick-up -----------------------------------------------------------------------------

bool placeable_t::sounds_playing() const
{
    return (put_sound && host->snd_dplaying(put_sound)) || (get_sound && host->snd_dplaying(get_sound));
}

// The constant false lets a failing step fill the text and leave in one return statement.
bool placeable_t::refuse(const char* key)
{
    std::snprintf(refusal, sizeof refusal, "%s", key);
    return false;
}

bool placeable_t::toggle()
{
    if (sounds_playing()) return false;
    if (placed) {
        // True here means that the request was taken; the pick-up can still be refused when
        // finish_pick_up() runs.
        pick_requested = true;
        return true;
    }
    if (!place()) {
        equip_hud_message(this, refusal, 0.0f);
        return false;
    }
    game_world_t* world = game_world_of(proc);
    if (body && world) {
        // A body already in the processor is taken out before it is moved and then inserted anew.
        // body_inserted keeps the result of the insertion, so a body that did not get in is not
        // removed later.
        if (body_inserted) (void)phys_geom_remove(world->physics(), body);
        static_cast<model_geo_t*>(body)->set_transform(&scale, &orientation);
        body->set_position(&position);
        body_inserted = phys_geom_insert(world->physics(), body);
    }
    ++use_count;
    equip_hud_message(this, short_name, 0.0f);
    if (put_sound) (void)host->snd_play(put_sound);
    placed = true;
    return true;
}

void placeable_t::finish_pick_up()
{
    // The request is cleared before the test, so a refused pick-up shows its message once and is
    // not tried again on the next frame.
    pick_requested = false;
    if (!can_pick_up()) {
        equip_hud_message(this, placeable_no_pick, 0.0f);
        return;
    }
    game_world_t* world = game_world_of(proc);
    if (body && body_inserted && world) (void)phys_geom_remove(world->physics(), body);
    body_inserted = false;
    if (get_sound) (void)host->snd_play(get_sound);
    placed = false;
    equip_hud_message(this, short_name, 0.0f);
}

void placeable_t::handler()
{
    equipment_t::handler();
    if (pick_requested && pick_mode == placeable_pick_in_handler) finish_pick_up();
}

void placeable_t::draw()
{
    const f32 centre[3] = {position.x, position.y, position.z};
    // Leaving here keeps a request in draw mode pending until the item comes into view.
    if (!gfx_sphere_visible(centre, bounding_radius)) return;
    game_world_t* world = game_world_of(proc);
    if (placed && model && world && gfx_push_mult(&placement.m.m[0][0], &placement.inv.m[0][0])) {
        (void)world->queue_model_parts(model);
        (void)gfx_pop();
    }
    if (pick_requested && pick_mode == placeable_pick_in_draw) finish_pick_up();
}

// ---- Placing helpers -----------------------------------------------------------------------------

void placeable_t::build_placement()
{
    // Reads position, orientation and scale as they are now, so place() has to set them before it
    // calls this.
    placement.identity();
    placement.translate(position);
    placement.qrotate(orientation);
    (void)placement.scale(scale);   // a zero factor keeps the unscaled placement
}

bool placeable_t::hunter_eye(const hunter_t* h, vec3* eye)
{
    // Only the vertical part of the eye offset is added; its sideways parts do not move the
    // starting point.
    if (!h) return false;
    *eye = vec3(h->eye_base.x, h->eye_base.y + h->eye_offset.y, h->eye_base.z);
    return true;
}

bool placeable_t::find_ground_ahead(const hunter_t* h, cd_hit_t* ground)
{
    game_world_t* world = game_world_of(proc);
    vec3 eye;
    if (!world || !hunter_eye(h, &eye)) return refuse(placeable_no_ground);
    // Only the heading turns the step ahead. The pitch is left out, so the point stays at eye
    // height whether the hunter looks up or down.
    const vec3 ahead = eye + normal_rotate(vec3(0.0f, 0.0f, -placeable_reach), vec3(0.0f, h->angles.y, 0.0f));
    const cd_filter_t filter{&cd_filter_by_mode, placeable_ground_filter};
    if (!phys_line_clear(world->physics(), &eye, &ahead, &filter, nullptr, 0, 0)) return refuse(placeable_blocked);
    // The search runs straight down from eye height: an eye at y = 60 looks for ground as far as y
    // = -4940.
    const vec3 below(ahead.x, ahead.y - placeable_drop, ahead.z);
    const cd_hit_t* hit = phys_trace(world->physics(), &ahead, &below, &filter, nullptr, 0, 0);
    if (!hit) return refuse(placeable_no_ground);
    *ground = *hit;
    return true;
}

bool placeable_t::hunter_may_reach(const hunter_t* h) const
{
    if (!h) return false;
    if (h->view_mode == hunter_view_first) {
        const f32 centre[3] = {position.x, position.y, position.z};
        return (position - h->position).length() < reach_visible && gfx_sphere_visible(centre, bounding_radius);
    }
    if (h->view_mode != hunter_view_external) return false;
    vec3 to_item = position - h->position;
    // Squared lengths are compared to spare a root: 200 units are 40000. Written as a negated
    // "less than", the test also turns away a distance that is not a number.
    if (!(to_item.length_sq() < reach_external_sq)) return false;
    (void)to_item.normalize();
    const vec3 view = ypr_2_cartes(vec3(h->angles.x, h->angles.y, 0.0f));
    return view.dot(to_item) > reach_external_cos;
}

i32 placeable_t::find_bone(const char* name) const
{
    psm_t* psm = model ? host->psm_get_info(model) : nullptr;
    return psm ? host->psm_bone_find_global(psm, name) : -1;
}

void placeable_t::bone_placement(i32 bone, mat4* out) const
{
    mat4 local = mat4::identity();
    psm_t* psm = model ? host->psm_get_info(model) : nullptr;
    // A failed look-up puts the identity back whatever it wrote to local, so the result is then
    // the item's own placement.
    if (psm && bone >= 0 && host->psm_bone_get_matrix(psm, bone, &local) < 0) local = mat4::identity();
    mult_matrix_matrix_no(&local, &placement.m, out);
}

void placeable_t::add_map_marker()
{
    // Dropping the earlier marker first keeps a second call from losing the pointer to it.
    remove_map_marker();
    marker = equip_add_marker(this, position, icon);
}

void placeable_t::remove_map_marker()
{
    equip_remove_marker(this, &marker);
}
