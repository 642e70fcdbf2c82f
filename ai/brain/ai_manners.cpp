// Manner playing over the model's behaviour instance: the behaviours grouped by manner, the
// variant rule, the standing-up transition, the idle addons and the death manner.
#include <cstring>

#include "ai/brain/ai_animal.h"
#include "ai/brain/ai_processor.h"
#include "module/base/host_table.h"
#include "render/render.h"

namespace {

// Values of the "body" and "head" features, in posture and direction order.
const char* const posture_names[ai_posture_count] = {"stand", "lay", "walk", "trott", "gallop", "ramp", "wound"};
const char* const head_names[ai_head_direction_count] = {"left", "right", "up", "down", "lay"};

constexpr f32 variant_repeat_limit = 0.7f;    // a draw x repeat count below it plays the variant again
constexpr f32 addon_rate_scale = 0.5f;        // the accumulator grows by (r + 1) x rate x this x t
constexpr u32 manner_name_max = 63;           // characters of a manner name read off a behaviour

// The manner a behaviour's name belongs to: the name up to a '#' (the mark that tells variants of
// one manner apart, since a description names each behaviour once), without regard to case.
u32 manner_of_behaviour(const char* name)
{
    char manner[manner_name_max + 1];
    u32 n = 0;
    while (name[n] && name[n] != '#' && n < manner_name_max) {
        manner[n] = name[n];
        ++n;
    }
    manner[n] = 0;
    return ai_manner_id(manner);
}

// A combined behaviour (its name ends in 'C') moves the whole body.
bool is_combined(const char* name)
{
    const size_t n = std::strlen(name);
    return n > 0 && name[n - 1] == 'C';
}

// The feature's value of every name; false (reported) at the first it lacks.
bool find_values(const pba_feature_t* feature, const char* feature_name, const char* const* names, u32 count, i32* out)
{
    for (u32 i = 0; i < count; ++i) {
        out[i] = feature->find_value(names[i]);
        if (out[i] < 0) {
            host->error("cannot identify '%s' state '%s'", feature_name, names[i]);
            return false;
        }
    }
    return true;
}

bool lying_or_ramp(i32 posture)
{
    return posture == static_cast<i32>(ai_posture_lay) || posture == static_cast<i32>(ai_posture_ramp);
}

}  // namespace

u32 ai_death_manner(i32 part, bool wounded, bool* undefined)
{
    if (undefined) *undefined = false;
    if (wounded) return ai_manner_wound2dead;
    switch (part) {
    case 0:     // "body"
    case 11:    // "c_heart"
        return ai_manner_heartshot;
    case 1:     // "head"
    case 10:    // "c_head"
    case 13:    // "c_brain"
        return ai_manner_headshot;
    case 3:     // "c_lungs"
        return ai_manner_lungshot;
    case 12:    // "c_spine"
        return ai_manner_spineshot;
    default:
        if (undefined) *undefined = true;
        return ai_manner_heartshot;
    }
}

bool ai_processor_set_t::identify_manners(pba_inst_t* instance)
{
    if (!instance) {
        host->error("cannot obtain pba_inst");
        return false;
    }
    const pba_info_t* info = instance->pba_item ? static_cast<const pba_info_t*>(instance->pba_item->data) : nullptr;
    if (!info) {
        host->error("cannot obtain pba_info");
        return false;
    }
    for (ai_manner_group_t& g : groups) g = ai_manner_group_t{};
    for (i32& m : behaviour_manner) m = -1;
    // Behaviours past the table are not mapped; their manners cannot be played.
    if (info->behavior_count > ai_behaviour_max)
        host->warning("model has %u behaviors, only the first %u are used", info->behavior_count, ai_behaviour_max);
    behaviour_count = info->behavior_count < ai_behaviour_max ? info->behavior_count : ai_behaviour_max;
    u32 open = ai_manner_unknown;    // manner of the group being filled
    for (u32 b = 0; b < behaviour_count; ++b) {
        const char* name = info->behavior(b)->name();
        const u32 manner = manner_of_behaviour(name);
        if (manner == ai_manner_unknown || manner >= ai_manner_group_count) {
            host->warning("Manner group for behavior (%s) not found.", name);
            open = ai_manner_unknown;
            continue;
        }
        behaviour_manner[b] = static_cast<i32>(manner);
        ai_manner_group_t& g = groups[manner];
        if (manner == open) {
            ++g.count;
            continue;
        }
        if (g.count > 0) host->warning("behavior (%s) from manner (%s) is not together with others in PBA file", name,
                                       ai_manner_name(manner));
        g.first = b;
        g.count = 1;
        open = manner;
    }
    body_feature = info->find_feature("body");
    if (body_feature < 0) {
        host->error("cannot identify '%s' feature", "body");
        return false;
    }
    head_feature = info->find_feature("head");
    if (head_feature < 0) {
        host->error("cannot identify '%s' feature", "head");
        return false;
    }
    return find_values(info->feature(static_cast<u32>(body_feature)), "body", posture_names, ai_posture_count,
                       postures) &&
           find_values(info->feature(static_cast<u32>(head_feature)), "head", head_names, ai_head_direction_count,
                       head_directions);
}

