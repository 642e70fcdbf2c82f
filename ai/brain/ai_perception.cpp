// The brain's picture of the world and of itself: the AI parameters, the senses applied to the
// hunter and the other animals, the perception levels and attractions, the needs, and the
// immediate reactions to noises, calls and hits.
#include "ai/brain/ai_animal.h"
#include "ai/brain/ai_brain.h"

bool ai_brain_t::load_parameters(const def_obj_t* animal_definition, const def_obj_t* species_definition)
{
    (void)animal_definition, (void)species_definition;
    return true;
}

f32 ai_brain_t::sense(const vec3& position, f32 visibility, f32 scent, f32 noise) const
{
    (void)position, (void)visibility, (void)scent, (void)noise;
    return 0.0f;
}

void ai_brain_t::gather_attractors() {}

void ai_brain_t::update_call_state() {}

void ai_brain_t::sense_hunter() {}

void ai_brain_t::sense_animals() {}

void ai_brain_t::update_levels() {}

void ai_brain_t::check_attack_contact() {}

void ai_brain_t::update_needs() {}

void ai_brain_t::on_noise(f32 amount, const vec3& position)
{
    (void)amount, (void)position;
}

void ai_brain_t::on_near_noise(f32 stress_amount, f32 aggression_amount, const vec3& position)
{
    (void)stress_amount, (void)aggression_amount, (void)position;
}

void ai_brain_t::on_call(f32 strength)
{
    (void)strength;
}

void ai_brain_t::on_hit(f32 severity)
{
    (void)severity;
}
