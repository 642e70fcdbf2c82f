/*
 * Grows, draws, records and frees a deer's antlers, while each override also runs the ai_animal_t
 * version of itself. load_definition takes a counted reference to the level's antler server, then
 * makes the antlers and their score through it and looks up their bones. update_model and
 * write_trophy_record only use that state. release_antlers undoes it and needs the server still
 * held, because the server frees what it made.
 */
#include "ai/body/ai_deer.h"

#include "ai/body/antler_source.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"

namespace {

// Per side: the species-and-gender key naming the bone, the child of the instance and of the
// trophy record holding the description.
struct antler_side_keys_t {
    const char* bone;
    const char* description;
};
// The row number is the side: it indexes antlers and antler_bones and is passed to the antler
// server, so left must stay at 0 and right at 1.
constexpr antler_side_keys_t side_keys[deer_antler_sides] = {{"la_bone", "left_antler"}, {"ra_bone", "right_antler"}};

}  // namespace

ai_deer_t::ai_deer_t() = default;

// The base destructor reaches only the animal's own destroy: the antlers go here.
ai_deer_t::~ai_deer_t()
{
    release_antlers();
}

antler_source_t* ai_deer_t::held_source() const
{
    return antler_server ? antler_source_of(antler_server) : nullptr;
}

// Antlers and score go back before the reference is dropped, since held_source finds the source
// through antler_server. The fields return to their starting values, so a second run, as from
// destroy and then the destructor, finds nothing left to free.
void ai_deer_t::release_antlers()
{
    if (antler_source_t* source = held_source()) {
        for (antler_t*& antler : antlers) source->destroy_antler(antler);
        source->destroy_score(antler_score);
    }
    for (antler_t*& antler : antlers) antler = nullptr;
    antler_score = nullptr;
    for (i32& bone : antler_bones) bone = -1;
    item_ref_reset(&antler_server);
}

void ai_deer_t::destroy(i32 stage)
{
    release_antlers();
    ai_animal_t::destroy(stage);
}

bool ai_deer_t::load_definition(i32 environment_index, const def_obj_t* instance, const def_obj_t* species_gender,
                                const def_pool_t* game_pool)
{
    // Comes before the animal's load, so a deer whose load fails keeps no antlers of an earlier
    // definition.
    release_antlers();
    if (!ai_animal_t::load_definition(environment_index, instance, species_gender, game_pool)) return false;

    game_bridge_t* b = bridge();
    c_item_t* server = b ? b->get(slot_antler_server) : nullptr;
    antler_source_t* source = server ? antler_source_of(server) : nullptr;
    // A side is wanted only when both its bone key and its description exist. This decides the
    // warning alone: without a server the load still succeeds.
    bool wanted = false;
    for (const antler_side_keys_t& keys : side_keys)
        wanted |= species_gender->get_value(keys.bone) && instance->find(keys.description);
    if (!source) {
        if (wanted) warning("[ai_deer_t] no antler server in the level: %s grows no antlers", species_path);
        return true;
    }
    host->ci_inc_refs(server);
    antler_server = server;

    pba_inst_t* inst = animal_t::instance();   // the parameter hides the query's name
    psm_t* psm = inst ? inst->psm() : nullptr;
    // A side without an antler or a bone goes into the measure with the identity matrix.
    mat4 attach[deer_antler_sides] = {mat4::identity(), mat4::identity()};
    for (u32 side = 0; side < deer_antler_sides; ++side) {
        const char* bone = species_gender->get_value(side_keys[side].bone);
        const def_obj_t* description = instance->find(side_keys[side].description);
        if (!bone || !description) continue;
        antlers[side] = source->create_from_description(instance, description, side);
        antler_bones[side] = psm ? host->psm_bone_find_global(psm, bone) : -1;
        if (antlers[side] && antler_bones[side] >= 0) (void)host->psm_bone_get_matrix(psm, antler_bones[side], &attach[side]);
    }
    antler_score = source->measure_pair(antlers[deer_antler_left], antlers[deer_antler_right], attach[deer_antler_left],
                                        attach[deer_antler_right], scale);
    return true;
}

void ai_deer_t::update_model(game_world_t* world)
{
    ai_animal_t::update_model(world);
    if (!antlers[deer_antler_left] && !antlers[deer_antler_right]) return;
    pba_inst_t* inst = instance();
    draw_antlers_at_bones(held_source(), inst ? inst->psm() : nullptr, antlers, antler_bones, deer_antler_sides, world);
}

void ai_deer_t::write_trophy_record()
{
    ai_animal_t::write_trophy_record();
    antler_source_t* source = held_source();
    if (!trophy || !source) return;
    // The old child is removed before the bare-side test, so a side without an antler keeps no
    // stale entry.
    for (u32 side = 0; side < deer_antler_sides; ++side) {
        const char* name = side_keys[side].description;
        (void)trophy->remove_object(name);   // a record written again keeps one child per side
        if (!antlers[side]) continue;
        def_obj_t* child = def_pool_t::new_object(name);
        if (!child) continue;
        // The child is owned here until add_object accepts it; when the description cannot be
        // written, add_object is not tried and the child is deleted.
        if (!source->write_antler_description(antlers[side], child) || !trophy->add_object(child)) {
            error("[ai_deer_t] cannot write the %s of %s into the trophy record", name, species_path);
            delete child;
        }
    }
    if (antler_score) source->write_score(antler_score, trophy);
}

f32 ai_deer_t::antler_total() const
{
    const antler_source_t* source = antler_server ? antler_source_of(antler_server) : nullptr;
    return source && antler_score ? source->score_total(antler_score) : 0.0f;
}
