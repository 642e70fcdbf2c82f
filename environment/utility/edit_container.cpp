/*
 * Builds a placed object from two definitions, the mission entry for where it stands and the kind
 * for what it is made of, then animates and draws it. At stage 0 init takes hold of a ladder
 * child, and set_container places that ladder only if it is already held. set_container works in a
 * fixed order: old parts out, placement read, model and collision made, sound and map icon added,
 * then the world matrix, which the ladder needs. After that draw and handler share the drawn flag
 * from frame to frame. The destructor, destroy and set_container all free the parts through
 * release_parts, which can be called repeatedly.
 */
#include "environment/utility/edit_container.h"

#include "environment/scenery/model_radius.h"
#include "environment/utility/ladder.h"
#include "environment/utility/level_map.h"
#include "environment/utility/usable_markers.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"
#include "world/world.h"

// The container's own work in init is done at stage 0; the other stages only pass through the base
// class.
const entity_stages_t edit_container_t::init_stages = {3, {-10, 0, 10}};
const entity_stages_t edit_container_t::destroy_stages = {1, {0}};

namespace {

constexpr u32 def_flags = 0xa00;            // resource flags of a definition file
constexpr u32 model_flags = 1;              // _psx_alloc_inst's flag word for a container's model
constexpr i32 sound_flags = 5;              // positional and looped
constexpr f32 align_reach = 50.0f;          // world units above and below the position traced for the ground
constexpr f32 colbox_range = 2500.0f;       // world units of the collision lines

// The fallback covers a missing object as well as a key that is absent or cannot be read as a
// point.
vec3 point_of(const def_obj_t* obj, const char* key, const vec3& fallback)
{
    f32 v[3];
    return obj && obj->get_point(key, v) ? vec3(v[0], v[1], v[2]) : fallback;
}

// The world transform of a bone of the container's model: the bone's matrix carried by the
// container's transform; the container's transform alone for a missing bone.
mat4 bone_world(c_item_t* model, i32 bone, const axial_t& matrix)
{
    psm_t* psm = model ? host->psm_get_info(model) : nullptr;
    mat4 m = mat4::identity();
    if (psm && bone >= 0) (void)host->psm_bone_get_matrix(psm, bone, &m);
    // The bone's matrix stands on the left and so acts first, and the translation is in row 3,
    // where set_container reads it. With the identity left in place for a missing bone, the
    // product is the container's transform.
    return m * matrix.m;
}

// The angle triple of a matrix's forward axis (-z, the way the models face).
vec3 angles_of(const mat4& m)
{
    return cartes_2_ypr(vec3(-m.m[2][0], -m.m[2][1], -m.m[2][2]));
}

}  // namespace

edit_container_t::edit_container_t()
{
    eflags |= edit_container_flag_bit;
}

// Covers a container deleted without destroy. After destroy the fields are already cleared and
// nothing is released twice.
edit_container_t::~edit_container_t()
{
    release_parts();
    item_ref_reset(&ladder);
}

edit_container_t* edit_container_of(entity_base_t* entity)
{
    return entity ? dynamic_cast<edit_container_t*>(entity) : nullptr;
}

ladder_t* edit_container_t::get_ladder() const
{
    return ladder ? ladder_of(static_cast<entity_base_t*>(ladder->data)) : nullptr;
}

// Goes no further when the base class reports a failure, so a container that did not initialise is
// never listed with the bridge.
i32 edit_container_t::init(i32 stage)
{
    const i32 r = object_e::init(stage);
    if (r != 0 || stage != 0) return r;
    entity_base_t* child = first_child;
    // The reference is counted on the child's item, so a child without one is passed over. The
    // test of ladder keeps a repeated stage 0 from counting a second reference.
    if (child && !ladder && ladder_of(child) && child->item) {
        ladder = child->item;
        host->ci_inc_refs(ladder);
    }
    game_bridge_t* b = game_world_bridge(proc);
    // In the editor's mode the container is not entered in the bridge's list.
    if (b && b->mode != bridge_mode_editor && item) (void)b->add_edit_container(item);
    return 0;
}

// The collision leaves the physics before it is released, so the physics does not keep a freed
// shape. The bone indices belong to the freed model and are reset with it. The ladder is not
// touched, because set_container calls this and still needs the ladder afterwards.
void edit_container_t::release_parts()
{
    if (collision) {
        game_world_t* world = game_world_of(proc);
        if (world) (void)phys_geom_remove(world->physics(), collision);
        (void)collision->release(1);
        collision = nullptr;
    }
    if (model) host->psm_free(model);
    model = nullptr;
    if (sound) host->snd_delete(sound);
    sound = 0;
    animated = 0;
    cam_point_bone = enter_bone = -1;
}

