/*
 * Rebuilds a taken animal from its profile record and draws it with a mark for each recorded hit.
 * load fills the figure, the hole array and the pose index; start_pose then places the animal and
 * sets the shown bit, without which handler and draw do nothing. draw_model brings the model's
 * collision data up to date and passes the holes to draw_hole, which finds each contact on the
 * current pose. The array is host memory owned here, and init, destroy, load and the destructor
 * all drop it through free_holes.
 */
#include "ai/body/ai_trophy_animal.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ai/body/body_holes.h"
#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"

namespace {

constexpr f32 full_turn = 360.0f;   // degrees

bool gore_off()
{
    // Only the exact text "0" turns gore off; a null value or any other text, even "00", leaves it
    // on.
    const char* gore = cvar_t::get_value(host->cvar_get("g_gore"));
    return gore && std::strcmp(gore, "0") == 0;
}

}  // namespace

ai_trophy_animal_t::ai_trophy_animal_t() = default;

ai_trophy_animal_t::~ai_trophy_animal_t()
{
    free_holes();
}

// The capacity must fall to zero together with the pointer: add_hole allocates only when count
// equals capacity, so a stale capacity would make it write through null.
void ai_trophy_animal_t::free_holes()
{
    if (holes) host->mem_sys_free(holes);
    holes = nullptr;
    hole_count = 0;
    hole_capacity = 0;
}

i32 ai_trophy_animal_t::init(i32 stage)
{
    const i32 result = ai_editor_animal_t::init(stage);
    if (result != 0) return result;
    free_holes();
    // The shown bit is left as it was. The cast is needed because ~ widens the bits to int.
    trophy_flags &= static_cast<u8>(~(trophy_pose_found | trophy_posing));
    return 0;
}

void ai_trophy_animal_t::destroy(i32 stage)
{
    free_holes();
    ai_editor_animal_t::destroy(stage);
}

void ai_trophy_animal_t::handler()
{
    if (trophy_flags & trophy_shown) ai_editor_animal_t::handler();
}

void ai_trophy_animal_t::draw()
{
    if (trophy_flags & trophy_shown) ai_editor_animal_t::draw();
}

bool ai_trophy_animal_t::add_hole(const u8* bytes, i32 bit)
{
    // Grows in steps of 8: the first hole allocates 8 entries, the ninth makes it 16. holes is
    // replaced only after the null check, so on failure the caller's free_holes still has the old
    // pointer.
    if (hole_count == hole_capacity) {
        const u32 grown = hole_capacity + trophy_holes_step;
        auto* bigger = static_cast<trophy_hole_t*>(host->mem_sys_realloc(holes, sizeof(trophy_hole_t) * grown));
        if (!bigger) {
            error("[ai_trophy_animal_t] no memory for %u holes", grown);
            return false;
        }
        holes = bigger;
        hole_capacity = grown;
    }
    // The grown memory is raw, so the entry is constructed before the record's bytes are copied
    // over its front part.
    trophy_hole_t* hole = ::new (&holes[hole_count]) trophy_hole_t();
    // The kept prefix is plain data; the fields after it keep their defaults.
    std::memcpy(static_cast<void*>(&hole->hit), bytes, ai_hit_record_kept);
    // Drawn on each load and not stored in the record; a draw of 0.25 gives 90 degrees.
    hole->spin = host->sys_rand() * full_turn;
    hole->bit = bit;
    ++hole_count;
    return true;
}

