// The animal's mission script: loading the "cmd" entries, the step the brain's command choice
// runs, and the restart.
#include "ai/brain/ai_script.h"

#include "ai/brain/ai_animal.h"
#include "module/base/host_table.h"

ai_script_t::ai_script_t()
{
    reset();
}

ai_script_t::~ai_script_t()
{
    if (commands) host->mem_sys_free(commands);
}

void ai_script_t::reset()
{
    if (commands) host->mem_sys_free(commands);
    commands = nullptr;
    count = 0;
    current = 0;
    pending = ai_script_pending;
    flags = static_cast<u8>(flags & ~(ai_script_running | ai_script_alerted | ai_script_hit));
}

void ai_script_t::load(const def_obj_t* script, ai_animal_t* animal, const ai_script_t* mate_script)
{
    (void)script, (void)animal, (void)mate_script;
}

bool ai_script_t::step(ai_command_t* command)
{
    (void)command;
    return false;
}

void ai_script_t::restart() {}
