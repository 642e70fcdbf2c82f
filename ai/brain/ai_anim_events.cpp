// The animal's animation-event sink as the brain hears it: the end of the body channel ticks
// the brain, an ended addon plays again or stops, the direct channel's end re-dispatches.
#include "ai/brain/ai_animal.h"

void ai_animal_t::on_pba_event(u32 kind, intptr_t data, u32 channel)
{
    ai_simple_t::on_pba_event(kind, data, channel);
}