pba_inst_t* ai_processor_set_t::model_instance() const
{
    return brain && brain->animal ? brain->animal->instance() : nullptr;
}

// A behaviour that changes the posture (a standing-up one: "lay" -> "stand") leaves the body in
// its second value; the posture of what plays now is that one, of what is asked for the first.
i32 ai_processor_set_t::behaviour_posture(i32 behaviour, bool left) const
{
    pba_inst_t* inst = model_instance();
    if (!inst || behaviour < 0 || body_feature < 0 || !inst->pba_item) return -1;
    const auto* info = static_cast<const pba_info_t*>(inst->pba_item->data);
    if (!info || static_cast<u32>(behaviour) >= info->behavior_count) return -1;
    const u8* pairs = info->behavior(static_cast<u32>(behaviour))->pairs();
    u8 state = pairs[2 * body_feature];
    if (left && pairs[2 * body_feature + 1] != pba_any_state) state = pairs[2 * body_feature + 1];
    if (state == pba_any_state) return -1;
    for (u32 p = 0; p < ai_posture_count; ++p)
        if (postures[p] == static_cast<i32>(state)) return static_cast<i32>(p);
    return -1;
}

i32 ai_processor_set_t::draw_variant(u32 manner) const
{
    if (manner >= ai_manner_group_count || groups[manner].count == 0) return -1;
    const ai_manner_group_t& g = groups[manner];
    if (g.count == 1) return static_cast<i32>(g.first);
    u32 pick = static_cast<u32>(host->sys_rand() * static_cast<f32>(g.count));
    if (pick >= g.count) pick = g.count - 1;
    return static_cast<i32>(g.first + pick);
}

i32 ai_processor_set_t::choose_variant(u32 manner)
{
    if (static_cast<i32>(manner) == current_manner && manner_behaviour >= 0 &&
        host->sys_rand() * static_cast<f32>(manner_repeat) < variant_repeat_limit) {
        ++manner_repeat;
        return manner_behaviour;
    }
    current_manner = static_cast<i32>(manner);
    manner_behaviour = draw_variant(manner);
    manner_repeat = 1;
    return manner_behaviour;
}

i32 ai_processor_set_t::play_manner(u32 manner, u32 channel, u32 flag)
{
    const i32 b = choose_variant(manner);
    if (b < 0) return -1;
    const i32 result = play_behaviour(b, channel, flag);
    return result < 0 ? result : b;
}

i32 ai_processor_set_t::replay_manner(u32 manner, u32 channel)
{
    return play_manner(manner, channel, 1);
}

i32 ai_processor_set_t::play_behaviour(i32 behaviour, u32 channel, u32 flag)
{
    if (behaviour == -1) return -1;
    pba_inst_t* inst = model_instance();
    if (!inst || channel >= ai_channel_count) return -1;
    const auto* info = inst->pba_item ? static_cast<const pba_info_t*>(inst->pba_item->data) : nullptr;
    if (channel == 1 && info && behaviour >= 0 && static_cast<u32>(behaviour) < info->behavior_count &&
        is_combined(info->behavior(static_cast<u32>(behaviour))->name()))
        channel = 0;
    ai_channel_play_t& ch = channels[channel];
    if (ch.behaviour != -1) {
        // Busy: the behaviour follows the one playing, unless another waits already.
        if (ch.queued == -1) ch.queued = behaviour;
        return 0;
    }
    i32 play = behaviour;
    const i32 from = behaviour_posture(current_behaviour, true);
    const i32 to = behaviour_posture(behaviour, false);
    const bool transition = from >= 0 && to >= 0 && from != to && from != static_cast<i32>(ai_posture_stand) &&
                            to != static_cast<i32>(ai_posture_stand) &&
                            (lying_or_ramp(from) || lying_or_ramp(to) || to == static_cast<i32>(ai_posture_wound));
    if (transition) {
        const i32 stand_up = draw_variant(ai_manner_sstand);
        if (stand_up >= 0) {
            play = stand_up;
            ch.queued = behaviour;
        }
    }
    i32 result = inst->set_behavior(play, channel, flag != 0);
    if (result < 0 && result != pba_busy && channel == 0) {
        const i32 stand_up = draw_variant(ai_manner_sstand);
        if (stand_up >= 0) {
            play = stand_up;
            result = inst->set_behavior(play, channel, flag != 0);
        }
    }
    if (result < 0) {
        ch.behaviour = -1;
        ch.queued = -1;
        return -1;
    }
    ch.behaviour = play;
    if (channel == 0) current_behaviour = play;
    return result;
}

