// The animal's animation-event sink as the brain hears it: the end of the body channel ticks
// the brain, an ended addon plays again or stops, the direct channel's end re-dispatches, the
// limp layer loops while the animal limps, and the body's text events play its sounds.
#include "ai/brain/ai_animal.h"
#include "render/render.h"

namespace {

// Event kinds the animal reads.
constexpr u32 event_ended = 0;           // a channel's behaviour ended; data its index
constexpr u32 event_addon_ended = 3;     // an added behaviour ended; data its index
constexpr u32 event_addon_other = 4;     // another event of an added behaviour
constexpr u32 event_text = 6;            // a text event; data the text
constexpr f32 stop_blend = 1.0f;         // blend of the stopped behaviours of a channel

constexpr u32 channel_body = 0;
constexpr u32 channel_direct = 1;
constexpr u32 channel_transient = 2;
constexpr u32 channel_wound = 3;
constexpr u32 channel_death = 4;

}  // namespace

void ai_animal_t::on_pba_event(u32 kind, intptr_t data, u32 channel)
{
    if (channel >= ai_channel_count) return;
    ai_processor_set_t& set = brain.processors;
    const bool down = (state & (ai_simple_dead | ai_simple_out)) != 0;
    pba_inst_t* inst = instance();

    if (kind == event_text) {
        const char* text = reinterpret_cast<const char*>(data);
        if (!text || (channel != channel_body && channel != channel_death)) return;
        if (text[0] == 'd') play_fall();
        else if (text[0] == 'f') play_step();
        else if (text[0] == 'p' && channel == channel_body) play_call();
        return;
    }
    if (channel == channel_body && (kind == event_addon_ended || kind == event_addon_other)) {
        if (!down) set.on_addon_finished(static_cast<i32>(data));
        return;
    }
    if (kind != event_ended) return;

    ai_channel_play_t& ch = set.channels[channel];
    const i32 ended = ch.behaviour;
    ch.behaviour = -1;
    switch (channel) {
    case channel_body: {
        if (down) return;
        if (ch.queued != -1) {
            const i32 next = ch.queued;
            ch.queued = -1;
            (void)set.play_behaviour(next, channel_body, 0);
            return;
        }
        brain.tick();
        if (set.channels[channel_body].behaviour == -1) (void)set.next_manner(brain.alertness, false);
        return;
    }
    case channel_direct:
        if (ch.queued != -1) {
            const i32 next = ch.queued;
            ch.queued = -1;
            (void)set.play_behaviour(next, channel_direct, 0);
            return;
        }
        (void)brain.dispatch(&command);
        if (inst) inst->stop_behaviors(channel_direct, stop_blend);
        return;
    case channel_transient:
        if (inst) inst->stop_behaviors(channel_transient, stop_blend);
        return;
    case channel_wound: {
        const i32 limp = ended >= 0 ? ended : static_cast<i32>(data);
        if ((state & ai_simple_limping) && inst && limp >= 0) {
            // The limp layer loops as it is; the body's standing-up rule does not apply to it.
            if (inst->set_behavior(limp, channel_wound, false) >= 0) ch.behaviour = limp;
            return;
        }
        if (inst) inst->stop_behaviors(channel_wound, stop_blend);
        return;
    }
    case channel_death:
        if (state & ai_simple_dead) {
            // The simple animal's own handler turns the dying animal into a carcass once.
            ai_simple_t::on_pba_event(kind, data, channel);
            return;
        }
        if (inst) inst->stop_behaviors(channel_death, stop_blend);
        return;
    default:
        return;
    }
}
