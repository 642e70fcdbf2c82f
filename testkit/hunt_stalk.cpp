// The hunt driver's stalk: how a careful hunter closes in on a deer that can see, hear and smell
// him. He keeps the wind off her, moves only while no deer looks his way, crouches near them and
// lies still when one turns towards him, and shoots from a stand behind her shoulder.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/actors.h"
#include "ai/ai.h"
#include "testkit/hunt_driver.h"

namespace {

// The deer's senses, as a hunter who knows them judges them (the ranges the brain asks its
// smell and hearing tests with).
constexpr f32 scent_reach = 15000.0f;   // world units a scent carries down the wind
constexpr f32 hearing_reach = 12500.0f; // and a noise
// A deer sees what stands in front of her at any distance up to her sight range; a crouched
// hunter moves only while no deer would see him so (her sight factor of his body below this).
constexpr f32 seen_crouched = 0.4f;
// A place whose scent reaches a deer more than this is one the hunter keeps away from (a deer
// takes flight from a scent of some 0.5 alone).
constexpr f32 smelt = 0.25f;
// Deer this near one another are one herd: what one of them notices the others learn.
constexpr f32 herd_reach = 3000.0f;
// Noise as the deer hear it (their hearing factor times his noise): he walks upright while a
// walk stays below this (some 2000 units off), else crouched; he runs only where a run does
// (some 6500 units off). A grazing deer takes flight from a noise of some 0.55.
constexpr f32 heard = 0.42f;
constexpr f32 walk_noise = 0.5f;
constexpr f32 run_noise = 0.9f;
constexpr f32 crouch_factor = 0.75f;
// Where he shoots from: around the deer at the weapon's reach, the ways tried a step apart.
constexpr int stand_ways = 24;
constexpr f32 pi = 3.14159265f;
constexpr f32 arrived = 60.0f;          // world units from the stand that count as there
constexpr int replan_frames = 30;       // a new stand this often, as the deer moves
constexpr int still_frames = 45;        // frames no deer may look his way before he moves on

bool in_play(const ai_simple_t* a)
{
    return a && !(a->state & (ai_simple_dead | ai_simple_out));
}

}  // namespace

std::vector<ai_simple_t*> hunt_driver_t::animals() const
{
    std::vector<ai_simple_t*> out;
    ai_environment_t* env = bridge() ? ai_environment_of(bridge()) : nullptr;
    for (u32 i = 0; env && i < env->animal_count; ++i) {
        c_item_t* item = env->animal_item(i);
        auto* a = item && item->data ? dynamic_cast<ai_simple_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
        if (in_play(a)) out.push_back(a);
    }
    return out;
}

ai_simple_t* hunt_driver_t::quarry() const
{
    const hunter_t* h = hunter();
    if (!h) return nullptr;
    const std::vector<ai_simple_t*> deer = animals();
    const auto alarmed = [&](const ai_simple_t* a) {
        return a->command.code == ai_cmd_flee_from_hunter || a->scent_factor(h->position, scent_reach) > smelt;
    };
    ai_simple_t* best = nullptr;
    for (ai_simple_t* a : deer) {
        bool herd_alarmed = false;
        for (const ai_simple_t* other : deer)
            if (hunt_flat_distance(a->position, other->position) < herd_reach && alarmed(other)) herd_alarmed = true;
        if (herd_alarmed) continue;
        if (!best || hunt_flat_distance(a->position, h->position) < hunt_flat_distance(best->position, h->position)) best = a;
    }
    return best;
}

bool hunt_driver_t::stand_for(ai_simple_t* target, f32 reach, vec3* out) const
{
    const hunter_t* h = hunter();
    if (!h || !target) return false;
    const std::vector<ai_simple_t*> deer = animals();
    // Each way round the deer at the reach but those any deer smells: the one behind her
    // shoulder nearest the hunter's way there, and out of every deer's sight if there is one.
    f32 best = 1e30f;
    bool found = false;
    const vec3 gaze = target->view_direction();
    for (int i = 0; i < stand_ways; ++i) {
        const f32 a = 2.0f * pi * static_cast<f32>(i) / stand_ways;
        const vec3 way(std::sin(a), 0.0f, std::cos(a));
        vec3 at = target->position + way * reach;
        at.y = h->position.y;
        bool bad = false;
        f32 seen = 0.0f;
        for (ai_simple_t* d : deer) {
            if (d->scent_factor(at, scent_reach) > smelt) bad = true;
            seen += d->sight_factor(at, crouch_factor);
        }
        if (bad) continue;
        // Behind the shoulder: a line from there meets the vitals through the flank, and she does
        // not turn her head that way as she grazes.
        const f32 off_tail = std::fabs(std::acos(std::clamp(-way.dot(gaze), -1.0f, 1.0f)) - pi / 4.0f);
        const f32 cost = hunt_flat_distance(h->position, at) + off_tail * reach + seen * 4.0f * reach;
        if (cost < best) {
            best = cost;
            *out = at;
            found = true;
        }
    }
    return found;
}

