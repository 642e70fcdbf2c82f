// The nineteen command operations of the animal: each sets the movement goal, selects the
// behaviour processor that animates it, keeps the alertness up to date and reports through the
// command record's phase when it is done.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/brain/ai_animal.h"
#include "ai/environment/ai_environment.h"
#include "ai/simple/animal_hunter.h"
#include "environment/environment.h"
#include "module/base/class_cast.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/entity_item.h"

namespace {

constexpr f32 spot_arrival = 1500.0f;          // units: staying at the spot
constexpr f32 goal_far = 25000.0f;             // units: the far radius of every goal that sets one
constexpr f32 flee_near = 100.0f;
constexpr f32 flee_arrival = 1000.0f;
constexpr f32 flee_far = 5500.0f;
constexpr f32 flee_step = 2500.0f;             // units: a flight goal lies (r + 1) x this away
constexpr f32 flee_turn = 90.0f;               // degrees: the flight heading turns by (r - 0.5) x this
constexpr f32 flee_edge_turns[] = {0.0f, 90.0f, -90.0f, 180.0f};   // degrees: the flight's turns at the map's edge
constexpr f32 flee_safe_sq = 6.25e8f;          // squared units (25000): the threat is left behind
constexpr f32 flee_lead = 0.2f;                // the flee drive must beat the fatigue by this to run
constexpr f32 attack_near = 150.0f;
constexpr f32 attack_arrival = 750.0f;
constexpr f32 appetite_arrival = 500.0f;
constexpr f32 appetite_meal = 0.2f;            // hunger an appetite's meal takes away
constexpr f32 mate_near = 750.0f;
constexpr f32 mate_near_small = 250.0f;        // gender 3
constexpr f32 mate_arrival_small = 250.0f;     // gender 3
constexpr f32 sex_near = 250.0f;
constexpr f32 sex_fatigue = 0.8f;              // a mating animal this tired gives up
constexpr f32 pursue_near = 100.0f;
constexpr f32 pursue_arrival = 500.0f;
constexpr f32 chase_arrival = 800.0f;
constexpr f32 chase_reach = 3750.0f;           // units: the chase starts this close, and the stalking
                                               //   point lies this far from the prey
constexpr f32 pursue_out_of_reach = 15000.0f;  // units
constexpr f32 stalk_alertness = 6.666667e-05f; // alertness per unit of distance while stalking
constexpr u32 pursue_replan = 20;              // calls between two plans of a pursuit
constexpr f32 prey_interaction = 0.3f;         // the pursuer kills prey it values this much
constexpr i32 gender_small = 3;
constexpr u32 status_restart = 20;           // movement statuses from this on place the goal again
constexpr i32 comment_chase = 9;               // the hunter's comment on a chase or a mating
constexpr i32 comment_attacked = 10;           // "attacked"
constexpr u32 channel_body = 0;                // the processors' manners
constexpr u32 channel_direct = 1;              // the manners reactions and commands play at once

// Music cues of the bridge (its three sounds): 1 "animal keys hunter" is the danger music an
// attacking animal starts; 2 "animal keys animal" is the chase music of a pursuit.
constexpr u32 danger_music = 1;
constexpr u32 chase_music = 2;

f32 clamp01(f32 v) { return std::clamp(v, 0.0f, 1.0f); }

bool in(u32 status, std::initializer_list<u32> values)
{
    return std::find(values.begin(), values.end(), status) != values.end();
}

// Where an entity item stands; false when it holds no placed entity.
bool position_of(c_item_t* target, vec3* out)
{
    auto* placed = dynamic_cast<object_e*>(entity_of(target));
    if (!placed) return false;
    *out = placed->position;
    return true;
}

// Puts a counted item into a field, dropping the one it held.
void hold(c_item_t** field, c_item_t* held)
{
    if (held) host->ci_inc_refs(held);
    item_ref_reset(field);
    *field = held;
}

}  // namespace

// ---- shared steps ----------------------------------------------------------------------------

