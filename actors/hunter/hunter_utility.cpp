// The hunter on a utility: climbing onto and off ladders, blinds and tree stands. A utility
// transition moves the hunter (not the geom, which waits at the place on the utility or at the
// saved position) between two places with the position interpolated and the view turned along
// the shorter arc; view_transition holds its direction and phase, transition_progress its progress.
#include <cmath>

#include "actors/equipment/equipment.h"
#include "actors/hunter/hunter.h"
#include "actors/hunter/hunter_links.h"
#include "module/base/host_table.h"
#include "module/module.h"

namespace {

vec3 direction_of(const vec3& ypr)
{
    vec3 d = ypr_2_cartes(ypr);
    if (d.length_sq() > 0.0f) d.normalize();
    return d;
}

}  // namespace

bool hunter_t::lower_hands()
{
    equipment_t* w = get_weapon();
    equipment_t* held = get_item();
    if (hands_stowed()) return false;
    if (w && w->get_hand_state() == hand_raised) w->lower();
    if (held && held->get_hand_state() == hand_raised) held->lower();
    return true;
}

vec3 hunter_t::utility_stand_place() const
{
    if (utility.cam_translation == 0.0f) return utility.position;
    return utility.position + direction_of(utility.cam_ypr) * utility.cam_translation;
}

vec3 hunter_t::utility_camera_place() const
{
    return utility.position + direction_of(utility.cam_ypr) * (utility.cam_offset + utility.cam_translation);
}

void hunter_t::move_geom(const vec3& at)
{
    if (!geom) return;
    geom->set_position(&at);
    if (body) {
        body->working.velocity = vec3();
        body->move_delta = vec3();
    }
    pending_move = vec3();
    game_world_t* world = game_world_of(proc);
    if (world && geom_inserted) phys_geom_update(world->physics(), geom);
}

bool hunter_t::utility_settled() const
{
    return view_mode == hunter_view_utility && view_transition == 0 && utility_request == 0;
}

void hunter_t::hold_utility(c_item_t* source)
{
    if (source) host->ci_inc_refs(source);
    if (utility_source) host->ci_dec_refs(utility_source);
    utility_source = source;
}

// The order of the refusals matters: a hunter half-way into the external view is refused, one
// settled in it is taken out first and comes back through the pending request.

bool hunter_t::enter_utility(const utility_rec_t& record, i32 kind, c_item_t* source)
{
    if (posture_change != hunter_change_none || view_transition != 0 || view_mode == hunter_view_utility ||
        vehicle || is_dead() || posing)
        return false;
    hold_utility(source);
    utility = record;
    utility_kind = kind;
    if (view_mode == hunter_view_external) {
        toggle_external_view(false);
        utility_request = 1;
        return true;
    }
    if (kind == utility_ladder && lower_hands()) {
        utility_request = 1;
        return true;
    }
    utility_request = 0;
    hunter_hud_counter(this, record.state_type);
    utility_saved = position;
    view_mode = hunter_view_utility;
    move_state = hunter_still;
    move_geom(utility_stand_place());
    if (kind == utility_teleport) {
        position = utility_stand_place();
        angles = record.cam_ypr;
        return true;
    }
    view_transition = 1;
    if (kind == utility_ladder) start_segment(vec3(record.enter_pos.x, position.y, record.enter_pos.z), record.enter_ypr);
    else start_segment(utility_camera_place(), record.cam_ypr);
    return true;
}

bool hunter_t::leave_utility()
{
    if (view_mode != hunter_view_utility || view_transition != 0) return false;
    game_world_t* world = game_world_of(proc);
    if (geom && world) {
        phys_motion_t at;
        at.position = utility_saved;
        // The geom itself waits on the utility: it must not count as what blocks the way back.
        void* const self[1] = {this};
        const cd_filter_ignore_t ignore{0, 1, self};
        const cd_filter_t others{&cd_filter_by_mode_ignore, reinterpret_cast<uintptr_t>(&ignore)};
        if (!phys_test_overlap(world->physics(), &at, geom, &others)) {
            utility_request = 0;
            return false;
        }
    }
    if (utility_kind == utility_ladder && lower_hands()) {
        utility_request = -1;
        return true;
    }
    utility_request = 0;
    hold_utility(nullptr);   // the utility took itself back when it asked for the climb off
    move_geom(utility_saved);
    hunter_hud_counter(this, hunter_postures[posture >= 0 && posture <= hunter_dead ? posture : hunter_stand].hud_number);
    if (utility_kind == utility_teleport) {
        position = utility_saved;
        angles = utility.enter_ypr;
        view_mode = hunter_view_first;
        return true;
    }
    position = position + direction_of(angles) * utility.cam_offset;
    view_transition = -1;
    if (utility_kind == utility_ladder) {
        start_segment(utility.position - direction_of(utility.enter_ypr) * hunter_ladder_top_back, utility.enter_ypr);
    } else {
        start_segment(utility_saved, utility.enter_ypr);
    }
    return true;
}

