// Manner playing over the model's behaviour instance: the behaviours grouped by manner, the
// variant rule, the standing-up transition, the idle addons and the death manner.
#include "ai/brain/ai_animal.h"
#include "ai/brain/ai_processor.h"

u32 ai_death_manner(i32 part, bool wounded, bool* undefined)
{
    (void)part, (void)wounded;
    if (undefined) *undefined = false;
    return ai_manner_heartshot;
}

bool ai_processor_set_t::identify_manners(pba_inst_t* instance)
{
    (void)instance;
    return true;
}

i32 ai_processor_set_t::play_manner(u32 manner, u32 channel, u32 flag)
{
    (void)manner, (void)channel, (void)flag;
    return -1;
}

i32 ai_processor_set_t::replay_manner(u32 manner, u32 channel)
{
    (void)manner, (void)channel;
    return -1;
}

i32 ai_processor_set_t::play_behaviour(i32 behaviour, u32 channel, u32 flag)
{
    (void)behaviour, (void)channel, (void)flag;
    return -1;
}

void ai_processor_set_t::update_addons(f32 time_step, f32 alertness)
{
    (void)time_step, (void)alertness;
}

void ai_processor_set_t::on_addon_finished(i32 behaviour)
{
    (void)behaviour;
}

i32 ai_processor_set_t::play_death(i32 part)
{
    (void)part;
    return -1;
}

vec3 ai_processor_set_t::get_head_direction() const
{
    return vec3(0.0f, 0.0f, -1.0f);
}

bool ai_processor_set_t::is_running_gait() const
{
    return false;
}
