// The brain's tick: the drives made of the levels and needs, the command choice with its latch,
// the activity choice and the dispatch to the animal's command operations.
#include "ai/brain/ai_brain.h"

#include <algorithm>
#include <iterator>

#include "ai/brain/ai_animal.h"
#include "ai/simple/animal_hunter.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/vtimer.h"

namespace {

constexpr i32 gender_low_rest = 3;           // the gender that rests only below 0.1
constexpr f32 attack_hunter_level = 0.2f;    // hunter level above which an attack is weighed
constexpr f32 attack_k_low = 0.4f;           // bounds of the attack weight k
constexpr f32 attack_k_high = 1.0f;
// Species that hunt their prey for food.
constexpr i32 predator_species[] = {7, 11, 12};

// Species not in the table never get a pursuit from the food drive in start_activity. They feed or
// follow a food attractor instead.
bool is_predator(i32 species)
{
    return std::find(std::begin(predator_species), std::end(predator_species), species) != std::end(predator_species);
}

// Puts a counted item into the command's target, dropping the one it held.
void set_target(ai_command_t* command, c_item_t* target)
{
    // The new reference is counted before the old one is dropped, so setting the item already held
    // cannot release it in between. Null just lets go of the old target.
    if (target) host->ci_inc_refs(target);
    item_ref_reset(&command->target);
    command->target = target;
}

}  // namespace

ai_brain_t::ai_brain_t(ai_animal_t* owner) : command(owner ? &owner->command : nullptr), animal(owner)
{
    processors.brain = this;
    script.brain = this;
    // Zero could be read as a place in the environment's list, so empty seeds need their own
    // marker.
    std::fill(std::begin(sense_seeds), std::end(sense_seeds), ai_sense_no_seed);
}

f64 ai_brain_t::now() const
{
    // Each missing link, whether animal, world or timer, yields 0.0, so two such ticks in a row
    // measure a step of 0.
    game_world_t* world = animal ? game_world_of(animal->proc) : nullptr;
    vtimer_t* timer = world ? world->world_timer() : nullptr;
    return timer ? timer->time : 0.0;
}

// Needed because the last two positions are swapped: activity 5 (mate) reads drives[6], and
// activity 6 (flee) reads drives[5].
f32 ai_brain_t::activity_drive(u32 activity_index) const
{
    switch (activity_index) {
    case ai_activity_food: return drives[ai_drive_food];
    case ai_activity_drink: return drives[ai_drive_drink];
    case ai_activity_rest: return drives[ai_drive_rest];
    case ai_activity_fight: return drives[ai_drive_fight];
    case ai_activity_sex: return drives[ai_drive_sex];
    case ai_activity_mate: return drives[ai_drive_mate];
    case ai_activity_flee: return drives[ai_drive_flee];
    default: return 0.0f;
    }
}

void ai_brain_t::start()
{
    last_tick = now();
    time_step = 0.0f;
    activity = ai_activity_none;
    if (command) {
        set_target(command, nullptr);
        command->code = ai_cmd_none;
        // The finished phase makes the first choose_activity a forced one, and code -1 keeps it
        // from sending an end call to a command that never ran.
        command->phase = ai_phase_finish;
        command->argument = 0;
    }
    tick_at(last_tick);
}

void ai_brain_t::tick()
{
    tick_at(now());
}

// The order matters: the senses fill this tick's inputs before the levels follow them, the drives
// read the levels, and the needs move last by the processor the new command selected.
void ai_brain_t::tick_at(f64 time)
{
    // The subtraction is done in f64 and only the small difference is narrowed, so steps stay
    // exact when the world time is large.
    time_step = static_cast<f32>(time - last_tick);
    last_tick = time;
    // This still uses the alertness left by the previous tick, since the command operations set
    // the new one during choose_command.
    if (animal && animal->view_state == animal_view_near) processors.update_addons(time_step, alertness);
    for (f32& i : inputs) i = 0.0f;
    food_input = 0.0f;
    call_input = 0.0f;
    gather_attractors();
    update_call_state();
    sense_hunter();
    sense_animals();
    inputs[ai_level_pain] = (animal ? animal->pain_step(time_step) : 0.0f) * perception[ai_level_pain];
    update_levels();
    check_attack_contact();
    update_drives();
    choose_command();
    update_needs();
}