namespace {

// Alertness = clamp(flee drive - 0.5 x fatigue, 0, 1).
void update_alertness(ai_animal_t& a)
{
    a.brain.alertness = clamp01(a.brain.drives[ai_drive_flee] - 0.5f * a.brain.needs[ai_need_fatigue]);
}

// The wander goal is drawn around the goal's centre on the navigation of the animal's category
// (set_wander_goal), then the movement starts afresh toward it.
void place_goal_and_restart(ai_animal_t& a)
{
    a.set_wander_goal();
    a.restart_movement();
}

// Staying at the spot: a goal where the animal stands, reached within spot_arrival.
void stay_at_spot(ai_animal_t& a)
{
    a.set_goal(ai_goal_point, a.position, a.heading, spot_arrival, 0.0f, 0.0f, false);
    a.status_read = ai_start_normal;
    place_goal_and_restart(a);
}

// A running stay: from status 20 on the goal is placed again.
void keep_at_spot(ai_animal_t& a)
{
    if (a.read_status() >= status_restart) place_goal_and_restart(a);
}

// One of the bridge's music cues, unless it plays already, scenic music is off ("g_scenic_music"
// "0") or the level turned it off.
void play_music(ai_animal_t& a, u32 cue)
{
    game_bridge_t* b = a.bridge();
    if (!b || !b->scenic_music) return;
    const cvar_t* variable = host->cvar_get ? host->cvar_get("g_scenic_music") : nullptr;
    const char* scenic = variable ? cvar_t::get_value(variable) : nullptr;
    if (scenic && std::strcmp(scenic, "0") == 0) return;
    const intptr_t sound = b->music[cue];
    if (sound && !host->snd_playing(sound)) (void)host->snd_play(sound);
}

// Notifies another animal through the AI environment, with this animal as the record's target.
void tell(ai_animal_t& a, c_item_t* other, i32 code, u32 flags)
{
    ai_environment_t* env = ai_environment_of(a.bridge());
    if (!env || !other) return;
    const ai_command_event_t event{a.item, flags};
    (void)env->notify_animal(other, code, &event);
}

// Where the strongest attractor of an appetite that reaches the animal stands; false when none
// reaches it.
bool attractor_point(ai_animal_t& a, u32 appetite, vec3* out)
{
    ai_environment_t* env = ai_environment_of(a.bridge());
    stimulus_pull_t pull{};
    if (!env || a.env_index < 0 || !env->evaluate_sources(static_cast<u32>(a.env_index), &pull)) return false;
    const u32 kind = appetite == ai_appetite_food ? stimulus_food : stimulus_sexual;
    if (!pull.found[kind]) return false;
    *out = pull.position[kind];
    return true;
}

// This animal's interaction value for a species index; 0 for an index past the table.
f32 interaction_with(const ai_animal_t& a, i32 species)
{
    return species >= 0 && species < animal_interaction_count ? a.interaction[species] : 0.0f;
}

}  // namespace

// ---- the operations --------------------------------------------------------------------------

i32 ai_animal_t::cmd_move(ai_command_t* command)
{
    update_alertness(*this);
    if (command->phase == ai_phase_finish) return 0;
    if (command->phase == ai_phase_start) {
        ai_environment_t* env = ai_environment_of(bridge());
        const ai_script_point_t* point = env ? env->get_script_point(command->argument) : nullptr;
        if (!point) {
            error("[ai_animal_t] move: no script point (%u)", command->argument);
            command->phase = ai_phase_finish;
            return 0;
        }
        command->phase = ai_phase_running;
        const bool facing = point->orientation.length_sq() > 0.0f;
        set_goal(ai_goal_reach, point->position, facing ? point->orientation : heading, point->radius, point->radius,
                 goal_far, facing);
        status_read = ai_start_normal;
        restart_movement();
        brain.processors.change_processor(ai_proc_move);
        return static_cast<i32>(status);
    }
    if (command->phase > ai_phase_running2) return 0;
    const u32 s = read_status();
    if (s >= ai_move_turning) command->phase = ai_phase_finish;
    return static_cast<i32>(s);
}

