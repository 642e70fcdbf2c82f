// The hunt driver's stalk: how a careful hunter closes in on a deer that can see, hear and smell
// him, from what he sees alone: where the deer drawn in his view stand and which way they face
// (remembered as he last saw them once they leave it), the wind on the HUD's arrow and its
// strength in words, his own posture and pace. He keeps the wind off her, moves only while no
// deer near enough to see him faces his way, crouches near them and lies still, his eyes on her,
// when one turns towards him, and shoots from a stand behind her shoulder. He judges her senses
// by a hunter's rules of thumb; what she has noticed he learns only when she runs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/actors.h"
#include "ai/ai.h"
#include "testkit/hunt_driver.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr f32 pi = 3.14159265f;
constexpr f32 degrees = 180.0f / pi;
// A deer sees a man at up to 90 m, ahead and well round to her sides: he keeps out of the
// half-circle in front of her and a little past it, or keeps still there.
constexpr f32 seen_reach = 4600.0f;     // world units
constexpr f32 seen_angle = 115.0f;      // degrees off the way her body faces
// Her nose reaches ten metres round her in any wind, and far down the wind in a narrow cone that
// swirls wider the lighter the wind: the cone's half-angle by the HUD's wind strength.
constexpr f32 near_scent = 500.0f;      // world units
constexpr f32 scent_carries = 9000.0f;  // world units down the wind
constexpr f32 scent_cone[] = {45.0f, 25.0f, 18.0f, 14.0f, 12.0f};   // degrees, by wind class 0-4
constexpr const char* wind_words = "@@g_hd_wind";   // the HUD's wind words, the class's digit after
// Deer this near one another are one herd: what one of them notices the others learn.
constexpr f32 herd_reach = 3000.0f;
// How far a deer hears his steps: he walks upright beyond the walk's reach, runs beyond the
// run's, and crouches nearer.
constexpr f32 walk_heard = 2200.0f;     // world units
constexpr f32 run_heard = 7000.0f;
// Where he shoots from: around the deer at the weapon's reach, the ways tried a step apart.
constexpr int stand_ways = 24;
constexpr f32 arrived = 60.0f;          // world units from the stand that count as there
constexpr int replan_frames = 30;       // a new stand this often, as the deer moves
constexpr int still_frames = 45;        // frames no deer may face his way before he moves on
// A deer runs from him when, over the last half second, she went off at a gallop and the way
// between them grew.
constexpr f32 running_pace = 300.0f;    // world units a second
constexpr long glance_frames = 30;      // frames between the marks a deer's pace is measured over
constexpr int look_round_turns = 8;     // turns of the view that look all the way round
constexpr int look_round_frames = 120;  // frames each turn gets
constexpr int spin_frames = 900;        // the most frames the loading spin is watched for
constexpr int flight_frames = 240;      // frames of running away that make a flight

bool in_play(const ai_simple_t* a)
{
    return a && !(a->state & (ai_simple_dead | ai_simple_out));
}

// The way a deer faces as it is drawn, over the ground.
vec3 facing_of(const ai_simple_t* a)
{
    vec3 f = a->draw_orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    f.y = 0.0f;
    if (!(f.normalize() > 0.0f)) return vec3(0.0f, 0.0f, -1.0f);
    return f;
}

// The angle in degrees between two directions over the ground.
f32 flat_angle(const vec3& a, const vec3& b)
{
    const f32 la = std::hypot(a.x, a.z), lb = std::hypot(b.x, b.z);
    if (!(la > 0.0f) || !(lb > 0.0f)) return 0.0f;
    return std::acos(std::clamp((a.x * b.x + a.z * b.z) / (la * lb), -1.0f, 1.0f)) * degrees;
}

}  // namespace

bool hunt_driver_t::hud_wind(vec3* direction, u32* strength) const
{
    const ui_window_t* hud = ui_window_of(ui_wget("game", "hud"));
    const auto* arrow = hud ? dynamic_cast<const ui_arrow_t*>(hud->find_view(ghud_wind_arrow_view)) : nullptr;
    const auto* compass = hud ? dynamic_cast<const ui_arrow_t*>(hud->find_view(ghud_compass_view)) : nullptr;
    const auto* words = hud ? dynamic_cast<const ui_text_t*>(hud->find_view(ghud_wind_text_view)) : nullptr;
    // Until the loading spin is over the HUD shows no readings, and its words no wind.
    const char* strength_key = words ? std::strstr(words->text, wind_words) : nullptr;
    if (!arrow || !compass || !strength_key) return false;
    // The compass shows where he looks (degrees, the yaw turned the other way); the arrow the
    // wind's way against that, turning to the right as it grows.
    const vec3 ahead = ypr_2_cartes(vec3(0.0f, -compass->value, 0.0f));
    const vec3 right(-ahead.z, 0.0f, ahead.x);
    const f32 w = arrow->value / degrees;
    *direction = ahead * std::cos(w) + right * std::sin(w);
    // The strength in words, "@@g_hd_windN@@", N from calm to storm.
    const char digit = strength_key[std::strlen(wind_words)];
    if (strength) *strength = digit >= '0' && digit <= '4' ? static_cast<u32>(digit - '0') : 1;
    return true;
}