i32 ai_brain_t::dispatch(ai_command_t* record)
{
    if (!animal || !record) return 0;
    switch (record->code) {
    case ai_cmd_move: return animal->cmd_move(record);
    case ai_cmd_wander: return animal->cmd_wander(record);
    case ai_cmd_feed: return animal->cmd_feed(record);
    case ai_cmd_appetite: return animal->cmd_appetite(record);
    case ai_cmd_pursue_animal: return animal->cmd_pursue_animal(record);
    case ai_cmd_drink: return animal->cmd_drink(record);
    case ai_cmd_rest: return animal->cmd_rest(record);
    case ai_cmd_hide: return animal->cmd_hide(record);
    case ai_cmd_sex: return animal->cmd_sex(record);
    case ai_cmd_scrape: return animal->cmd_scrape(record);
    case ai_cmd_search_mate: return animal->cmd_search_mate(record);
    case ai_cmd_flee_from_hunter: return animal->cmd_flee_from_hunter(record);
    case ai_cmd_flee: return animal->cmd_flee(record);
    case ai_cmd_attack_hunter: return animal->cmd_attack_hunter(record);
    case ai_cmd_fight_animal: return animal->cmd_fight_animal(record);
    case ai_cmd_fight_tree: return animal->cmd_fight_tree(record);
    case ai_cmd_serious_injury: return animal->cmd_serious_injury(record);
    case ai_cmd_play_behavior: return animal->cmd_play_behavior(record);
    case ai_cmd_restart_script: return animal->cmd_restart_script(record);
    default: return 0;
    }
}

void ai_brain_t::update_drives()
{
    // The prey level amplifies hunger but cannot replace it, while an attractor adds its pull even
    // to a sated animal. With prey 0.5, hunger 0.4 and attraction 0.1 the drive is 1.5 x 0.4 + 0.1
    // = 0.7.
    drives[ai_drive_food] = (levels[ai_level_prey] + 1.0f) * needs[ai_need_hunger] + food_attraction;
    drives[ai_drive_drink] = needs[ai_need_thirst];
    drives[ai_drive_rest] = (levels[ai_level_pain] + 1.0f) * needs[ai_need_tiredness];
    drives[ai_drive_fight] = 0.0f;
    drives[ai_drive_sex] = (levels[ai_level_partner] + 1.0f) * needs[ai_need_sex] + call_answer + call_attraction;
    // A plain sum, so several mild causes can together pass the flee threshold: stress 0.3, enemy
    // 0.2 and hunter 0.4 give 0.9, above 0.8.
    drives[ai_drive_flee] = needs[ai_need_stress] + levels[ai_level_enemy] + levels[ai_level_hunter];
    drives[ai_drive_mate] = levels[ai_level_mate];
}

void ai_brain_t::choose_command()
{
    if (!command) return;
    const i32 code = command->code;
    // A latched command shuts out both the script and the activity choice. With any other command
    // code the latch bit is stale and is cleared below.
    const bool latched = (latch & ai_latch_keep) &&
                         (code == ai_cmd_pursue_animal || code == ai_cmd_sex || code == ai_cmd_fight_animal);
    if (!latched) {
        latch = static_cast<u8>(latch & ~ai_latch_keep);
        // The script goes first. The drives decide only when it is not running or its step returns
        // false.
        if (!(script.running() && script.step(command))) choose_activity();
    }
    // Read before the dispatch, because the operations move the phase on from start in that very
    // call.
    const i32 phase = command->phase;
    (void)dispatch(command);
    // A flight or an attack that has just begun shows at once instead of after the manner playing now.
    if (phase == ai_phase_start && (command->code == ai_cmd_attack_hunter || command->code == ai_cmd_flee_from_hunter))
        (void)processors.next_manner(alertness, true);
}

void ai_brain_t::choose_activity()
{
    if (!command) return;
    // A finished command must be replaced, so the kept activity loses its lead and may be started
    // again.
    const bool forced = command->phase == ai_phase_finish;
    const f32 bias = forced ? 0.0f : ai_activity_bias;
    const u32 kept = activity;
    // The lead stops flicker between near-equal drives: a kept drink drive of 0.45 counts as 0.55,
    // and food must exceed that. Injury and none have no drive and start from 0.
    f32 best = kept <= ai_activity_flee ? bias + activity_drive(kept) : 0.0f;
    u32 choice = kept;
    for (u32 a = ai_activity_food; a <= ai_activity_mate; ++a) {
        const f32 d = activity_drive(a);
        if (d > best) {
            choice = a;
            best = d;
        }
    }
    const f32 flee = drives[ai_drive_flee];
    // Flee is left out of the loop because it can also win by the threshold alone: at 0.85 it
    // beats a sex drive of 1.2.
    if (flee > best || flee > ai_flee_threshold) {
        choice = ai_activity_flee;
        best = std::max(best, flee);
    }
    const f32 rest_threshold =
        animal && animal->gender == gender_low_rest ? ai_rest_threshold_gender3 : ai_rest_threshold;
    // The bias counts here too. A kept activity with drive 0.25 stands at 0.35 and goes on, while
    // a new one at 0.25 gives way to rest.
    if (best < rest_threshold) choice = ai_activity_rest;
    // Tested last so that it overrides even a flight.
    if (animal && (animal->state & ai_simple_crippled)) choice = ai_activity_injury;
    if (choice == kept && !forced) return;
    if (command->code != ai_cmd_none) {
        // The outgoing operation must run its end phase before start_activity replaces the record:
        // pursuit and mating still notify their old target there.
        command->phase = ai_phase_ended;
        (void)dispatch(command);
    }
    start_activity(choice);
}

