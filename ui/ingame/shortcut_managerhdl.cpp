/*
 * Keeps the typed characters as a sliding buffer of constant length, so a reader always finds the
 * newest one in the last place.
 */
#include "ui/ingame/shortcut_managerhdl.h"

#include <cstring>

#include "module/base/host_table.h"
#include "tolv/inp_types.h"
#include "tolv/ui_window.h"

shortcut_managerhdl_t::shortcut_managerhdl_t()
{
    std::memset(typed, ' ', shortcut_manager_length);
    typed[shortcut_manager_length] = '\0';
}

bool shortcut_managerhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    if (code != ui_act_key_up || !param || !view || !window || view->window != window) return false;
    const inp_trigger_t* trigger = host->_inp_get_trigger_code(param->key.key);
    if (!trigger || !trigger->character || (trigger->flags & inp_trigger_nonchar)) return false;
    // Of 15 characters 14 move down; the ranges overlap, hence memmove, and the terminator stays
    // put.
    std::memmove(typed, typed + 1, shortcut_manager_length - 1);
    typed[shortcut_manager_length - 1] = trigger->character;
    return false;
}
