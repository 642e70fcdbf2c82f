/*
 * Frees the module's local text at shutdown and unlocks through the host at the final state, each
 * before the base class handles that state.
 */
#include "module/game_dlguard_proc.h"

#include "module/game_module.h"
#include "module/host_table.h"

game_dlguard_proc::game_dlguard_proc()
{
    set_name("game_dlguard");
}

game_dlguard_proc::~game_dlguard_proc()
{
    // Clears the shared pointer only if it names this object, so another instance's registration
    // survives.
    if (game_lifetime == this) game_lifetime = nullptr;
}

void game_dlguard_proc::system(i32 new_state)
{
    switch (new_state) {
    case process_state_shutdown:
        game_release_local_text();
        break;
    case process_state_final:
        host->process_mm_unlock();
        break;
    default:
        break;
    }
    dlguard_proc_t::system(new_state);
}