void ai_brain_t::start_activity(u32 choice)
{
    ai_command_t* c = command;
    if (!c) return;
    c->phase = ai_phase_start;
    c->activity = static_cast<i32>(choice);
    c->argument = 0;
    // Stays null for commands without a target, so set_target below also releases the previous
    // one.
    c_item_t* target = nullptr;
    switch (choice) {
    case ai_activity_food:
        // The pointer is tested besides the level, because prey is rewritten each tick while the
        // level only fades. A stronger food attraction draws even a predator away from the hunt.
        if (animal && is_predator(animal->species_index) && prey && levels[ai_level_prey] > food_attraction) {
            c->code = ai_cmd_pursue_animal;
            target = prey;
        } else if (food_attraction > 0.0f) {
            c->code = ai_cmd_appetite;
            c->argument = ai_appetite_food;
        } else {
            c->code = ai_cmd_feed;
        }
        break;
    case ai_activity_drink: c->code = ai_cmd_drink; break;
    case ai_activity_rest: c->code = ai_cmd_rest; break;
    case ai_activity_fight:
        if (rival && host->sys_rand() < levels[ai_level_rival]) {
            c->code = ai_cmd_fight_animal;
            target = rival;
        } else {
            c->code = ai_cmd_fight_tree;
        }
        break;
    case ai_activity_sex:
        // The summed call pull acts as a probability: at 0.3, about three draws in ten send the
        // animal toward the call.
        if (host->sys_rand() < call_answer + call_attraction) {
            c->code = ai_cmd_appetite;
            c->argument = ai_appetite_sexual;
        } else if (partner) {
            c->code = ai_cmd_sex;
            target = partner;
        } else {
            c->code = ai_cmd_scrape;
        }
        break;
    case ai_activity_mate:
        if (animal && animal->mate) {
            c->code = ai_cmd_search_mate;
        } else {
            // Without a mate the level is cleared, or the mate drive could win again on the same
            // stale value.
            levels[ai_level_mate] = 0.0f;
            c->code = ai_cmd_rest;
        }
        break;
    case ai_activity_flee: {
        if (enemy && levels[ai_level_hunter] < levels[ai_level_enemy]) {
            c->code = ai_cmd_flee;
            target = enemy;
            break;
        }
        // Flight is the default, and the attack below may replace it. Neither needs a target here,
        // since both operations look up the avatar when they start.
        c->code = ai_cmd_flee_from_hunter;
        const animal_hunter_t* hunter = hunter_of_level();
        if (hunter && !hunter->hunter_riding() && !hunter->hunter_raised() &&
            levels[ai_level_hunter] > attack_hunter_level) {
            // Aggression and a strong hunter level shrink k and so favour an attack. Aggression
            // 0.3 and hunter 0.4 give 0.3, raised to 0.4; with a probability of 0.2, draws below
            // 0.5 then attack. Aggression 0 and hunter 0.3 give k = 0.7, and only draws below
            // about 0.29 do.
            const f32 k = std::clamp(1.0f - needs[ai_need_aggression] - levels[ai_level_hunter], attack_k_low,
                                     attack_k_high);
            if (host->sys_rand() * k < val_attack_probability) c->code = ai_cmd_attack_hunter;
        }
        break;
    }
    default: c->code = ai_cmd_serious_injury; break;
    }
    // The brain's own pointers are borrowed and change each tick, so the command takes a counted
    // reference that lasts as long as it needs the target.
    set_target(c, target);
    activity = choice;
}

// Looked up afresh on each call and may be null, so callers test the result.
animal_hunter_t* ai_brain_t::hunter_of_level() const
{
    game_bridge_t* b = animal ? animal->bridge() : nullptr;
    return b ? animal_hunter_of(b->get(slot_avatar)) : nullptr;
}
