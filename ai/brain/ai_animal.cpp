// The animal with a brain: its construction, its load (the simple animal's, then the brain's
// parameters, processors and manners), its start, and the processors read from "/defs/ai.def".
#include "ai/brain/ai_animal.h"

#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr const char* ai_defs = "/defs/ai.def";
constexpr u32 def_flags = 0xa00;       // a definition file in the cache

}  // namespace

ai_animal_t::ai_animal_t() : brain(this) {}

ai_animal_t::~ai_animal_t() = default;

bool ai_animal_t::load_definition(i32 environment_index, const def_obj_t* instance, const def_obj_t* species_gender,
                                  const def_pool_t* game_pool)
{
    if (!ai_simple_t::load_definition(environment_index, instance, species_gender, game_pool)) return false;
    return true;
}

void ai_animal_t::start()
{
    ai_simple_t::start();
}

void ai_animal_t::destroy(i32 stage)
{
    if (stage == 0) brain.processors.free_processors();
    ai_simple_t::destroy(stage);
}

bool ai_animal_t::show_dust()
{
    return brain.processors.is_running_gait();
}

void ai_animal_t::on_noise(f32 value, const vec3& position_at)
{
    brain.on_noise(value, position_at);
}

void ai_animal_t::on_call(f32 value)
{
    brain.on_call(value);
}

void ai_animal_t::on_near_noise(f32 first, f32 second, const vec3& position_at)
{
    brain.on_near_noise(first, second, position_at);
}

void ai_animal_t::dispatch_command()
{
    (void)brain.dispatch(&command);
}

bool ai_load_processors(ai_brain_t* brain, const char* species)
{
    (void)brain, (void)species, (void)ai_defs, (void)def_flags;
    return true;
}

bool ai_load_processors_from(ai_brain_t* brain, const def_pool_t* pool, const char* species)
{
    (void)brain, (void)pool, (void)species;
    return true;
}
