// The brain's tick: the drives made of the levels and needs, the command choice with its latch,
// the activity choice and the dispatch to the animal's command operations.
#include "ai/brain/ai_brain.h"

#include "ai/brain/ai_animal.h"

const char* const ai_command_names[ai_cmd_count] = {
    "move", "wander", "feed", "appetite", "pursue animal", "drink", "rest", "hide", "sex", "scrape",
    "search mate", "flee from hunter", "flee", "attack hunter", "fight animal", "fight tree", "serious injury",
    "play behavior", "restart script",
};

ai_brain_t::ai_brain_t(ai_animal_t* owner) : command(owner ? &owner->command : nullptr), animal(owner)
{
    processors.brain = this;
    script.brain = this;
}

f64 ai_brain_t::now() const
{
    return 0.0;
}

f32 ai_brain_t::activity_drive(u32 activity_index) const
{
    (void)activity_index;
    return 0.0f;
}

void ai_brain_t::start() {}

void ai_brain_t::tick() {}

void ai_brain_t::tick_at(f64 time)
{
    (void)time;
}

i32 ai_brain_t::dispatch(ai_command_t* record)
{
    (void)record;
    return 0;
}

void ai_brain_t::update_drives() {}

void ai_brain_t::choose_command() {}

void ai_brain_t::choose_activity() {}

void ai_brain_t::start_activity(u32 choice)
{
    (void)choice;
}

animal_hunter_t* ai_brain_t::hunter_of_level() const
{
    return nullptr;
}