bool hunt_driver_t::smells_at(const glance_t& deer, const vec3& at) const
{
    const f32 d = hunt_flat_distance(at, deer.at);
    if (d < near_scent) return true;
    vec3 wind;
    u32 strength = 1;
    if (!hud_wind(&wind, &strength) || d > scent_carries) return false;
    const vec3 down = deer.at - at;
    return flat_angle(wind, down) < scent_cone[std::min<u32>(strength, 4)];
}

bool hunt_driver_t::faces(const glance_t& deer, const vec3& at) const
{
    if (hunt_flat_distance(at, deer.at) > seen_reach) return false;
    return flat_angle(deer.facing, at - deer.at) < seen_angle;
}

const hunt_driver_t::glance_t* hunt_driver_t::sighting(const ai_simple_t* deer) const
{
    for (const glance_t& g : glanced)
        if (g.animal == deer) return &g;
    return nullptr;
}

bool hunt_driver_t::runs_off(const ai_simple_t* deer) const
{
    const hunter_t* h = hunter();
    const glance_t* g = sighting(deer);
    if (!g || !h || g->frames <= 0) return false;
    const f32 seconds = static_cast<f32>(g->frames) / 60.0f;
    const f32 pace = hunt_flat_distance(g->mark, g->was) / seconds;
    const bool away = hunt_flat_distance(g->mark, h->position) > hunt_flat_distance(g->was, h->position);
    return pace > running_pace && away;
}

void hunt_driver_t::glance()
{
    // A deer that left play is forgotten; one out of view is remembered where it was last seen.
    const std::vector<ai_simple_t*> in = animals();
    std::erase_if(glanced, [&](const glance_t& g) { return std::find(in.begin(), in.end(), g.animal) == in.end(); });
    for (ai_simple_t* a : seen_animals()) {
        glance_t* g = nullptr;
        for (glance_t& before : glanced)
            if (before.animal == a) g = &before;
        if (!g) {
            glanced.push_back(glance_t{a, a->draw_position, facing_of(a), frames, a->draw_position, frames, a->draw_position, 0});
            continue;
        }
        g->at = a->draw_position;
        g->facing = facing_of(a);
        g->frame = frames;
        if (frames - g->mark_frame >= glance_frames) {
            g->was = g->mark;
            g->frames = static_cast<int>(frames - g->mark_frame);
            g->mark = a->draw_position;
            g->mark_frame = frames;
        }
    }
}

std::vector<hunt_driver_t::sighting_t> hunt_driver_t::sightings() const
{
    std::vector<sighting_t> out;
    for (const glance_t& g : glanced) out.push_back(sighting_t{g.animal, g.frame});
    return out;
}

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

std::vector<ai_simple_t*> hunt_driver_t::seen_animals() const
{
    std::vector<ai_simple_t*> out;
    const game_bridge_t* b = bridge();
    if (!b || !hunter()) return out;
    vec3 eye, ahead;
    view(&eye, &ahead);
    const f32 half_view = 0.5f * b->fov;
    for (ai_simple_t* a : animals())
        if ((a->body_flags & animal_body_drawn) && flat_angle(ahead, a->draw_position - eye) <= half_view) out.push_back(a);
    return out;
}

void hunt_driver_t::look_round(const ai_simple_t* wanted)
{
    const auto found = [&] { return wanted ? sighting(wanted) != nullptr : !glanced.empty(); };
    glance();
    // The loading spin turns the view round the valley by itself.
    for (int i = 0; i < spin_frames && !found(); ++i) {
        const hunter_t* h = hunter();
        if (!h || h->spin_angle == hunter_spin_done) break;
        run(1);
        glance();
    }
    for (int turn = 1; turn <= look_round_turns && !found(); ++turn) {
        vec3 eye, ahead;
        view(&eye, &ahead);
        const f32 a = std::atan2(ahead.x, ahead.z) + 2.0f * pi / look_round_turns;
        (void)look_at(eye + vec3(std::sin(a), 0.0f, std::cos(a)) * 1000.0f, 5.0f, look_round_frames);
        run(2);
        glance();
    }
}