void hunter_t::drop_off_utility()
{
    if (view_mode != hunter_view_utility) return;
    if (view_transition == 2 || view_transition == -2) host->snd_stop(ladder_sound);
    utility_request = 0;
    utility_source_notice(utility_source, false);
    hold_utility(nullptr);
    view_transition = 0;
    move_geom(utility_saved);
    position = utility_saved;
    angles = utility.enter_ypr;
    view_mode = hunter_view_first;
}

void hunter_t::run_utility_request()
{
    if (utility_request == 0 || view_transition != 0 || posture_change != hunter_change_none) return;
    // A waiting request that is refused now gives its utility back: a climb on frees it, a climb
    // off leaves the hunter on it, taken again.
    if (utility_request > 0) {
        if (!enter_utility(utility, utility_kind, utility_source)) {
            utility_request = 0;
            utility_source_notice(utility_source, false);
            hold_utility(nullptr);
        }
    } else if (!leave_utility()) {
        utility_request = 0;
        utility_source_notice(utility_source, true);
    }
}

void hunter_t::start_segment(const vec3& to, const vec3& to_angles)
{
    transition_from = position;
    transition_to = to;
    transition_from_angles = angles;
    transition_to_angles = to_angles;
    transition_progress = 0.0f;
}

bool hunter_t::next_climb_segment(const vec3& towards)
{
    vec3 way = towards - position;
    const f32 length = way.length();
    if (length < hunter_climb_segment) return false;
    way = way * (hunter_climb_segment / length);
    start_segment(position + way, angles);
    return true;
}

// Climbing on, a segment runs at 3 per second up to half way and slows to 1.5 per second at its
// end; climbing off it starts at 1.5 and reaches 3 at half way, so each rung is taken with a pause
// at the top of the ladder's rhythm.
void hunter_t::run_utility_transition(f32 dt)
{
    const i32 d = view_transition;
    if (view_mode != hunter_view_utility || d == 0) return;
    const i32 phase = d < 0 ? -d : d;
    f32 rate = hunter_slerp_rate;
    if (utility_kind == utility_ladder) {
        rate = hunter_step_rate;
        if (phase == 2) {
            f32 m = d > 0 ? 1.0f - transition_progress : transition_progress;
            if (m > 0.5f) m = 0.5f;
            rate = (1.0f + (2.0f * m) * (2.0f * m)) * 0.5f * hunter_climb_rate;
        }
    }
    transition_progress += rate * dt;
    if (transition_progress <= 1.0f) {
        const f32 p = transition_progress;
        position = transition_from + (transition_to - transition_from) * p;
        quat_t a, b;
        a.set_ypr(transition_from_angles);
        b.set_ypr(transition_to_angles);
        quat_t::slerp(a, b, p).get_ypr(&angles);
        return;
    }
    position = transition_to;
    angles = transition_to_angles;
    if (utility_kind != utility_ladder) {
        if (d > 0) {
            position = utility_stand_place();
            angles = utility.cam_ypr;
        } else {
            view_mode = hunter_view_first;
        }
        view_transition = 0;
        return;
    }
    const vec3 top = utility.position - direction_of(utility.enter_ypr) * hunter_ladder_top_back;
    const vec3 bottom(utility.enter_pos.x, utility_saved.y, utility.enter_pos.z);
    switch (d) {
    case 1:
    case -1:
        host->snd_play(ladder_sound);
        view_transition = 2 * d;
        [[fallthrough]];
    case 2:
    case -2:
        if (next_climb_segment(d > 0 ? top : bottom)) break;
        if (d < 0) host->snd_stop(ladder_sound);
        view_transition = d > 0 ? 4 : -4;
        if (d > 0) start_segment(utility_camera_place(), utility.cam_ypr);
        else start_segment(utility_saved, utility.enter_ypr);
        break;
    case 4:
        position = utility_stand_place();
        angles = utility.cam_ypr;
        host->snd_stop(ladder_sound);
        view_transition = 0;
        break;
    default:   // -4: at the foot again
        view_mode = hunter_view_first;
        view_transition = 0;
        break;
    }
}
