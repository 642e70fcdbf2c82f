/*
 * Adds one owned animated model to the path target: the base moves it, this code loads and frees
 * the model and passes the configured score into the base's shared hit handling.
 */
#include "rules/targets/simple_path_target.h"

#include "module/base/host_table.h"

const evalue_def_t simple_path_target_t::defs[] = {
    {"model_skins", nullptr, ev_string, ev_array, target_name_size, ev_field<&simple_path_target_t::model_skins>,
     nullptr, nullptr, &defs[1]},
    {"model_name", "", ev_string, 0, target_name_size, ev_field<&simple_path_target_t::model_name>, nullptr, nullptr,
     path_target_t::defs},
};

simple_path_target_t::simple_path_target_t() = default;

simple_path_target_t::~simple_path_target_t()
{
    target_free_model(&own_model);
}

i32 simple_path_target_t::init(i32 stage)
{
    if (const i32 result = path_target_t::init(stage)) return result;
    // A failed load is ignored and init still returns 0, so the target then exists without a model
    // and no ray can touch it.
    if (stage == 0) (void)load_path_model(&own_model, model_name, model_skins);
    return 0;
}

void simple_path_target_t::destroy(i32 stage)
{
    if (stage == 0) target_free_model(&own_model);
    path_target_t::destroy(stage);
}

void simple_path_target_t::projectile_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from,
                                          const vec3* to, const vec3* point)
{
    take_hit(hit, projectile, from, to, point, static_cast<f32>(target_score));
}