ai_simple_t* hunt_driver_t::quarry()
{
    const hunter_t* h = hunter();
    if (!h) return nullptr;
    look_round(nullptr);
    if (!(h = hunter())) return nullptr;
    const auto alarmed = [&](const glance_t& g) { return runs_off(g.animal) || smells_at(g, h->position); };
    const glance_t* best = nullptr;
    for (const glance_t& g : glanced) {
        bool herd_alarmed = false;
        for (const glance_t& other : glanced)
            if (hunt_flat_distance(g.at, other.at) < herd_reach && alarmed(other)) herd_alarmed = true;
        if (herd_alarmed) continue;
        if (!best || hunt_flat_distance(g.at, h->position) < hunt_flat_distance(best->at, h->position)) best = &g;
    }
    return best ? const_cast<ai_simple_t*>(best->animal) : nullptr;
}

bool hunt_driver_t::stand_for(const ai_simple_t* target, f32 reach, vec3* out) const
{
    const hunter_t* h = hunter();
    const glance_t* seen = sighting(target);
    if (!h || !seen) return false;
    // Each way round the deer at the reach but those any deer smells: the one behind her
    // shoulder nearest the hunter's way there, and out of every deer's sight if there is one.
    f32 best = 1e30f;
    bool found = false;
    for (int i = 0; i < stand_ways; ++i) {
        const f32 a = 2.0f * pi * static_cast<f32>(i) / stand_ways;
        const vec3 way(std::sin(a), 0.0f, std::cos(a));
        vec3 at = seen->at + way * reach;
        at.y = h->position.y;
        bool bad = false;
        int in_sight = 0;
        for (const glance_t& d : glanced) {
            if (smells_at(d, at)) bad = true;
            if (faces(d, at)) ++in_sight;
        }
        if (bad) continue;
        // Behind the shoulder: a line from there meets the vitals through the flank, and she does
        // not turn her head that way as she grazes.
        const f32 off_tail = std::fabs(std::acos(std::clamp(-way.dot(seen->facing), -1.0f, 1.0f)) - pi / 4.0f);
        const f32 cost = hunt_flat_distance(h->position, at) + off_tail * reach + static_cast<f32>(in_sight) * 2.0f * reach;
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
    int quiet = still_frames;     // frames in a row no deer faced his way
    int running_off = 0;          // frames in a row the animal was seen running away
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
    look_round(target);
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
        glance();
        // A deer that gallops off may be going to water; one still galloping away a few seconds
        // later has taken flight. Meanwhile he keeps still.
        running_off = runs_off(target) ? running_off + 1 : 0;
        if (running_off > flight_frames) {
            char why[160];
            std::snprintf(why, sizeof why, "the animal ran off, %.0f units from him after %d frames, the hunter %s",
                          static_cast<double>(hunt_flat_distance(h->position, target->position)), i,
                          h->posture == hunter_stand ? "standing" : (h->posture == hunter_crouch ? "crouched" : "lying"));
            failure = why;
            break;
        }
        if (i % replan_frames == 0 || !have_stand) have_stand = stand_for(target, reach, &stand) || have_stand;
        f32 nearest = 1e30f;
        const glance_t* facing_him = nullptr;   // the nearest deer seen facing his way
        for (const glance_t& d : glanced) {
            const f32 to = hunt_flat_distance(h->position, d.at);
            if (faces(d, h->position) && (!facing_him || to < hunt_flat_distance(h->position, facing_him->at))) facing_him = &d;
            nearest = std::min(nearest, to);
        }
        quiet = facing_him || running_off > 0 ? 0 : quiet + 1;
        const glance_t* seen = sighting(target);
        const f32 to_target = seen ? hunt_flat_distance(h->position, seen->at) : 1e30f;
        // Within reach he shoots from where he is, lying down or not: a deer that faces his way
        // may look away no more before it comes nearer still.
        if (to_target <= reach || (have_stand && hunt_flat_distance(h->position, stand) <= arrived)) {
            there = true;
            break;
        }
        if (quiet < still_frames) {
            // A deer faces his way: down flat and still until she turns elsewhere, his eyes on
            // her (or on where he saw her last), so that he sees when she does.
            walk(false, false);
            set_posture(hunter_prone);
            if (facing_him) steer_for(facing_him->at);
            else if (seen) steer_for(seen->at);
        } else if (have_stand) {
            const bool upright = nearest > walk_heard;
            set_posture(upright ? hunter_stand : hunter_crouch);
            if (h->posture_change == 0 && h->posture == want_posture) {
                walk(true, upright && nearest > run_heard);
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