bool hunt_driver_t::stalk_to(ai_simple_t* target, f32 reach, int max_frames)
{
    failure.clear();
    i32 want_posture = -1;        // the posture asked for last
    bool walking = false, running = false;
    int quiet = still_frames;     // frames in a row no deer looked his way
    vec3 stand;
    bool have_stand = false;
    const auto set_posture = [&](i32 p) {
        const hunter_t* h = hunter();
        if (!h || want_posture == p || h->posture_change != 0) return;
        tap(p == hunter_stand ? "F1" : (p == hunter_crouch ? "F2" : "F3"));
        want_posture = p;
    };
    const auto walk = [&](bool on, bool fast) {
        if (running != (on && fast)) give(on && fast ? "in_press LSHIFT" : "in_release LSHIFT");
        if (walking != on) give(on ? "in_press W" : "in_release W");
        walking = on;
        running = on && fast;
    };
    bool there = false;
    for (int i = 0; i < max_frames; ++i) {
        const hunter_t* h = hunter();
        if (!h || h->is_dead()) {
            failure = "the hunter is dead";
            break;
        }
        if (!in_play(target)) {
            failure = "the animal is out of play";
            break;
        }
        if (target->command.code == ai_cmd_flee_from_hunter) {
            char why[200];
            std::snprintf(why, sizeof why, "the animal noticed the hunter %.0f units off after %d frames (sight %.2f, scent %.2f, hearing %.2f)",
                          static_cast<double>(hunt_flat_distance(h->position, target->position)), i,
                          static_cast<double>(target->sight_factor(h->position, h->get_visibility())),
                          static_cast<double>(target->scent_factor(h->position, scent_reach)),
                          static_cast<double>(target->hearing_factor(h->position, hearing_reach) * h->get_noise()));
            failure = why;
            break;
        }
        if (i % replan_frames == 0 || !have_stand) have_stand = stand_for(target, reach, &stand) || have_stand;
        const std::vector<ai_simple_t*> deer = animals();
        f32 loudest = 0.0f;
        bool looked_at = false;
        for (ai_simple_t* d : deer) {
            loudest = std::max(loudest, d->hearing_factor(h->position, hearing_reach));
            if (d->sight_factor(h->position, crouch_factor) > seen_crouched) looked_at = true;
        }
        quiet = looked_at ? 0 : quiet + 1;
        const f32 to_target = hunt_flat_distance(h->position, target->position);
        // Within reach he shoots from where he is, lying down or not: a deer that looks his way
        // may look away no more before it comes nearer still.
        if (to_target <= reach || (have_stand && hunt_flat_distance(h->position, stand) <= arrived)) {
            there = true;
            break;
        }
        if (quiet < still_frames) {
            // A deer looks his way: down flat and still until she looks elsewhere.
            walk(false, false);
            set_posture(hunter_prone);
        } else if (have_stand) {
            const bool may_run = loudest * run_noise < heard;
            const bool upright = loudest * walk_noise < heard;
            set_posture(upright ? hunter_stand : hunter_crouch);
            if (h->posture_change == 0 && h->posture == want_posture) {
                walk(true, may_run && upright);
                steer_for(stand);
            } else {
                walk(false, false);
            }
        } else {
            walk(false, false);
        }
        run(1);
    }
    walk(false, false);
    run(1);
    // He shoots crouched, steadier than upright and lower than the grass's tops, or from where
    // he lies; a bow is not drawn lying down.
    if (there) {
        const hunter_t* h = hunter();
        const bool bow = weapon() && weapon()->weapon_kind == weapon_kind_bow;
        if (h && (h->posture == hunter_stand || (h->posture == hunter_prone && bow))) tap("F2");
        run(30);
        return true;
    }
    if (failure.empty())
        failure = have_stand ? "the hunter did not come to the stand" : "every way round the animal is smelt or in view";
    return false;
}