bool ai_trophy_animal_t::load(def_obj_t* record, const def_pool_t* game_pool)
{
    // The old figure and holes go first, so load can be repeated on the same object and a failed
    // lookup leaves no earlier holes behind.
    release();
    free_holes();
    trophy_flags &= static_cast<u8>(~(trophy_pose_found | trophy_posing));
    pose_behavior = -1;
    const def_obj_t* species_gender = find_species(record, game_pool);
    if (!species_gender) return false;
    set_up_model(record, species_gender);
    f32 factors[3];
    // Multiplies into the scale already held, axis by axis: 1.2 with a factor of 0.5 gives 0.6.
    // This must precede measure_sphere, whose radius includes the scale.
    if (species_gender->get_point("scale", factors)) scale = vec3(scale.x * factors[0], scale.y * factors[1], scale.z * factors[2]);
    measure_sphere();

    bits_server_t* bits = bits_server_of(game_world_bridge(proc));
    hole_bit = bits ? bits->find_bit(gore_off() ? "bullet_hole" : "blood_hole") : -1;
    // A record comes from a profile file: every hit must be a whole hit record.
    for (i32 i = 0;; ++i) {
        const def_key_t* hit = record->find_key("hit", i);
        if (!hit) break;
        // add_hole copies a fixed number of bytes, so a shorter value would be read past its end.
        if (hit->value.size() != ai_hit_record_kept) {
            error("invalid trophy animal !");
            free_holes();
            release();
            return false;
        }
        // Arrows pair with hits by index: "hit_arrow" number 2 belongs to "hit" number 2. A hit
        // without one takes the common hole bit.
        const char* arrow = record->get_value("hit_arrow", i);
        const i32 bit = arrow && bits ? bits->find_bit(arrow) : hole_bit;
        if (!add_hole(reinterpret_cast<const u8*>(hit->value.data()), bit)) {
            free_holes();
            release();
            return false;
        }
    }

    char pose[trophy_pose_name_size];
    // A pose of 3 gives "trophy3"; a record without the key gives "trophy0".
    std::snprintf(pose, sizeof pose, "trophy%d", record->get_int("pose", 0));
    pba_inst_t* inst = instance();
    // The item stays locked only for the search; what is kept is the behaviour's index, not a
    // pointer into the locked data.
    auto* info = inst ? static_cast<pba_info_t*>(cache_item_lock(inst->pba_item)) : nullptr;
    const i32 found = info ? info->find_behavior(pose) : -1;
    if (info) cache_item_unlock(inst->pba_item);
    if (found < 0) {
        error("Trophy pose behavior not found (%s)", pose);
    } else {
        pose_behavior = found;
        trophy_flags |= trophy_pose_found;
    }
    loaded = 1;
    return true;
}

void ai_trophy_animal_t::start_pose(const vec3& at, const vec3& facing)
{
    if (trophy_flags & trophy_pose_found) {
        // Cleared before the attempt, so a refused start cannot leave the bit of an earlier pose
        // set for stop_pose to act on.
        trophy_flags &= static_cast<u8>(~trophy_posing);
        pba_inst_t* inst = instance();
        if (!inst || inst->set_behavior(pose_behavior, 0, false) < 0) error("cannot start pose behavior !");
        else trophy_flags |= trophy_posing;
    }
    position = at;
    orientation.set_cartes(facing);
    trophy_flags |= trophy_shown;
}

// Leaves the shown bit alone, so the animal goes on being drawn after its pose stops.
void ai_trophy_animal_t::stop_pose()
{
    if ((trophy_flags & (trophy_pose_found | trophy_posing)) != (trophy_pose_found | trophy_posing)) return;
    if (pba_inst_t* inst = instance()) inst->reset_channel(0);
    trophy_flags &= static_cast<u8>(~trophy_posing);
}

// The contact is found again on its triangle by its weights, so that a hole follows the body
// into whatever pose it takes.
bool ai_trophy_animal_t::contact_on_body(const part_hit_t& contact, vec3* point, vec3* direction) const
{
    pba_inst_t* inst = instance();
    return contact_on_model(inst ? inst->psm() : nullptr, contact, point, direction);
}

// A hit shows where it went in: the hole bit laid along the shot, or the stuck arrow's model
// turned along it.
void ai_trophy_animal_t::draw_hole(const trophy_hole_t& hole, const part_hit_t& contact, bits_server_t* bits) const
{
    vec3 at, direction;
    if (!contact_on_body(contact, &at, &direction)) return;
    quat_t along;
    along.set_cartes(direction);
    // Both bit arguments get the same index, since a trophy hole stores one value for either the
    // hole or the stuck arrow.
    mark_hole(bits, at, direction, along, hole.bit, hole.bit, hole.spin);
}

void ai_trophy_animal_t::draw_model(game_world_t* world)
{
    if (world && model) (void)world->queue_instance_model(model);
    bits_server_t* bits = bits_server_of(game_world_bridge(proc));
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    if (bits && psm && hole_count > 0) {
        // Done once before the loop, because all holes are placed on the same pose of this frame.
        host->psm_update_coll_info(psm);
        for (u32 i = 0; i < hole_count; ++i) {
            const trophy_hole_t& hole = holes[i];
            // Only the entry contact is marked, and a hole with bit -1 is skipped.
            if (hole.bit >= 0) draw_hole(hole, hole.hit.entry, bits);
        }
    }
    draw_antlers(world);
}
