/*
 * Makes each reset of a path target a different deer: a random size, a buck or a doe, and for a
 * buck a new pair of antlers whose atypical counts become its score. Stage 0 of init has to keep
 * the base scale, load both models and seed the generator before the first reset, which the path
 * class runs at stage 10. Movement, states and drawing stay with the path class, which works on
 * whichever model record reset has selected.
 */
#include "rules/targets/deer_path_target.h"

#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "rules/antlers/antler.h"
#include "rules/antlers/antler_score.h"
#include "rules/antlers/antler_server.h"
#include "tolv/c_item.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"

namespace {

constexpr f32 size_low = 0.8f;      // the smallest deer, times the base scale
constexpr f32 size_spread = 0.4f;   // up to 1.2 times
const vec3 no_rotation(0.0f, 0.0f, 0.0f);
const vec3 unit_scale(1.0f, 1.0f, 1.0f);

psm_t* psm_of(const target_model_t& record)
{
    return record.model ? host->psm_get_info(record.model) : nullptr;
}

}  // namespace

// Each row holds the address of the next, so a row put in or moved needs the indices after it
// renumbered; the last row leads on to the path's table.
const evalue_def_t deer_path_target_t::defs[] = {
    {"doe_model_skins", nullptr, ev_string, ev_array, target_name_size, ev_field<&deer_path_target_t::doe_model_skins>,
     nullptr, nullptr, &defs[1]},
    {"doe_model_name", "", ev_string, 0, target_name_size, ev_field<&deer_path_target_t::doe_model_name>, nullptr,
     nullptr, &defs[2]},
    {"buck_model_skins", nullptr, ev_string, ev_array, target_name_size,
     ev_field<&deer_path_target_t::buck_model_skins>, nullptr, nullptr, &defs[3]},
    {"buck_model_name", "", ev_string, 0, target_name_size, ev_field<&deer_path_target_t::buck_model_name>, nullptr,
     nullptr, &defs[4]},
    {"antler_bone_names", nullptr, ev_string, ev_array, deer_key_size,
     ev_field<&deer_path_target_t::antler_bone_names>, nullptr, nullptr, &defs[5]},
    {"buck_gender_name", "buck", ev_string, 0, deer_key_size, ev_field<&deer_path_target_t::buck_gender_name>,
     nullptr, nullptr, &defs[6]},
    {"species_name", "wtail", ev_string, 0, deer_key_size, ev_field<&deer_path_target_t::species_name>, nullptr,
     nullptr, path_target_t::defs},
};

deer_path_target_t::deer_path_target_t() = default;

deer_path_target_t::~deer_path_target_t()
{
    // The antler slots are already null after a stage 0 destroy, so this call then frees nothing.
    free_antlers();
    target_free_model(&buck_model);
    target_free_model(&doe_model);
}

i32 deer_path_target_t::init(i32 stage)
{
    if (const i32 result = path_target_t::init(stage)) return result;
    if (stage != 0) return 0;
    // reset multiplies this copy, so sizes do not pile up: a deer of 1.2 followed by one of 0.8
    // gives 0.8 of the base, not 0.96.
    base_scale = scale;
    (void)load_path_model(&doe_model, doe_model_name, doe_model_skins);
    (void)load_path_model(&buck_model, buck_model_name, buck_model_skins);
    // load_path_model leaves model at the last record that loaded, so the starting choice is set
    // here whatever succeeded.
    model = &buck_model;
    if (antler_bone_names.count != deer_antler_bone_count)
        host->error("There should be exactly 2 antler bone names for this entity");
    const psm_t* buck = psm_of(buck_model);
    // A side without a name, a model or a matching bone keeps a negative index, and grow_antlers
    // then measures it with the identity matrix.
    for (u32 side = 0; side < deer_antler_bone_count; ++side) {
        antler_bones[side] = -1;
        const auto* name = antler_bone_names.at<char[deer_key_size]>(side);
        if (!name || !buck) continue;
        antler_bones[side] = host->psm_bone_find(buck, *name);
        if (antler_bones[side] < 0) host->error("model %s has no bone named %s", buck_model_name, *name);
    }
    random.seed(static_cast<u32>(host->sys_rand() * static_cast<f32>(deer_seed_range)));
    return 0;
}