void edit_container_t::destroy(i32 stage)
{
    if (stage == 0) {
        release_parts();
        item_ref_reset(&ladder);
    }
    object_e::destroy(stage);
}

// The old parts are gone before the new kind is looked up, so a failed call leaves no model,
// collision or sound, while position, radius and matrix keep their values.
bool edit_container_t::set_container(const def_obj_t* entry, const def_pool_t* containers)
{
    release_parts();
    const char* type = entry ? entry->get_dvalue("type", "") : "";
    const def_obj_t* kind = containers && type[0] ? containers->find(type) : nullptr;
    // A null entry gives an empty type and therefore no kind, so past this test entry is known to
    // be set and is used unchecked.
    if (!kind) {
        error("Cannot find container %s", type);
        return false;
    }
    avoid_by_animals = kind->get_bool("avoid_by_animals", false) ? 1 : 0;
    const vec3 scale = point_of(kind, "scale", vec3(1.0f, 1.0f, 1.0f));
    const vec3 trans = point_of(kind, "trans", vec3());
    const vec3 orientation = point_of(entry, "orientation", vec3());
    // An entry without a position leaves the container where it stands.
    position = point_of(entry, "position", position);
    quat_t rotation;
    rotation.set_cartes(orientation);
    game_world_t* world = game_world_of(proc);

    const char* def_path = kind->get_dvalue("psx", "");
    if (def_path[0]) {
        // The kind names a definition file, and the first object in that file names the model. The
        // name is copied out because the text belongs to the mapping, which ends with the inner
        // block.
        char psx[256] = {};
        {
            res_lock_t file(def_path, def_flags);
            const auto* pool = file.get<def_pool_t>();
            const def_obj_t* object = pool && pool->count() > 0 ? pool->get(0) : nullptr;
            if (object) strncpy_term(psx, object->get_dvalue("psx", ""), sizeof psx);
        }
        c_item_t* psx_item = psx[0] ? host->mm_precache(psx) : nullptr;
        if (psx_item) {
            const char* look = entry->get_dvalue("look", "");
            const i32 variant = look[0] ? host->psx_variant2idx(psx_item, look) : 0;
            // A negative variant index, as for a look that is not found, falls back to variant 0.
            model = host->_psx_alloc_inst(psx_item, variant < 0 ? 0 : variant, model_flags);
            if (model) {
                psm_t* psm = host->psm_get_info(model);
                if (kind->get_bool("align2surface", false) && world) {
                    // With position at height 100 the trace runs from 150 down to 50. When it hits
                    // nothing, the rotation from "orientation" stays.
                    const vec3 from = position + vec3(0.0f, align_reach, 0.0f);
                    const vec3 to = position - vec3(0.0f, align_reach, 0.0f);
                    const cd_filter_t filter{&cd_filter_by_mode, 0};
                    if (const cd_hit_t* hit = phys_trace(world->physics(), &from, &to, &filter, nullptr, 0, 0)) {
                        // Up along the ground's normal, the heading of "orientation" kept.
                        vec3 up = hit->normal;
                        up.normalize();
                        vec3 ahead = ypr_2_cartes(vec3(0.0f, cartes_2_ypr(orientation).y, 0.0f));
                        vec3 side = up.cross(ahead);
                        // The cross product is zero when the ground's normal is parallel to the
                        // heading. No frame can be built from that, so the rotation is kept.
                        if (side.length_sq() > 0.0f) {
                            side.normalize();
                            // Makes the heading perpendicular to the normal. On level ground, up
                            // (0,1,0) and ahead (0,0,-1) give side (-1,0,0), and side x up gives
                            // (0,0,-1) again, so nothing turns; on a slope the heading tilts with
                            // the ground.
                            ahead = side.cross(up);
                            axial_t frame;
                            if (frame.set(side, up, ahead)) {
                                placement_t turned;
                                placement_from_matrix(&frame.m, &turned);
                                rotation = turned.rotation;
                            }
                        }
                    }
                }
                cam_point_bone = psm ? host->psm_bone_find(psm, "cam_point") : -1;
                enter_bone = psm ? host->psm_bone_find(psm, "enter") : -1;
                // Built after the alignment, so that the collision gets the same rotation as the
                // drawn model.
                if (auto* geo = model_geo_t::create(psx_item, model, &scale, true)) {
                    geo->set_transform(&scale, &rotation);
                    geo->set_position(&position);
                    geo->owner_item = item;
                    collision = geo;
                    // A failed insertion is only reported: the geometry stays in collision and
                    // release_parts frees it later.
                    if (world && !phys_geom_insert(world->physics(), collision)) error("cannot insert its collision");
                }
                radius = model_bounding_radius(psm, scale, radius);
                const char* anim = kind->get_dvalue("anim", "");
                if (anim[0] && psm) {
                    const i32 a = host->_psm_anim_add_file(psm, anim);
                    // animated is set only when both the file and its description were accepted,
                    // so handler does not advance an animation that was never set up.
                    if (a >= 0 && host->_psm_adesc_create_simple(psm, a, 0, 0) >= 0) animated = 1;
                }
            }
            host->ci_dec_refs(psx_item);   // the instance keeps its own reference
        }
    }
    const char* sound_path = kind->get_dvalue("sound", "");
    if (sound_path[0]) {
        sound = host->_snd_new(sound_path, sound_flags, reinterpret_cast<intptr_t>(proc));
        if (sound) {
            const f32 at[3] = {position.x, position.y, position.z};
            host->snd_position(sound, at);
            (void)host->snd_play(sound);
            host->snd_volume(sound, kind->get_real("volume", 1.0f));
        }
    }
    const char* icon = kind->get_dvalue("map_icon", "");
    game_bridge_t* b = game_world_bridge(proc);
    // Without a bridge or an icon the item stays null and no marker is added. Otherwise the
    // level's item is locked while its map is used, and unlocked only where the lock was had.
    c_item_t* level_item = b && icon[0] ? b->get(slot_level_ctrl) : nullptr;
    if (cache_item_lock(level_item)) {
        if (level_map_t* level = level_map_of(level_item)) level->add_map_marker(position, icon, 0);
        cache_item_unlock(level_item);
    }
    // Set up only now, because the alignment above may have replaced the rotation, and before the
    // ladder, whose points are carried by this matrix.
    matrix.identity();
    matrix.translate(position);
    matrix.qrotate(rotation);
    (void)matrix.scale(scale);
    matrix.translate(trans);
    // The "enter" bone gives the place and facing for getting on, the "cam_point" bone the
    // ladder's own position and angles. If the model lacks a bone, the container's transform
    // stands in for it.
    if (ladder_t* l = get_ladder()) {
        const mat4 enter = bone_world(model, enter_bone, matrix);
        const mat4 cam = bone_world(model, cam_point_bone, matrix);
        l->enter_pos = vec3(enter.m[3][0], enter.m[3][1], enter.m[3][2]);
        l->enter_ypr = angles_of(enter);
        l->position = vec3(cam.m[3][0], cam.m[3][1], cam.m[3][2]);
        l->angles = angles_of(cam);
        usable_add_markers(l, l->markers, &ladder_activatable, l->look_type);
    }
    // Added last because the matrix already takes trans as a separate step; adding it sooner would
    // count it twice there. From here on position is the shifted place, which draw uses as the
    // centre of its sphere.
    position += trans;
    return true;
}

