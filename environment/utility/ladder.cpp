/*
 * Lets the avatar climb on and off a ladder entity. use_priority rates the offer and activated
 * carries it out; both consult in_use, so a taken ladder offers only the climb off. On entry the
 * avatar receives a filled record and the ladder's item, while utility_source_notice sets the same
 * flag for callers that hold only that item. Changes of in_use are passed on to the owner through
 * notify_owner. Avatar, owner and ladder items are locked while their entities are used, and each
 * successful lock is paired with an unlock.
 */
#include "environment/utility/ladder.h"

#include <cmath>

#include "environment/utility/usable_markers.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/edit_draw_list.h"
#include "tolv/gfx_line.h"

namespace {

const evalue_enum_t look_types[] = {{"ladder", usable_look_ladder}, {"entrance", usable_look_entrance}, {nullptr, 0}};
const evalue_enum_t enter_types[] = {
    {"teleport", utility_teleport}, {"ladder", utility_ladder}, {"slerp", utility_slerp}, {nullptr, 0}};

constexpr u32 colour_camera = 0xffff00ffu;
constexpr u32 colour_arm = 0xffffffffu;
constexpr u32 colour_entry_direction = 0xff00ff00u;
constexpr f32 two_pi = 6.2831853f;
constexpr f32 circle_density = 0.06666667f;   // segments per world unit of the circle's length

// Unit vector, so that multiplying it by a length gives world units; a zero vector is returned as
// it is, because normalizing it would divide by zero.
vec3 direction_of(const vec3& ypr)
{
    vec3 d = ypr_2_cartes(ypr);
    if (d.length_sq() > 0.0f) d.normalize();
    return d;
}

}  // namespace

// The last field links each entry to the next and the final one to object_e's list, so inserting
// or moving an entry means renumbering the links after it.
const evalue_def_t ladder_t::defs[] = {
    {"cam_ypr", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&ladder_t::angles>, nullptr, nullptr, &defs[1]},
    {"cam_yaw", nullptr, ev_float, 0, sizeof(f32), ev_field<&ladder_t::cam_yaw>, nullptr, nullptr, &defs[2]},
    {"cam_pitch", nullptr, ev_float, 0, sizeof(f32), ev_field<&ladder_t::cam_pitch>, nullptr, nullptr, &defs[3]},
    {"cam_offset", nullptr, ev_float, 0, sizeof(f32), ev_field<&ladder_t::cam_offset>, nullptr, nullptr, &defs[4]},
    {"cam_translation", nullptr, ev_float, 0, sizeof(f32), ev_field<&ladder_t::cam_translation>, nullptr, nullptr,
     &defs[5]},
    {"visibility", nullptr, ev_float, 0, sizeof(f32), ev_field<&ladder_t::visibility>, nullptr, nullptr, &defs[6]},
    {"safe", nullptr, ev_bool, 0, sizeof(bool), ev_field<&ladder_t::safe>, nullptr, nullptr, &defs[7]},
    {"look_type", nullptr, ev_enum, 0, sizeof(i32), ev_field<&ladder_t::look_type>, nullptr, look_types, &defs[8]},
    {"state_type", nullptr, ev_int, 0, sizeof(i32), ev_field<&ladder_t::state_type>, nullptr, nullptr, &defs[9]},
    {"enter_pos", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&ladder_t::enter_pos>, nullptr, nullptr, &defs[10]},
    {"enter_ypr", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&ladder_t::enter_ypr>, nullptr, nullptr, &defs[11]},
    {"enter_angle", nullptr, ev_float, 0, sizeof(f32), ev_field<&ladder_t::enter_angle>, nullptr, nullptr, &defs[12]},
    {"enter_range", nullptr, ev_float, 0, sizeof(f32), ev_field<&ladder_t::enter_range>, nullptr, nullptr, &defs[13]},
    {"enter_type", nullptr, ev_enum, 0, sizeof(i32), ev_field<&ladder_t::enter_type>, nullptr, enter_types,
     object_e::defs},
};

const entity_stages_t ladder_t::init_stages = {3, {-10, 0, 10}};
const entity_stages_t ladder_t::destroy_stages = {1, {0}};

ladder_t::ladder_t() = default;

// Drops the owner reference when destroy's stage 0 has not already cleared it.
ladder_t::~ladder_t()
{
    if (owner) host->ci_dec_refs(owner);
}

