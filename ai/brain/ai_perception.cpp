// The brain's picture of the world and of itself: the AI parameters, the senses applied to the
// hunter and the other animals, the perception levels and attractions, the needs, and the
// immediate reactions to noises, calls and hits.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/brain/ai_animal.h"
#include "ai/brain/ai_brain.h"
#include "ai/environment/ai_environment.h"
#include "ai/simple/animal_hunter.h"
#include "environment/environment.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/entity_item.h"
#include "tolv/vtimer.h"

namespace {

// Keys of the animal definition, in channel order hunter, enemy, prey, mate, partner, rival, pain.
const char* const fade_keys[ai_level_count] = {"fade_hunter",  "fade_enemy", "fade_prey", "fade_mate",
                                               "fade_partner", "fade_rival", "fade_pain"};
const char* const fact_keys[ai_level_count] = {"fact_hunter",  "fact_enemy", "fact_prey", "fact_mate",
                                               "fact_partner", "fact_rival", "fact_pain"};
const char* const perception_keys[ai_perception_count] = {
    "fact_hunter_perception",  "fact_enemy_perception", "fact_prey_perception", "fact_mate_perception",
    "fact_partner_perception", "fact_rival_perception", "fact_pain_perception", "fact_call_perception"};
// Starting needs; fatigue starts at 0.
const char* const need_keys[ai_need_fatigue] = {"val_hunger", "val_thirst", "val_tiredness",
                                                "val_aggression", "val_sex", "val_stress"};
// Rise then fall key of each need of the species, in need order.
const char* const rate_keys[ai_need_count][2] = {
    {"fact_hunger", "fade_hunger"}, {"fact_thirst", "fade_thirst"},         {"fact_tiredness", "fade_tiredness"},
    {"fact_aggression", "fade_aggression"}, {"fact_sex", "fade_sex"}, {"fact_stress", "fade_stress"},
    {"fact_fatigue", "fade_fatigue"}};

constexpr f32 level_fade_scale = 0.1f;          // "fade_*" and "fact_*" are stored x 0.1
constexpr f32 perception_scale = 2.0f;          // "fact_*_perception" are stored x 2
constexpr f32 need_time_unit = 0.0013888889f;   // 1 / 720 s: a need value is a time in units of 720 s
constexpr f32 sight_range_light = 4500.0f;      // world units (the sight test's own range)
constexpr f32 smell_range = 15000.0f;           // world units
constexpr f32 hearing_range = 12500.0f;         // world units
constexpr f32 animal_reach_sq = 100000000.0f;   // squared world units: animals beyond 10000 are not sensed
constexpr f32 interaction_threshold = 0.3f;     // |k| from it on: prey or enemy
constexpr f32 other_sense = 0.5f;               // visibility, scent and noise of another animal
constexpr f32 mate_pull_max = 0.7f;
constexpr f32 attack_contact_sq = 16875.0f;     // squared world units
constexpr f32 attack_contact_pause = 2.0f;      // s between two contacts
constexpr u32 attack_flash_colour = 0xff000000;
constexpr f32 attack_flash_in = 0.1f;           // s
constexpr f32 attack_flash_out = 1.5f;          // s
constexpr f32 hit_pain_scale = 1.6666666f;
constexpr f32 hit_pain_base = 0.4f;
constexpr f32 hit_aggression = 0.3f;
constexpr f32 hit_alarm_first = 0.4f;
constexpr f32 hit_alarm_second = 0.2f;
constexpr f32 call_answer_limit = 0.75f;        // a draw below it minus fatigue answers or looks
constexpr f32 call_efficacy_rest = 0.1f;

f32 clamp01(f32 v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Reads a required real; the missing key is named with the message given.
bool read_key(const def_obj_t* object, const char* key, const char* message, f32* out)
{
    const char* text = object ? object->get_value(key) : nullptr;
    if (!text) {
        host->error(message, key);
        return false;
    }
    *out = object->get_real(key);
    return true;
}

// A time in units of 720 s as a rate per second; a time that is not positive gives no change
// (reported), since it would divide by zero.
f32 need_rate(const char* key, f32 value)
{
    if (!(value > 0.0f)) {
        host->warning("AI species parameter %s must be positive (%g): the need does not change", key,
                      static_cast<double>(value));
        return 0.0f;
    }
    return need_time_unit / value;
}

// The manner of a reaction turned toward a point: the plain one ahead, a directional variant
// ("_nw", "_ne", "_sw", "_se", following the plain one's id) by the quadrant of the point
// around the body, when the model has it.
u32 turned_manner(const ai_simple_t* animal, const ai_processor_set_t& set, u32 plain, const vec3& toward)
{
    vec3 to(toward.x - animal->position.x, 0.0f, toward.z - animal->position.z);
    if (!(to.normalize() > 0.0f)) return plain;
    const vec3 ahead(animal->heading.x, 0.0f, animal->heading.z);
    const vec3 right(-ahead.z, 0.0f, ahead.x);
    const f32 front = to.dot(ahead);
    const f32 side = to.dot(right);
    // Within 45 degrees of ahead the plain manner turns the head enough.
    if (front >= 0.70710678f) return plain;
    const u32 variant = plain + (front >= 0.0f ? (side < 0.0f ? 1u : 2u) : (side < 0.0f ? 3u : 4u));
    return set.groups[variant].count > 0 ? variant : plain;
}

}  // namespace

bool ai_brain_t::load_parameters(const def_obj_t* animal_definition, const def_obj_t* species_definition,
                                 const def_obj_t* animal_record)
{
    // A key of the animal's own record wins over its species' and gender's.
    const auto own = [animal_definition, animal_record](const char* key) {
        return animal_record && animal_record->get_value(key) ? animal_record : animal_definition;
    };
    f32 v = 0.0f;
    for (u32 i = 0; i < ai_level_count; ++i) {
        if (!read_key(own(fade_keys[i]), fade_keys[i], "missing AI parameter %s", &v)) return false;
        fade[i] = v * level_fade_scale;
    }
    for (u32 i = 0; i < ai_level_count; ++i) {
        if (!read_key(own(fact_keys[i]), fact_keys[i], "missing AI parameter %s", &v)) return false;
        fact[i] = v * level_fade_scale;
    }
    for (u32 i = 0; i < ai_perception_count; ++i) {
        if (!read_key(own(perception_keys[i]), perception_keys[i], "missing AI parameter %s", &v)) return false;
        perception[i] = v * perception_scale;
    }
    for (u32 i = 0; i < ai_need_fatigue; ++i) {
        if (!read_key(own(need_keys[i]), need_keys[i], "missing AI parameter %s", &v)) return false;
        needs[i] = v;
    }
    for (u32 i = 0; i < ai_need_count; ++i) {
        if (!read_key(species_definition, rate_keys[i][0], "missing AI species parameter %s", &v)) return false;
        need_rise[i] = need_rate(rate_keys[i][0], v);
        if (!read_key(species_definition, rate_keys[i][1], "missing AI species parameter %s", &v)) return false;
        need_fall[i] = need_rate(rate_keys[i][1], v);
    }
    // The attack probability: the animal's own, else its species'.
    const def_obj_t* attack = animal_record && animal_record->get_value("val_attack_probability") ? animal_record
                                                                                                  : species_definition;
    if (!read_key(attack, "val_attack_probability", "missing AI parameter %s", &val_attack_probability)) return false;
    if (!read_key(species_definition, "calls_w_time", "missing AI species parameter %s", &calls_w_time)) return false;
    if (!read_key(species_definition, "calls_w_call", "missing AI species parameter %s", &calls_w_call)) return false;
    if (!read_key(species_definition, "call_back", "missing AI species parameter %s", &call_back)) return false;
    if (!read_key(species_definition, "calls_w_length", "missing AI species parameter %s", &v)) return false;
    calls_w_length_inv = v > 0.0f ? 1.0f / v : 0.0f;
    if (!read_key(species_definition, "calls_ideal", "missing AI species parameter %s", &v)) return false;
    calls_ideal = species_definition->get_int("calls_ideal");
    if (!read_key(species_definition, "calls_maximal", "missing AI species parameter %s", &v)) return false;
    calls_maximal = species_definition->get_int("calls_maximal");
    if (calls_maximal <= calls_ideal)
        host->warning("calls_maximal (%d) is not above calls_ideal (%d): calls beyond the ideal count lose their pull",
                      calls_maximal, calls_ideal);

    food_decay = 0.02f;
    call_decay = 0.05f;
    needs[ai_need_fatigue] = 0.0f;
    vigilance = 1.0f;
    drives[ai_drive_flee] = 0.0f;
    alertness = 0.0f;
    call_heard = 0;
    counted_calls = 0;
    call_efficacy = call_efficacy_rest;
    call_countdown = 2.0f * host->sys_rand();
    attack_contact_timer = 0.0f;
    for (f32& l : levels) l = 0.0f;
    food_attraction = call_attraction = call_answer = 0.0f;
    const animal_hunter_t* h = hunter_of_level();
    hunter_aware = h && h->hunter_aware() ? ai_aware_hunter : 0;
    latch = static_cast<u8>(latch & ~ai_latch_keep);
    return true;
}

f32 ai_brain_t::light_factor() const
{
    return light_factor(animal ? animal->level_environment() : nullptr);
}

f32 ai_brain_t::light_factor(const env_processor_t* env)
{
    return env ? env->brightness : 1.0f;
}

f32 ai_brain_t::sense(const vec3& position, f32 visibility, f32 scent, f32 noise) const
{
    return animal ? sense_in(animal->level_environment(), position, visibility, scent, noise) : 0.0f;
}

f32 ai_brain_t::sense_in(env_processor_t* env, const vec3& position, f32 visibility, f32 scent, f32 noise) const
{
    if (!animal) return 0.0f;
    ai_sense_view_t view = animal->sense_view(env);
    return sense_along(&view, position, visibility, scent, noise);
}

namespace {

// The strongest sense plus half the other two, each weighed.
f32 combined(const ai_senses_t& senses, f32 light, f32 scent, f32 noise)
{
    const f32 sight = senses.sight * light;
    const f32 smell = senses.smell * scent;
    const f32 hearing = senses.hearing * noise;
    const f32 strongest = std::max(sight, std::max(smell, hearing));
    return strongest + 0.5f * (sight + smell + hearing - strongest);
}

// The most that can be sensed of another animal in the light, by its distance: seen and smelt
// at their fullest, heard as it is, in the sums of combined; the light is not below 0.
struct fullest_t {
    f32 seen;    // the sight at its fullest, weighed by the light
    f32 smelt;   // the smell at its fullest, weighed
    f32 at(f32 d) const
    {
        const f32 sight = d < ai_simple_sight_range ? seen : 0.0f;
        const f32 hearing = ai_hearing(d, hearing_range) * other_sense;
        const f32 strongest = std::max(sight, std::max(smelt, hearing));
        return strongest + 0.5f * (sight + smelt + hearing - strongest);
    }
};

// Whether another animal valued scale x what is sensed of it could value more than best, what
// is sensed of it at most fullest: the bound is kept a ten-thousandth above, far beyond the
// sums' rounding, so that an animal passed over could not have won by its own sums. Off for a
// scale or a best that is not a number or is below 0, where the bound does not hold.
bool could_win(f32 scale, f32 fullest, f32 best)
{
    if (!(scale >= 0.0f) || !(best >= 0.0f) || !(scale < std::numeric_limits<f32>::infinity())) return true;
    return !(scale * fullest * 1.0001f < best);
}

}  // namespace

f32 ai_brain_t::sense_along(ai_sense_view_t* view, const vec3& position, f32 visibility, f32 scent,
                            f32 noise) const
{
    (void)sight_range_light;    // the sight test keeps its own range
    const ai_senses_t senses = animal->senses(position, visibility, smell_range, hearing_range, view);
    return combined(senses, light_factor(view->environment), scent, noise);
}

void ai_brain_t::gather_attractors()
{
    ai_environment_t* env = animal ? ai_environment_of(animal->bridge()) : nullptr;
    if (!env || animal->env_index < 0) return;
    stimulus_pull_t pull;
    const bool found = env->evaluate_sources(static_cast<u32>(animal->env_index), &pull);
    food_input += pull.sum[stimulus_food];
    call_input += pull.sum[stimulus_sexual];
    if (!found) return;
    if (!pull.found[stimulus_sexual]) {
        call_countdown = 0.0f;
        return;
    }
    call_input *= perception[ai_level_partner];
    call_countdown -= call_input * time_step;
    if (call_countdown < 0.0f && command && command->code == ai_cmd_appetite) {
        animal->play_call();
        call_countdown = host->sys_rand() * 10.0f + 0.5f;
    }
}

void ai_brain_t::update_call_state()
{
    if (counted_calls > 0) {
        call_interval_timer += time_step;
        if (call_interval_timer > calls_w_call) {
            call_interval_timer = 0.0f;
            if (--counted_calls == 0) {
                call_efficacy = call_efficacy_rest;
                call_answer = 0.0f;
            }
        }
    }
    if (!call_heard) return;
    call_timer += time_step;
    if (call_timer <= calls_w_time) return;
    call_efficacy = call_efficacy_rest;
    call_answer -= calls_w_length_inv * time_step;
    if (call_answer <= 0.0f) {
        call_answer = 0.0f;
        call_heard = 0;
    }
}

void ai_brain_t::sense_hunter()
{
    if (!(hunter_aware & ai_aware_hunter)) return;
    const animal_hunter_t* h = hunter_of_level();
    if (!h || h->hunter_state() == animal_hunter_silent_state) return;
    inputs[ai_level_hunter] += vigilance * perception[ai_level_hunter] *
                               sense(h->hunter_position(), h->hunter_visibility(), h->hunter_scent(), h->hunter_noise());
}

// The environment's sensed records at the world's time (see ai_environment_t::sensed_at).
const ai_sensed_t* ai_brain_t::sensed_records(const ai_environment_t* env) const
{
    game_world_t* world = game_world_of(animal->proc);
    vtimer_t* timer = world ? world->world_timer() : nullptr;
    return env->sensed_at(timer ? timer->time : -1.0);
}

void ai_brain_t::sense_animals()
{
    sense_animals_of(animal ? ai_environment_of(animal->bridge()) : nullptr);
}

void ai_brain_t::sense_animals_of(const ai_environment_t* env)
{
    partner = rival = enemy = prey = nullptr;
    if (!animal) return;
    env_processor_t* level = env ? animal->level_environment() : nullptr;   // its light and wind, once
    // The animal's view and the wind's scent lines, once for every other animal; the others it
    // senses are sensed a batch at a time.
    ai_sense_view_t view = animal->sense_view(level);
    const f32 light = light_factor(level);
    const bool bounded = light >= 0.0f && std::isfinite(light);   // what is sensed grows with each sense
    const fullest_t fullest{other_sense * light, 1.0f * other_sense};
    // The others worth most in each class (partner, rival, enemy, prey), by list index, the
    // winner first: of equal values the lower index ranks first, so that the winner is the
    // list's first of the highest whatever order the others are weighed in.
    struct class_t {
        u32 kept = 0;
        u32 index[ai_sense_kept];
        f32 value[ai_sense_kept];
    };
    class_t best[4];
    bool unordered = false;   // a value that is not a number was weighed
    constexpr u32 batch = 32;
    struct sensed_t {
        u32 index;
        i32 slot;   // 0 partner, 1 rival, 2 enemy, 3 prey
        f32 k;      // the interaction with the other's species
        f32 w;      // the other's strength
    };
    sensed_t others[batch];
    vec3 points[batch];
    ai_senses_t senses[batch];
    u32 count = 0;
    const auto weigh = [&] {
        animal->sense_points(points, count, other_sense, smell_range, hearing_range, &view, senses);
        for (u32 n = 0; n < count; ++n) {
            const sensed_t& o = others[n];
            const f32 sensed = combined(senses[n], light, other_sense, other_sense);
            const f32 v = o.slot >= 2 ? (o.k >= 0.0f ? (o.w != 0.0f ? std::fabs(o.k) * sensed / o.w : 0.0f)
                                                     : std::fabs(o.k) * sensed * o.w)
                                      : o.w * sensed;
            if (std::isnan(v)) unordered = true;
            class_t& c = best[o.slot];
            u32 at = 0;
            while (at < c.kept && !(v > c.value[at] || (v == c.value[at] && o.index < c.index[at]))) ++at;
            if (at == ai_sense_kept) continue;
            if (c.kept < ai_sense_kept) ++c.kept;
            for (u32 m = c.kept - 1; m > at; --m) {
                c.index[m] = c.index[m - 1];
                c.value[m] = c.value[m - 1];
            }
            c.index[at] = o.index;
            c.value[at] = v;
        }
        count = 0;
    };
    // What the brains sense of each animal of the list, made afresh once a world time (and at
    // every sense outside a world, where nothing keeps the records up to date).
    const ai_sensed_t* records = env ? sensed_records(env) : nullptr;
    if (!records) env = nullptr;   // no animal listed yet
    const vec3 here = animal->position;
    // Takes the other at list index i into the batch unless it is not sensed or cannot win.
    const auto take = [&](u32 i) {
        if (i >= env->animal_count) return;
        const ai_sensed_t& other = records[i];
        if (!other.in_play || env->animals[i] == animal->item) return;
        const f32 d2 = (other.position - here).length_sq();
        if (!(d2 > 0.0f) || d2 > animal_reach_sq) return;
        // A species index outside the interaction table interacts with nothing.
        const i32 s = other.species_index;
        const f32 k = s >= 0 && s < animal_interaction_count ? animal->interaction[s] : 0.0f;
        const f32 w = other.strength;
        i32 slot;
        if (std::fabs(k) >= interaction_threshold)
            slot = k >= 0.0f ? 3 : 2;
        else if (animal->gender == 1)
            slot = other.species_index == animal->species_index && (other.gender & 1) == 0 ? 0 : 1;
        else
            return;
        // What the sensed value is scaled by: the other's strength for a partner or rival;
        // |k| by it for an enemy, |k| over it for a prey (not bounded for a strength of 0).
        const f32 scale = slot < 2 ? w : slot == 2 ? std::fabs(k) * w : (w > 0.0f ? std::fabs(k) / w : -1.0f);
        if (bounded && best[slot].kept > 0 && !could_win(scale, fullest.at(std::sqrt(d2)), best[slot].value[0]))
            return;
        others[count] = sensed_t{i, slot, k, w};
        points[count] = other.position;
        if (++count == batch) weigh();
    };
    // The firsts (ascending) are weighed before the list and passed over in it. The others worth
    // most at the last tick are mostly worth most at this one: weighed first, they raise the
    // bound at once, and most of the rest are passed over unweighed. An other passed over is
    // worth less than a value already weighed, so the winner is the same in any order.
    const auto sense_list = [&](const u32* firsts, u32 first_count) {
        for (u32 f = 0; f < first_count; ++f) take(firsts[f]);
        if (count > 0) weigh();
        u32 next = 0;
        for (u32 i = 0; i < env->animal_count; ++i) {
            if (next < first_count && firsts[next] == i) {
                ++next;
                continue;
            }
            take(i);
        }
        if (count > 0) weigh();
    };
    if (env) {
        u32 firsts[ai_sense_seed_count];
        u32 first_count = 0;
        for (const u32 seed : sense_seeds)
            if (seed < env->animal_count) firsts[first_count++] = seed;
        std::sort(firsts, firsts + first_count);
        first_count = static_cast<u32>(std::unique(firsts, firsts + first_count) - firsts);
        sense_list(firsts, first_count);
        // A value that is not a number is never beaten, nor does it beat: which other wins then
        // depends on the order they are weighed in, so the list is weighed again in its own
        // order alone.
        if (unordered && first_count > 0) {
            for (class_t& c : best) c = class_t{};
            sense_list(nullptr, 0);
        }
    }
    u32 seeds = 0;
    for (const class_t& c : best)
        for (u32 m = 0; m < c.kept; ++m) sense_seeds[seeds++] = c.index[m];
    while (seeds < ai_sense_seed_count) sense_seeds[seeds++] = ai_sense_no_seed;
    const auto winner = [&](const class_t& c) { return env && c.kept > 0 ? env->animal_item(c.index[0]) : nullptr; };
    partner = winner(best[0]);
    rival = winner(best[1]);
    enemy = winner(best[2]);
    prey = winner(best[3]);
    const auto won = [](const class_t& c) { return c.kept > 0 ? c.value[0] : 0.0f; };
    inputs[ai_level_partner] += won(best[0]) * perception[ai_level_partner];
    inputs[ai_level_rival] += won(best[1]) * perception[ai_level_rival];
    inputs[ai_level_enemy] += won(best[2]) * perception[ai_level_enemy] * vigilance;
    inputs[ai_level_prey] += won(best[3]) * perception[ai_level_prey] * vigilance;

    if (const auto* mate = dynamic_cast<const animal_t*>(entity_of(animal->mate))) {
        const f32 d = (mate->position - animal->position).length();
        const f32 x = animal->gender == 3 ? (2500.0f - d) * 0.00057142857f : (5000.0f - d) * 0.00028571428f;
        inputs[ai_level_mate] = std::clamp(inputs[ai_level_mate] + (1.0f - x) * mate_pull_max, 0.0f, mate_pull_max);
    }
}

void ai_brain_t::update_levels()
{
    for (u32 c = 0; c < ai_level_count; ++c) {
        const f32 in = inputs[c];
        f32& l = levels[c];
        if (l < in)
            l = std::min(l + fact[c] * time_step, in);
        else
            l = std::max(l - fade[c] * time_step, in);
    }
    if (food_input > food_attraction)
        food_attraction = food_input;
    else
        food_attraction = std::max(food_attraction - food_decay * time_step, food_input);
    if (call_input > call_attraction)
        call_attraction = call_input;
    else
        call_attraction = std::max(call_attraction - call_decay * time_step, call_input);
}

void ai_brain_t::check_attack_contact()
{
    attack_contact_timer -= time_step;
    if (!(hunter_aware & ai_aware_hunter) || processors.current != ai_proc_run_away || attack_contact_timer > 0.0f)
        return;
    const animal_hunter_t* h = hunter_of_level();
    if (!h || h->hunter_state() == animal_hunter_silent_state) return;
    if (!((h->hunter_position() - animal->position).length_sq() < attack_contact_sq)) return;
    if (game_bridge_t* b = animal->bridge()) b->flash_color(attack_flash_colour, attack_flash_in, attack_flash_out);
    const intptr_t sound = host->_snd_new(animal_contact_sound, snd_released, reinterpret_cast<intptr_t>(animal->proc));
    if (sound) (void)host->snd_play(sound);
    attack_contact_timer = attack_contact_pause;
}

// How each processor moves the needs: +1 rise, -1 fall, 0 unchanged, with a rate factor.
namespace {

struct need_move_t {
    i8 sign;      // +1 rise, -1 fall, 0 unchanged
    f32 scale;    // x the need's rate
};

struct processor_needs_t {
    need_move_t needs[ai_need_count];   // hunger, thirst, tiredness, aggression, sex, stress, fatigue
    f32 vigilance;
};

constexpr need_move_t up{1, 1.0f}, up2{1, 2.0f}, down{-1, 1.0f}, down2{-1, 2.0f}, keep{0, 0.0f};

const processor_needs_t processor_needs[ai_processor_count] = {
    {{up, up, down, down, up, down, down}, 0.5f},                   // rest
    {{down, up2, up, down, up, down, down}, 0.7f},                  // eat
    {{up, down, up, down, up, down, down}, 0.7f},                   // drink
    {{up, up, up, down, up, down, {-1, 0.2f}}, 0.8f},               // move
    {{up, up, up2, down2, up, down2, up}, 1.0f},                    // attack
    {{up, up, up2, down2, up, down2, up}, 1.0f},                    // run_away
    {{up, up, up, down, down, down, down}, 0.5f},                   // scrape
    {{keep, keep, up, keep, keep, down, {2, 1.0f}}, 0.3f},          // injury: fatigue rises at its fall rate
};

}  // namespace

void ai_brain_t::update_needs()
{
    if (processors.current >= ai_processor_count) return;
    const processor_needs_t& row = processor_needs[processors.current];
    for (u32 n = 0; n < ai_need_count; ++n) {
        const need_move_t& m = row.needs[n];
        if (m.sign == 0) continue;
        const f32 step = m.sign == 1    ? need_rise[n] * m.scale * time_step
                         : m.sign == 2  ? need_fall[n] * m.scale * time_step
                                        : -need_fall[n] * m.scale * time_step;
        needs[n] = clamp01(needs[n] + step);
    }
    vigilance = row.vigilance;
}

void ai_brain_t::play_turned(u32 plain, const vec3& toward)
{
    if (!animal) return;
    (void)processors.play_manner(turned_manner(animal, processors, plain, toward), 1, 0);
}

void ai_brain_t::alert_toward(const vec3& position)
{
    if (host->sys_rand() < 1.0f - drives[ai_drive_flee] && activity != ai_activity_flee && activity != ai_activity_mate) {
        play_turned(ai_manner_alert, position);
        script.flags |= ai_script_alerted;
    }
}

void ai_brain_t::on_noise(f32 amount, const vec3& position)
{
    needs[ai_need_stress] = clamp01(needs[ai_need_stress] + amount * perception[ai_level_hunter]);
    alert_toward(position);
    choose_activity();
}

void ai_brain_t::on_near_noise(f32 stress_amount, f32 aggression_amount, const vec3& position)
{
    needs[ai_need_stress] = clamp01(needs[ai_need_stress] + stress_amount * perception[ai_level_hunter]);
    needs[ai_need_aggression] = clamp01(needs[ai_need_aggression] + aggression_amount * perception[ai_level_hunter]);
    alert_toward(position);
}

void ai_brain_t::on_hit(f32 severity)
{
    const f32 p = perception[ai_level_pain];
    levels[ai_level_pain] += clamp01((severity * hit_pain_scale + hit_pain_base) * p);
    needs[ai_need_stress] += clamp01(severity * hit_pain_scale * p + hit_pain_base);
    needs[ai_need_aggression] += hit_aggression;
    if (animal) {
        if (ai_environment_t* env = ai_environment_of(animal->bridge()))
            env->alert_herd(animal->item, hit_alarm_first, hit_alarm_second);
    }
    choose_activity();
}

void ai_brain_t::on_call(f32 strength)
{
    const f32 v = strength * perception[ai_perception_call];
    if (v > 0.0f) {
        bool answer = true;
        if (counted_calls <= 0) {
            call_answer += v * call_efficacy;
            call_heard = 1;
            counted_calls = 1;
            call_efficacy = 1.0f;
        } else {
            const i32 n = ++counted_calls;
            // Equal counts would divide by zero: the band between them is then one call wide.
            const f32 span = static_cast<f32>(std::max(calls_maximal - calls_ideal, 1));
            if (n >= calls_maximal) {
                call_efficacy = static_cast<f32>(calls_maximal - n) / span;
                call_answer += call_efficacy * v;
                answer = false;
            } else if (n > calls_ideal) {
                call_efficacy = 1.0f - static_cast<f32>(n - calls_ideal) / span;
                call_answer += call_efficacy * v;
            } else {
                call_efficacy = static_cast<f32>(n) / static_cast<f32>(std::max(calls_ideal, 1)) *
                                perception[ai_perception_call];
                call_answer = call_efficacy * v;
            }
        }
        if (answer) answer_call();
        call_timer = 0.0f;
        call_interval_timer = 0.0f;
        if (call_answer < 0.0f) {
            call_heard = 0;
            levels[ai_level_hunter] = clamp01(levels[ai_level_hunter] - call_answer);
        }
    } else {
        if (call_heard) {
            call_answer += v;
            if (call_answer < 0.0f) call_heard = 0;
        }
        levels[ai_level_hunter] = clamp01(levels[ai_level_hunter] - v);
    }
    choose_activity();
}

void ai_brain_t::answer_call()
{
    const f32 r = host->sys_rand();
    if (!(r < call_answer_limit - needs[ai_need_fatigue]) || activity == ai_activity_flee || activity == ai_activity_mate)
        return;
    if (r < call_back) {
        (void)processors.play_manner(ai_manner_call, 1, 0);
        if (animal) animal->play_call();
        return;
    }
    const animal_hunter_t* h = hunter_of_level();
    if (h) play_turned(ai_manner_look, h->hunter_position());
}