void edit_container_t::handler()
{
    object_e::handler();
    const game_world_t* world = game_world_of(proc);
    psm_t* psm = model ? host->psm_get_info(model) : nullptr;
    if (drawn && animated && psm && world) host->psm_add_time(psm, world->frame_time());
}

void edit_container_t::draw()
{
    // Cleared first, so that an early return or a model out of view leaves it 0 and handler stops
    // advancing the animation.
    drawn = 0;
    game_world_t* world = game_world_of(proc);
    if (!model || !world) return;
    const f32 centre[3] = {position.x, position.y, position.z};
    // The matrix is pushed only for a visible sphere, and popped only if the push succeeded, which
    // keeps the matrix stack balanced.
    if (gfx_sphere_visible(centre, radius) && gfx_push_load(&matrix.m.m[0][0], &matrix.inv.m[0][0])) {
        if (psm_t* psm = host->psm_get_info(model)) host->psm_add_time(psm, world->frame_time());
        (void)world->queue_model_parts(model);
        (void)gfx_pop();
        drawn = 1;
    }
    // Stands outside the visibility test, so the lines are drawn even when the model itself is
    // not. A missing variable counts as "0", and any text that does not start with '0' turns them
    // on.
    cvar_t* colbox = host->cvar_get("g_colbox");
    const char* value = colbox ? cvar_t::get_value(colbox) : "0";
    if (collision && value && value[0] != '0') {
        // The range is measured from the container itself, not from the camera. The copy must live
        // until debug_draw returns, since the record holds only its address.
        const vec3 eye = position;
        cd_draw_rec_t rec;
        rec.view_point = &eye;
        rec.range = colbox_range;
        cd_geo_t::debug_draw(static_cast<gfx_fbuffer_t*>(game_get_render_context()), collision, &rec);
    }
}