ladder_t* ladder_of(entity_base_t* entity)
{
    return entity ? dynamic_cast<ladder_t*>(entity) : nullptr;
}

// The cast goes through ladder_t because activatable_t is its second base and lies at another
// address than the entity.
activatable_t* ladder_activatable(entity_base_t* entity)
{
    ladder_t* l = ladder_of(entity);
    return l ? static_cast<activatable_t*>(l) : nullptr;
}

i32 ladder_t::init(i32 stage)
{
    const i32 r = object_e::init(stage);
    if (r != 0) return r;
    // The markers are added only after the base has passed stage 0; a non-zero result from it
    // returns earlier and leaves the ladder unlisted.
    if (stage == 0) usable_add_markers(this, markers, &ladder_activatable, look_type);
    return 0;
}

void ladder_t::destroy(i32 stage)
{
    // Teardown runs opposite to init: markers and owner go before the base's own stage.
    if (stage == 0) {
        usable_remove_markers(this, markers);
        item_ref_reset(&owner);
        owner_of = nullptr;
    }
    object_e::destroy(stage);
}

void ladder_t::set_owner(c_item_t* owner_item, utility_owner_getter_fn getter)
{
    // The new reference is taken before the old one is dropped, so setting the same owner again
    // cannot release its last reference in between.
    if (owner_item) host->ci_inc_refs(owner_item);
    if (owner) host->ci_dec_refs(owner);
    owner = owner_item;
    owner_of = owner_item ? getter : nullptr;
}

void ladder_t::notify_owner(i32 on)
{
    if (!owner || !owner_of) return;
    // The owner is held by item, not by pointer, so its entity is looked up under a lock for each
    // notice and skipped when the lock yields none.
    auto* entity = static_cast<entity_base_t*>(cache_item_lock(owner));
    if (utility_owner_t* o = entity ? owner_of(entity) : nullptr) o->utility_notice(on);
    if (entity) cache_item_unlock(owner);
}

void ladder_t::set_in_use(bool taken)
{
    if (in_use == taken) return;
    // The flag is written before the notice, so an owner that looks at the ladder from its
    // callback sees the new state.
    in_use = taken;
    notify_owner(taken ? 1 : 0);
}

void utility_source_notice(c_item_t* source, bool in_use)
{
    auto* entity = static_cast<entity_base_t*>(cache_item_lock(source));
    if (ladder_t* l = ladder_of(entity)) l->set_in_use(in_use);
    // Unlocking depends on the entity, not on the ladder: an item of another kind was locked too.
    if (entity) cache_item_unlock(source);
}

vec3 ladder_t::camera_point() const
{
    return position + direction_of(angles) * cam_translation;
}

utility_rec_t ladder_t::record() const
{
    utility_rec_t r;
    r.enter_pos = enter_pos;
    r.enter_ypr = enter_ypr;
    r.visibility = visibility;
    r.position = position;
    r.cam_ypr = angles;
    r.cam_yaw = cam_yaw;
    r.cam_pitch = cam_pitch;
    r.cam_offset = cam_offset;
    r.cam_translation = cam_translation;
    r.state_type = state_type;
    r.safe = safe ? 1u : 0u;
    return r;
}

// On success the avatar's item stays locked and is handed out in held, which the caller must
// unlock after its last use of the returned pointer; on failure held is null and no lock remains.
utility_user_t* ladder_t::lock_avatar(c_item_t** held) const
{
    *held = nullptr;
    game_bridge_t* b = game_world_bridge(proc);
    c_item_t* avatar = b ? b->get(slot_avatar) : nullptr;
    if (!cache_item_lock(avatar)) return nullptr;
    utility_user_t* user = utility_user_of(avatar);
    if (!user) {
        cache_item_unlock(avatar);
        return nullptr;
    }
    *held = avatar;
    return user;
}