f32 ai_processor_set_t::addon_rate(const ai_addon_rate_t& rate, f32 alertness)
{
    if (alertness <= rate.value_low) return rate.result_low;
    if (alertness >= rate.value_high) return rate.result_high;
    const f32 t = (alertness - rate.value_low) / (rate.value_high - rate.value_low);
    return rate.result_low + t * (rate.result_high - rate.result_low);
}

bool ai_processor_set_t::start_addon(u32 group)
{
    pba_inst_t* inst = model_instance();
    const i32 b = draw_variant(ai_manner_eyes + group);
    return inst && b >= 0 && inst->add_behavior(b, 0) >= 0;
}

void ai_processor_set_t::update_addons(f32 time_step, f32 alertness)
{
    const ai_processor_t* p = active();
    if (!p || p->current_node >= p->node_count) return;
    const u32 mask = p->nodes[p->current_node].addons;
    for (u32 k = 0; k < ai_addon_group_count; ++k) {
        if (!(mask & (1u << k))) continue;
        const ai_addon_rate_t& rate = p->addons[k];
        if (!rate.defined) {
            host->warning("trying to play not well defined addon group %s", ai_addon_group_name(k));
            continue;
        }
        ai_addon_play_t& play = addon_play[k];
        play.accumulator += (host->sys_rand() + 1.0f) * addon_rate(rate, alertness) * addon_rate_scale * time_step;
        if (play.accumulator >= 1.0f && !play.playing) {
            play.playing = start_addon(k) ? 1 : 0;
            play.accumulator -= 1.0f;
        }
    }
}

void ai_processor_set_t::on_addon_finished(i32 behaviour)
{
    if (behaviour < 0 || static_cast<u32>(behaviour) >= behaviour_count) return;
    const i32 manner = behaviour_manner[behaviour];
    if (manner < static_cast<i32>(ai_manner_eyes) || manner >= static_cast<i32>(ai_manner_eyes + ai_addon_group_count))
        return;
    const u32 group = static_cast<u32>(manner) - ai_manner_eyes;
    ai_addon_play_t& play = addon_play[group];
    if (play.accumulator < 1.0f) {
        play.playing = 0;
        return;
    }
    play.playing = start_addon(group) ? 1 : 0;
    play.accumulator -= 1.0f;
}

i32 ai_processor_set_t::play_death(i32 part)
{
    const bool wounded = behaviour_posture(current_behaviour, true) == static_cast<i32>(ai_posture_wound);
    bool undefined = false;
    const u32 manner = ai_death_manner(part, wounded, &undefined);
    if (undefined) host->warning("Undefined death animation for part (%i)!", part);
    return play_manner(manner, 4, 1);
}

vec3 ai_processor_set_t::get_head_direction() const
{
    pba_inst_t* inst = model_instance();
    if (inst && head_feature >= 0 && static_cast<u32>(head_feature) < inst->feature_count &&
        inst->channels[0].state_valid) {
        const u8* st = inst->channels[0].state();
        // The target value while a transition runs, else the current one.
        u8 value = st[2 * head_feature + 1];
        if (value == pba_any_state) value = st[2 * head_feature];
        if (value == head_directions[ai_head_left]) return vec3(-1.0f, 0.0f, 0.0f);
        if (value == head_directions[ai_head_right]) return vec3(1.0f, 0.0f, 0.0f);
    }
    return vec3(0.0f, 0.0f, -1.0f);
}

// Any variant of "gallop", else of "trott", counts: the body channel plays what a draw picked, so
// comparing with a fresh draw would miss the other variants of a group.
bool ai_processor_set_t::is_running_gait() const
{
    const i32 playing = channels[0].behaviour;
    if (playing < 0 || static_cast<u32>(playing) >= behaviour_count) return false;
    const i32 manner = behaviour_manner[playing];
    return manner == static_cast<i32>(ai_manner_gallop) || manner == static_cast<i32>(ai_manner_trott);
}
