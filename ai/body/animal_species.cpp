/*
 * Supplies the plain animal's species steps, which do no work: loading stores the environment
 * index and reports failure, while the model parts, trophy record, score and weight steps leave
 * everything as it was.
 */
#include "ai/body/animal.h"

bool animal_t::load_definition(i32 environment_index, const def_obj_t* instance, const def_obj_t* species_gender,
                               const def_pool_t* game_pool)
{
    (void)instance;
    (void)species_gender;
    (void)game_pool;
    env_index = environment_index;
    // A caller that tests the result stops here, though env_index has already changed.
    return false;
}

void animal_t::init_model_parts() {}

void animal_t::write_trophy_record() {}

void animal_t::set_score_from_size(def_obj_t* instance, const def_obj_t* species_gender, const vec3* size_scale,
                                   randomizer_t* random)
{
    (void)instance;
    (void)species_gender;
    (void)size_scale;
    (void)random;
}

void animal_t::set_weight_from_size(def_obj_t* instance, const def_obj_t* species_gender, const vec3* size_scale,
                                    randomizer_t* random)
{
    (void)instance;
    (void)species_gender;
    (void)size_scale;
    (void)random;
}
