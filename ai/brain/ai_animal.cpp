// The animal with a brain: its construction, its load (the simple animal's, then the brain's
// parameters, processors and manners, then its mission script), its start, and the processors
// read from "/defs/ai.def".
#include "ai/brain/ai_animal.h"

#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/class_cast.h"
#include "module/base/host_table.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"

namespace {

constexpr const char* ai_defs = "/defs/ai.def";
constexpr u32 def_flags = 0xa00;       // a definition file in the cache
constexpr u32 species_name_size = 256;

// The species name of a "species:type" path ("" without one).
void species_of(const char* path, char* out, u32 size)
{
    out[0] = '\0';
    if (!path) return;
    const char* colon = std::strchr(path, ':');
    size_t n = colon ? static_cast<size_t>(colon - path) : std::strlen(path);
    if (n >= size) n = size - 1;
    std::memcpy(out, path, n);
    out[n] = '\0';
}

// The brain of an animal item, null when the item holds no animal with a brain.
ai_animal_t* brained_animal_of(c_item_t* item)
{
    entity_base_t* e = item ? entity_of(item) : nullptr;
    return class_cast<ai_animal_t>(e);
}

}  // namespace

ai_animal_t::ai_animal_t() : brain(this) {}

ai_animal_t::~ai_animal_t() = default;

// The brain loads with the species: its parameters first, then the processors (which name
// manners only by the fixed table), then the model's manners. The mission script follows with
// load_script once every animal of the list exists.
bool ai_animal_t::load_definition(i32 environment_index, const def_obj_t* instance, const def_obj_t* species_gender,
                                  const def_pool_t* game_pool)
{
    if (!ai_simple_t::load_definition(environment_index, instance, species_gender, game_pool)) return false;
    if (!brain.load_parameters(species_gender, species, instance)) return false;
    char name[species_name_size];
    species_of(instance ? instance->get_value("species") : nullptr, name, species_name_size);
    if (!ai_load_processors(&brain, name)) return false;
    return brain.processors.identify_manners(animal_t::instance());
}

void ai_animal_t::load_script(const def_obj_t* definition)
{
    if (const def_obj_t* script = definition ? definition->find("script") : nullptr) {
        const ai_animal_t* other = brained_animal_of(mate);
        brain.script.load(script, this, other ? &other->brain.script : nullptr);
    }
}

void ai_animal_t::start()
{
    if (state & ai_simple_out) return;
    brain.processors.reset_processor();
    brain.start();
    ai_simple_t::start();
    if (brain.processors.channels[0].behaviour < 0) (void)brain.processors.next_manner(brain.alertness, false);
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

// The head's direction is the model's own: front -z, right +x. Turned with the body's heading the
// front becomes the heading and the right (-heading.z, 0, heading.x).
vec3 ai_animal_t::view_direction() const
{
    const vec3 head = brain.processors.get_head_direction();
    const vec3 right(-heading.z, 0.0f, heading.x);
    return right * head.x - heading * head.z;
}

bool ai_load_processors(ai_brain_t* brain, const char* species)
{
    res_lock_t lock(ai_defs, def_flags);
    const auto* pool = lock.get<def_pool_t>();
    if (!pool) {
        host->error("[ai_animal_t] cannot load %s", ai_defs);
        return false;
    }
    return ai_load_processors_from(brain, pool, species);
}

// A species the file lacks is refused like any other definition fault, so the animal is not
// put into play without processors.
bool ai_load_processors_from(ai_brain_t* brain, const def_pool_t* pool, const char* species)
{
    const def_obj_t* ai = pool ? pool->find("ai") : nullptr;
    if (!ai) {
        host->error("[ai_animal_t] cannot find (%s) section in %s", "ai", ai_defs);
        return false;
    }
    const def_obj_t* own = species && species[0] ? ai->find(species) : nullptr;
    if (!own) {
        host->error("error loading ai processors for species (%s)", species ? species : "");
        return false;
    }
    ai_processor_set_t& set = brain->processors;
    set.free_processors();
    for (u32 k = 0; k < ai_processor_count; ++k) {
        const def_obj_t* definition = own->find(ai_processor_name(k));
        // A species without a flight of its own runs away with its attack.
        if (!definition && k == ai_proc_run_away) definition = own->find(ai_processor_name(ai_proc_attack));
        if (!definition) {
            host->warning("processor (%s) not defined !", ai_processor_name(k));
            continue;
        }
        set.processors[k] = ai_processor_t::load(definition);
    }
    return true;
}