i32 ai_animal_t::cmd_wander(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_feed(ai_command_t* command)
{
    return seek_area(command, true);
}

i32 ai_animal_t::cmd_drink(ai_command_t* command)
{
    return seek_area(command, false);
}

// "feed" and "drink": the best area around the animal for its hunger and thirst; eating or
// drinking once there (an animal eats out of the water and drinks in it).
i32 ai_animal_t::seek_area(ai_command_t* command, bool food)
{
    update_alertness(*this);
    if (command->phase == ai_phase_start) {
        command->phase = ai_phase_running;
        ai_area_request_t request{};
        request.position = position;
        request.wanted = static_cast<u8>((brain.drives[ai_drive_food] > 0.0f ? ai_area_food : 0) |
                                         (brain.drives[ai_drive_drink] > 0.0f ? ai_area_water : 0));
        request.food_weight = brain.needs[ai_need_hunger];
        request.water_weight = brain.needs[ai_need_thirst];
        request.type = places_category;
        ai_environment_t* env = ai_environment_of(bridge());
        vec3 centre = position;
        f32 radius = spot_arrival;
        if (!env || !env->find_best_area(&request) || !env->get_area(request.chosen, &centre, &radius)) {
            // Nowhere to go: the need is silenced for good.
            const u32 need = food ? ai_need_hunger : ai_need_thirst;
            brain.needs[need] = 0.0f;
            brain.need_rise[need] = 0.0f;
            brain.need_fall[need] = 0.0f;
            centre = position;
            radius = spot_arrival;
        }
        set_goal(ai_goal_point, centre, heading, radius, 0.0f, 0.0f, false);
        status_read = ai_start_normal;
        place_goal_and_restart(*this);
    }
    if (command->phase != ai_phase_running && command->phase != ai_phase_running2) return 0;
    const u32 s = read_status();
    if (in(s, {3, 4})) {
        command->phase = ai_phase_running;
        brain.processors.change_processor(ai_proc_move);
    } else if (in(s, {5, 6})) {
        const bool takes = food ? !in_water : in_water != 0;
        command->phase = takes ? ai_phase_running2 : ai_phase_running;
        brain.processors.change_processor(takes ? (food ? ai_proc_eat : ai_proc_drink) : ai_proc_move);
    } else if (s >= status_restart) {
        place_goal_and_restart(*this);
    }
    return static_cast<i32>(s);
}

// The food appetite walks the animal to its attractor from wherever the attractor reaches it: the
// way there (movement status 3, beyond the arrival radius) runs out to the far radius, so that
// only an attractor farther off than that (status 1) ends the appetite. The attractor's own range
// bounds where it reaches the animal at all.
i32 ai_animal_t::cmd_appetite(ai_command_t* command)
{
    const bool food = command->argument == ai_appetite_food;
    if (!food && command->argument != ai_appetite_sexual) {
        error("[ai_animal_t] appetite: unknown appetite (%u)", command->argument);
        command->phase = ai_phase_finish;
        return 0;
    }
    if (command->phase == ai_phase_finish || command->phase == ai_phase_ended) return 0;
    if (command->phase == ai_phase_start) {
        command->phase = ai_phase_running;
        vec3 attractor = position;
        const bool reaches = attractor_point(*this, command->argument, &attractor);
        if (food) {
            set_goal(ai_goal_reach, attractor, heading, appetite_arrival, goal_far, goal_far, false);
            status_read = ai_start_normal;
            restart_movement();
        } else {
            // The call heard last while the answer outweighs the call's own pull.
            const vec3 at = brain.call_answer > brain.call_attraction || !reaches ? call_point : attractor;
            set_goal(ai_goal_point, at, heading, spot_arrival, 0.0f, 0.0f, false);
            status_read = ai_start_normal;
            place_goal_and_restart(*this);
        }
    }
    u32 s = 0;
    if (command->phase == ai_phase_running) {
        s = read_status();
        // On its way the animal reads 3 (4 as it sets off); the call's point is a goal to stand
        // at, there once within its arrival radius (5, 6 as it comes in).
        const bool there = s == 21 || (!food && in(s, {5, 6}));
        if (in(s, {1, 2})) {
            command->phase = ai_phase_finish;
        } else if (!there && in(s, {3, 4, 6, 11})) {
            brain.alertness = s == 11 ? 0.3f : 0.5f;
            brain.processors.change_processor(ai_proc_move);
        } else if (there) {
            brain.alertness = 0.3f;
            brain.processors.change_processor(ai_proc_move);
            if (food) {
                if (!in_water) {
                    (void)brain.processors.play_manner(ai_manner_food_appetite, channel_direct, 0);
                    brain.needs[ai_need_hunger] = std::max(0.0f, brain.needs[ai_need_hunger] - appetite_meal);
                }
                set_goal(ai_goal_point, goal_point, heading, spot_arrival, 0.0f, 0.0f, false);
            } else {
                brain.call_answer = 0.0f;
            }
            command->phase = ai_phase_running2;
            place_goal_and_restart(*this);
        }
    }
    // Every call ends with a movement step.
    movement_update();
    if (compute_status() >= status_restart) {
        vec3 attractor = position;
        if (food && attractor_point(*this, ai_appetite_food, &attractor)) {
            set_goal(ai_goal_reach, attractor, heading, appetite_arrival, goal_far, goal_far, false);
            command->phase = ai_phase_running;
            restart_movement();
        } else if (!food) {
            place_goal_and_restart(*this);
        }
    }
    return static_cast<i32>(s);
}

// "rest", "scrape", "serious injury": at the spot with the processor of the command.
i32 ai_animal_t::stay_with(ai_command_t* command, u32 processor)
{
    update_alertness(*this);
    if (command->phase == ai_phase_start) {
        command->phase = ai_phase_running2;
        stay_at_spot(*this);
        brain.processors.change_processor(processor);
        return static_cast<i32>(status);
    }
    if (command->phase != ai_phase_running && command->phase != ai_phase_running2) return 0;
    keep_at_spot(*this);
    return static_cast<i32>(status_read);
}

i32 ai_animal_t::cmd_rest(ai_command_t* command)
{
    return stay_with(command, ai_proc_rest);
}

i32 ai_animal_t::cmd_scrape(ai_command_t* command)
{
    return stay_with(command, ai_proc_scrape);
}

i32 ai_animal_t::cmd_serious_injury(ai_command_t* command)
{
    if (command->phase == ai_phase_start) state |= ai_simple_crippled;
    return stay_with(command, ai_proc_injury);
}

i32 ai_animal_t::cmd_search_mate(ai_command_t* command)
{
    if (command->phase == ai_phase_start) {
        vec3 at;
        if (!mate || !position_of(mate, &at)) {
            command->phase = ai_phase_finish;
            return 0;
        }
        command->phase = ai_phase_running;
        const bool small = gender == gender_small;
        set_goal(ai_goal_follow, at, heading, small ? mate_arrival_small : spot_arrival,
                 small ? mate_near_small : mate_near, goal_far, false);
        status_read = ai_start_normal;
        hold(&goal_entity, mate);
        restart_movement();
    }
    if (command->phase != ai_phase_running && command->phase != ai_phase_running2) return 0;
    const u32 s = read_status();
    if (in(s, {1, 2})) {
        item_ref_reset(&mate);
        command->phase = ai_phase_finish;
    } else if (s == 4 || s == 11) {
        brain.alertness = s == 4 ? 0.8f : 0.5f;
        brain.processors.change_processor(ai_proc_move);
    } else if (s >= status_restart) {
        command->phase = ai_phase_finish;
    }
    return static_cast<i32>(s);
}

i32 ai_animal_t::cmd_flee_from_hunter(ai_command_t* command)
{
    if (command->phase == ai_phase_start) {
        game_bridge_t* b = bridge();
        hold(&command->target, b ? b->get(slot_avatar) : nullptr);
    }
    return cmd_flee(command);
}

// A flight goal: away from the threat, turned by up to 45 degrees either way, 2500 to 5000
// units from the animal. Near the map's edge that way leads off the navigation, and an animal
// heading for a goal out there runs off the ground it can stand and leave its marks on: the goal
// moves onto the navigation. Where that leaves it within the arrival radius (the animal stands
// with its back to the edge, and would arrive at once and flee again at once) the flight turns
// along the edge, to the one side, the other, then back; without navigation, or with no way
// beyond the radius, the goal stays as drawn.
void ai_animal_t::set_flight_goal(const vec3& threat)
{
    vec3 away(position.x - threat.x, 0.0f, position.z - threat.z);
    if (!(away.normalize() > 0.0f)) away = vec3(-heading.x, 0.0f, -heading.z);
    quat_t turn;
    turn.set(vec3(0.0f, 1.0f, 0.0f), (host->sys_rand() - 0.5f) * flee_turn);
    const vec3 direction = turn.rotate(away);
    const f32 distance = (host->sys_rand() + 1.0f) * flee_step;
    vec3 goal = position + direction * distance;
    vec3 facing = direction;
    const ai_environment_t* env = ai_environment_of(bridge());
    for (const f32 side : flee_edge_turns) {
        quat_t along;
        along.set(vec3(0.0f, 1.0f, 0.0f), side);
        const vec3 d = along.rotate(direction);
        vec3 placed;
        bool inside = false;
        if (!env || !env->place_on_navigation(position + d * distance, &placed, &inside, nav_category)) break;
        const f32 px = placed.x - position.x, pz = placed.z - position.z;
        if (px * px + pz * pz > flee_arrival * flee_arrival) {
            goal = placed;
            facing = d;
            break;
        }
    }
    set_goal(ai_goal_reach, goal, facing, flee_arrival, flee_near, flee_far, false);
}

i32 ai_animal_t::cmd_flee(ai_command_t* command)
{
    update_alertness(*this);
    if (command->phase == ai_phase_finish || command->phase == ai_phase_ended) return 0;
    vec3 threat;
    if (!position_of(command->target, &threat)) {
        command->phase = ai_phase_finish;   // nothing left to flee from
        return 0;
    }
    const f32 flee = brain.drives[ai_drive_flee];
    const f32 fatigue = brain.needs[ai_need_fatigue];
    if (command->phase == ai_phase_start) {
        command->phase = ai_phase_running;
        set_flight_goal(threat);
        status_read = ai_start_flight;
        restart_movement();
        brain.processors.change_processor(ai_proc_run_away);
    } else if (command->phase == ai_phase_running) {
        if (flee - flee_lead > fatigue) {
            brain.processors.change_processor(ai_proc_run_away);
            command->phase = ai_phase_running2;
        }
    } else if (fatigue > flee) {
        brain.play_turned(ai_manner_look, threat);
        brain.processors.change_processor(ai_proc_move);
        command->phase = ai_phase_running;
    }
    const u32 s = read_status();
    if (in(s, {1, 2, 10, 11, 20, 21})) {
        set_flight_goal(threat);
        const f32 dx = threat.x - position.x, dy = threat.y - position.y, dz = threat.z - position.z;
        if (dx * dx + dy * dy + dz * dz > flee_safe_sq) command->phase = ai_phase_finish;
        restart_movement();
    }
    return static_cast<i32>(s);
}

i32 ai_animal_t::cmd_attack_hunter(ai_command_t* command)
{
    game_bridge_t* b = bridge();
    c_item_t* avatar = b ? b->get(slot_avatar) : nullptr;
    if (command->phase == ai_phase_ended) {
        pending_comment = animal_comment_none;
        return 0;
    }
    if (command->phase == ai_phase_finish) return 0;
    vec3 at;
    if (command->phase == ai_phase_start) {
        if (!position_of(avatar, &at)) {
            command->phase = ai_phase_finish;
            return 0;
        }
        command->phase = ai_phase_running;
        set_goal(ai_goal_follow, at, heading, attack_arrival, attack_near, goal_far, false);
        status_read = ai_start_attack;
        hold(&goal_entity, avatar);
        restart_movement();
        if (dangerous_animals) {
            pending_comment = comment_attacked;
            play_music(*this, danger_music);
        }
        return static_cast<i32>(status);
    }
    update_alertness(*this);
    const u32 s = read_status();
    const f32 fatigue = brain.needs[ai_need_fatigue];
    if (in(s, {1, 2})) {
        command->phase = ai_phase_finish;
    } else if (in(s, {3, 4})) {
        if (fatigue < 1.0f) {
            brain.processors.change_processor(ai_proc_attack);
            command->phase = ai_phase_running;
        } else {
            command->phase = ai_phase_finish;
        }
    } else if (s == 11) {
        (void)brain.processors.play_manner(ai_manner_attack_hunter, channel_direct, 0);
    } else if (s == 21) {
        animal_hunter_t* hunter = animal_hunter_of(avatar);
        if (hunter && !hunter->hunter_riding() && !hunter->hunter_raised() && dangerous_animals && dangerous) {
            hunter->hunter_die();
            (void)brain.processors.play_manner(ai_manner_kill_hunter, channel_direct, 0);
            item_ref_reset(&goal_entity);
            if (ai_environment_t* env = ai_environment_of(b)) env->set_dangerous_animals(0);
        }
        command->phase = ai_phase_finish;
    }
    return static_cast<i32>(s);
}

i32 ai_animal_t::cmd_fight_animal(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_fight_tree(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_hide(ai_command_t* command)
{
    (void)command;
    return 0;
}

// ---- pursuit and mating ----------------------------------------------------------------------

namespace {

// The animal behind an item, null for none or another kind of entity.
ai_simple_t* animal_of(c_item_t* target)
{
    return class_cast<ai_simple_t>(entity_of(target));
}

// The level's wind direction, zero without an environment.
vec3 wind_of(game_bridge_t* b)
{
    auto* env = class_cast<env_processor_t>(entity_of(b ? b->get(slot_environment) : nullptr));
    return env ? env->wind_dir : vec3(0.0f, 0.0f, 0.0f);
}

}  // namespace

vec3 ai_stalking_point(const vec3& stalker, const vec3& prey, const vec3& wind)
{
    vec3 u(prey.x - stalker.x, prey.y - stalker.y, prey.z - stalker.z);
    if (!(u.normalize() > 0.0f)) return prey;
    if (wind.dot(u) <= 0.0f) return prey + wind * chase_reach;
    const f32 cross_y = wind.z * u.x - wind.x * u.z;   // y of wind x u
    const f32 k = cross_y > 0.0f ? -1.0f : 1.0f;
    return prey + vec3(k * u.z, 0.0f, -k * u.x) * chase_reach;   // (0, k, 0) x u
}

// "pursue animal" and "sex" begin alike: a latched command flees first; a target out of play
// ends it at once. False when the command is over.
bool ai_animal_t::approach_target(ai_command_t* command)
{
    if (brain.latch & ai_latch_keep) (void)cmd_flee(command);
    const ai_simple_t* target = animal_of(command->target);
    if (!target || (target->state & ai_simple_out)) {
        command->phase = ai_phase_finish;
        return false;
    }
    return true;
}

i32 ai_animal_t::cmd_pursue_animal(ai_command_t* command)
{
    if (command->phase == ai_phase_ended) {
        tell(*this, command->target, ai_event_pursue, 0);
        avoid_neighbours = 1;
        pending_comment = animal_comment_none;
        return 0;
    }
    if (command->phase == ai_phase_finish || !approach_target(command)) return 0;
    ai_simple_t* prey = animal_of(command->target);
    if (command->phase == ai_phase_start) {
        command->phase = ai_phase_running;
        set_goal(ai_goal_reach, prey->position, heading, pursue_arrival, pursue_near, goal_far, false);
        status_read = ai_start_normal;
        replan_counter = pursue_replan;
    }
    if (command->phase == ai_phase_running) {
        if (++replan_counter < pursue_replan) return 0;
        const f32 d = (prey->position - position).length();
        const u32 s = read_status();
        const auto* hunted = dynamic_cast<const ai_animal_t*>(prey);
        const bool prey_flees = hunted && hunted->brain.activity == ai_activity_flee;
        if (d <= chase_reach || s >= ai_move_turning || prey_flees) {
            set_goal(ai_goal_follow, prey->position, heading, chase_arrival, pursue_near, goal_far, false);
            hold(&goal_entity, command->target);
            brain.alertness = 1.0f;
            brain.processors.change_processor(ai_proc_attack);
            command->phase = ai_phase_running2;
            pending_comment = comment_chase;
            play_music(*this, chase_music);
        } else if (d > pursue_out_of_reach) {
            command->phase = ai_phase_finish;
        } else {
            goal_point = ai_stalking_point(position, prey->position, wind_of(bridge()));
            brain.alertness = clamp01(d * stalk_alertness);
            brain.processors.change_processor(ai_proc_move);
        }
        restart_movement();
        replan_counter = 0;
        return static_cast<i32>(s);
    }
    const u32 s = read_status();
    if (in(s, {3, 4})) {
        if (brain.needs[ai_need_fatigue] < 1.0f) {
            brain.alertness = 1.0f;
            brain.processors.change_processor(ai_proc_attack);
        } else {
            command->phase = ai_phase_finish;
        }
    } else if (in(s, {1, 2})) {
        command->phase = ai_phase_finish;
    } else if (s == 11 || s == 21) {
        avoid_neighbours = 0;
        brain.alertness = 1.0f;
        brain.processors.change_processor(ai_proc_attack);
        if (s == 11) {
            tell(*this, command->target, ai_event_pursue, ai_command_override);
        } else {
            (void)brain.processors.play_manner(ai_manner_attack_hunter, channel_direct, 0);
            if (interaction_with(*this, prey->species_index) >= prey_interaction)
                tell(*this, command->target, ai_event_pursue, ai_command_override | ai_command_kill);
            command->phase = ai_phase_finish;
        }
    }
    return static_cast<i32>(s);
}

i32 ai_animal_t::cmd_sex(ai_command_t* command)
{
    if (command->phase == ai_phase_ended) {
        tell(*this, command->target, ai_event_mate, 0);
        pending_comment = animal_comment_none;
        return 0;
    }
    if (command->phase == ai_phase_finish || !approach_target(command)) return 0;
    if (command->phase == ai_phase_start) {
        command->phase = ai_phase_running;
        set_goal(ai_goal_follow, animal_of(command->target)->position, heading, spot_arrival, sex_near, goal_far, false);
        status_read = ai_start_normal;
        hold(&goal_entity, command->target);
        restart_movement();
    }
    const u32 s = read_status();
    if (in(s, {1, 2})) {
        command->phase = ai_phase_finish;
    } else if (s == 4) {
        brain.alertness = sex_fatigue;
        brain.processors.change_processor(ai_proc_move);
        return static_cast<i32>(s);
    } else if (s == 11) {
        tell(*this, command->target, ai_event_mate, ai_command_override);
        command->phase = ai_phase_running2;
        pending_comment = comment_chase;
    } else if (s >= status_restart) {
        command->phase = ai_phase_finish;
        brain.needs[ai_need_sex] = 0.0f;
    }
    // Status 10, 11 and every other call: a tired animal gives up.
    if (brain.needs[ai_need_fatigue] >= sex_fatigue) {
        command->phase = ai_phase_finish;
    } else {
        brain.alertness = sex_fatigue;
        brain.processors.change_processor(ai_proc_move);
    }
    return static_cast<i32>(s);
}

// ---- direct behaviours and the script ----------------------------------------------------------

i32 ai_animal_t::cmd_play_behavior(ai_command_t* command)
{
    const i32 behaviour = static_cast<i32>(command->argument);
    if (command->phase == ai_phase_start) {
        if (command->argument == static_cast<u32>(ai_script_unset_int)) {
            error("[ai_animal_t] play behavior: no behaviour");
            command->phase = ai_phase_finish;
            return 0;
        }
        stay_at_spot(*this);
        brain.processors.change_processor(ai_proc_rest);
        command->phase = brain.processors.play_behaviour(behaviour, channel_direct, 0) >= 0 ? ai_phase_running2
                                                                                              : ai_phase_running;
        return 0;
    }
    if (command->phase == ai_phase_running) {
        if (brain.processors.play_behaviour(behaviour, channel_direct, 0) >= 0) command->phase = ai_phase_running2;
    } else if (command->phase == ai_phase_running2) {
        bool busy = false;
        for (u32 c : {channel_body, channel_direct}) {
            const ai_channel_play_t& channel = brain.processors.channels[c];
            busy = busy || channel.behaviour == behaviour || channel.queued == behaviour;
        }
        if (!busy) command->phase = ai_phase_finish;
    }
    return 0;
}

i32 ai_animal_t::cmd_restart_script(ai_command_t* command)
{
    if (command->phase == ai_phase_start) {
        brain.script.restart();
        command->phase = ai_phase_finish;
    }
    return 0;
}