void deer_path_target_t::destroy(i32 stage)
{
    if (stage == 0) {
        // Has to come first: the animations are removed through model, which still points at one
        // of the records freed below.
        stop_animations();
        free_antlers();
        target_free_model(&buck_model);
        target_free_model(&doe_model);
    }
    path_target_t::destroy(stage);
}

void deer_path_target_t::free_antlers()
{
    antler_source_t* source = antler_source_of(bridge());
    for (antler_t*& antler : antlers) {
        // A server that went first with the world leaves its antlers to be freed here.
        if (antler && source) source->destroy_antler(antler);
        else delete antler;
        antler = nullptr;
    }
}

// The draws follow one order whether or not a server answers, so that a seed gives the same
// deer in every level.
void deer_path_target_t::grow_antlers()
{
    antler_source_t* source = antler_source_of(bridge());
    auto* server = dynamic_cast<antler_server_t*>(source);
    for (u32 side = 0; side < deer_antler_bone_count; ++side) {
        const u32 beams = source ? source->beam_choice_count(species_name, buck_gender_name) : 0;
        const u32 seed = random.below(deer_seed_range);
        const u32 beam = random.below(beams);
        // The product of two draws leans towards the low end, 0.5 and 0.5 giving 0.25, so high
        // values are rare.
        const f32 typicality = random.rand() * random.rand();
        const f32 atypicality = random.rand() * random.rand();
        const f32 f = random.rand() * size_spread + size_low;
        if (!server || beams == 0) continue;
        antlers[side] = server->create_antler(species_name, buck_gender_name, side, seed, beam, typicality,
                                              atypicality, vec3(f, f, f), no_rotation);
    }
    // Stays 0 when there is no antler source or the pair cannot be measured.
    score = 0;
    if (!source) return;
    mat4 matrices[deer_antler_bone_count] = {mat4::identity(), mat4::identity()};
    if (psm_t* buck = psm_of(buck_model))
        for (u32 side = 0; side < deer_antler_bone_count; ++side)
            if (antler_bones[side] >= 0 && !host->psm_bone_get_matrix(buck, antler_bones[side], &matrices[side]))
                matrices[side] = mat4::identity();
    antler_score_t* measured = source->measure_pair(antlers[0], antlers[1], matrices[0], matrices[1], unit_scale);
    if (!measured) return;
    score = static_cast<i32>(measured->left.atypical_count + measured->right.atypical_count);
    // The measurement goes back to the source that made it, once both counts have been read.
    source->destroy_score(measured);
}

void deer_path_target_t::reset()
{
    // Has to run before model changes: the descriptors belong to the current model, and the path's
    // reset below would look for them on the new one.
    stop_animations();
    // A draw of 0.5 gives 0.5 * 0.4 + 0.8 = 1.0, the base size.
    const f32 size = random.rand() * size_spread + size_low;
    scale = base_scale * size;
    is_buck = random.below(deer_doe_chance) != 0;
    // A doe carries no antlers: the last buck's go with him.
    free_antlers();
    if (!is_buck) {
        model = &doe_model;
        score = deer_doe_score;
    } else {
        model = &buck_model;
        grow_antlers();
    }
    path_target_t::reset();
}

void deer_path_target_t::draw_attachments()
{
    // The path's draw calls this inside the turned and scaled frame of the deer, so the antlers
    // grow and shrink with it.
    if (!is_buck) return;
    draw_antlers_at_bones(antler_source_of(bridge()), psm_of(buck_model), antlers, antler_bones, deer_antler_bone_count,
                          game_world_of(proc));
}

void deer_path_target_t::projectile_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from,
                                        const vec3* to, const vec3* point)
{
    take_hit(hit, projectile, from, to, point, static_cast<f32>(score));
}