// The cone's opening is taken in radians, as the level files give it: the default 120 makes
// cos(60) about -0.95, so nearly every facing passes.
f64 ladder_t::use_priority(i32 user)
{
    // Climbing off needs no position test.
    if (user == 1) return in_use ? 0.0 : -1.0;
    if (user != 0 || in_use) return -1.0;
    c_item_t* held = nullptr;
    utility_user_t* avatar = lock_avatar(&held);
    if (!avatar) return -1.0;
    // Position and facing are copied out so that the lock can end before the tests.
    const vec3 at = avatar->user_position();
    const vec3 facing = direction_of(avatar->user_angles());
    cache_item_unlock(held);
    const f64 dx = static_cast<f64>(enter_pos.x) - at.x;
    const f64 dz = static_cast<f64>(enter_pos.z) - at.z;
    const f64 sq = dx * dx + dz * dz;
    // Squares are compared, without a root, and height is ignored: with the default range, an
    // avatar 36 off in x and 48 in z gives 3600, just inside, and 3600 is returned as the
    // priority.
    if (sq > static_cast<f64>(enter_range) * enter_range) return -1.0;
    if (enter_angle < 0.0f) return sq;
    // Half the opening lies on each side of enter_ypr: an opening of 2.0 gives cos(1.0), about
    // 0.54, which the dot product of the two unit directions must exceed.
    const f32 cosine = std::cos(enter_angle * 0.5f);
    return facing.dot(direction_of(enter_ypr)) > cosine ? sq : -1.0;
}

void ladder_t::activated(i32 user)
{
    c_item_t* held = nullptr;
    utility_user_t* avatar = lock_avatar(&held);
    if (user == 0) {
        if (avatar && !avatar->on_utility() && !in_use) {
            // The avatar may refuse, and then the ladder stays free and the owner hears nothing.
            in_use = avatar->enter_utility(record(), enter_type, item);
            if (in_use) notify_owner(1);
        }
    } else if (user == 1 && in_use && (!avatar || avatar->utility_settled())) {
        // A refused leave keeps the ladder taken, so the climb off can be tried again; without an
        // avatar it is simply freed.
        in_use = avatar ? !avatar->leave_utility() : false;
        if (!in_use) notify_owner(0);
    }
    if (held) cache_item_unlock(held);
}

void ladder_t::edit_set_initial()
{
    // The offset lies in z, one of the two level axes use_priority measures in.
    enter_pos = position + vec3(0.0f, 0.0f, ladder_editor_rise);
}

void ladder_t::edit_draw(i32, edit_draw_list_t* list)
{
    if (!list) return;
    const vec3 cam = camera_point();
    const vec3 camera_lines[2] = {cam, cam + direction_of(angles) * ladder_editor_arrow};
    const vec3 white_lines[4] = {position, cam, position, enter_pos};
    const vec3 entry_lines[2] = {enter_pos, enter_pos + direction_of(enter_ypr) * ladder_editor_arrow};
    (void)list->add(edit_draw_kind_t::lines, camera_lines, 2, colour_camera);
    (void)list->add(edit_draw_kind_t::lines, white_lines, 4, colour_arm);
    (void)list->add(edit_draw_kind_t::lines, entry_lines, 2, colour_entry_direction);
    vec3 ring[ladder_circle_segments + 1];
    const i32 points = camera_ring(ring);
    if (points > 1) (void)list->add(edit_draw_kind_t::strip, ring, static_cast<u32>(points), colour_camera);
}

// An offset of 50 gives 50 x 6.2832 x 0.0667 = 20.9, so 21 segments and 22 points. A negative
// offset yields the same circle, begun on the opposite side.
i32 ladder_t::camera_ring(vec3* ring) const
{
    if (cam_offset == 0.0f) return 0;
    i32 segments = static_cast<i32>(std::lround(std::fabs(cam_offset) * two_pi * circle_density));
    // At least one segment keeps the angle below from dividing by zero; the upper bound keeps the
    // closing point inside the caller's array.
    if (segments < 1) segments = 1;
    if (segments > ladder_circle_segments) segments = ladder_circle_segments;
    const vec3 cam = camera_point();
    for (i32 i = 0; i <= segments; ++i) {
        const f32 a = two_pi * static_cast<f32>(i) / static_cast<f32>(segments);
        ring[i] = cam + vec3(std::cos(a) * cam_offset, 0.0f, std::sin(a) * cam_offset);
    }
    return segments + 1;
}

void ladder_t::edit_draw_3d(i32)
{
    gfx_fbuffer_t* context = gfx_frame_context();
    vec3 ring[ladder_circle_segments + 1];
    // Without an open frame the count stays 0 and the ring is never read.
    const i32 points = context ? camera_ring(ring) : 0;
    if (points > 1) (void)gfx_line_strip(context, ring, points, colour_camera);
}
