// The animal's hits reach its brain: the reaction, the flinch and limp manners, the death
// manner, the script's hit and running bits and the partner it forgets.
#include "ai/brain/ai_animal.h"

void ai_animal_t::on_hit(f32 severity)
{
    brain.on_hit(severity);
}

i32 ai_animal_t::play_manner(i32 manner, i32 channel, i32 flag)
{
    if (manner < 0 || channel < 0 || flag < 0) return -1;
    return brain.processors.play_manner(static_cast<u32>(manner), static_cast<u32>(channel), static_cast<u32>(flag));
}

void ai_animal_t::play_death(i32 part)
{
    (void)brain.processors.play_death(part);
}

i32 ai_animal_t::current_processor() const
{
    const u32 current = brain.processors.current;
    return current < ai_processor_count ? static_cast<i32>(current) : -1;
}

void ai_animal_t::mark_script_hit()
{
    brain.script.flags |= ai_script_hit;
}

void ai_animal_t::stop_script()
{
    brain.script.flags &= static_cast<u8>(~ai_script_running);
}

void ai_animal_t::forget_brain_mate()
{
    brain.partner = nullptr;
}
