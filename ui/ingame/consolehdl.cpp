/*
 * Swaps the console and the mini console: showing the one hides the other, and hiding the console
 * brings the mini one back if g_minicon asks for it. An activated input line goes to the command
 * executor. A Page key press only stores a step and a flag in handle; handler then moves the log
 * by that step until the key's release clears the flag.
 */
#include "ui/ingame/consolehdl.h"

#include <cstdio>

#include "module/base/host_table.h"
#include "tolv/console.h"

namespace {

constexpr const char* console_version = "1.0";
constexpr const char* console_build = "5639";

bool minicon_wanted()
{
    // Only the first character decides, so a value such as 0.5 also counts as off.
    const char* value = cvar_t::get_value(host->cvar_get("g_minicon"));
    return value && value[0] != '0';
}

// The mini console window, inserted visible when missing.
c_item_t* minicon_window()
{
    c_item_t* window = ui_wget("system_03", "minicon");
    return window ? window : ui_winsert("system_03", "minicon", 44, "/ui/system/minicon.esc", true);
}

}  // namespace

consolehdl_t::consolehdl_t() = default;

void consolehdl_t::on_wcreate()
{
    ui_handler_t::on_wcreate();
    char text[256];
    std::snprintf(text, sizeof text, "<align hstyle=right>ver. %s (%s)</align>", console_version, console_build);
    if (ui_view_t* version = window && window->root ? window->root->find_component(console_version_view, false) : nullptr)
        (void)version->set_value("text", text);
    c_item_t* minicon = minicon_window();
    if (minicon && minicon_wanted()) (void)ui_wshow(minicon, 0);
}

void consolehdl_t::on_wshow()
{
    ui_handler_t::on_wshow();
    c_item_t* minicon = ui_wget("system_03", "minicon");
    const ui_window_t* mini = ui_window_of(minicon);
    if (mini && mini->visible) (void)ui_whide(minicon);
    if (!window || !window->root) return;
    if (auto* log = dynamic_cast<ui_logview_t*>(window->root->find_component(console_log_view, false))) {
        // Back to the newest lines, since positive steps lead to older ones.
        log->offset = 0;
        log->redraw();
    }
    window->focus();
    window->set_focus(window->root->find_component(console_input_view, false));
}

void consolehdl_t::on_whide()
{
    ui_handler_t::on_whide();
    if (!minicon_wanted()) return;
    c_item_t* minicon = minicon_window();
    const ui_window_t* mini = ui_window_of(minicon);
    if (mini && !mini->visible) (void)ui_wshow(minicon, 0);
}

bool consolehdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    if (view && view->id == console_input_view && code == ui_act_activate) {
        // Running the command does not end the event: it still reaches the base handler below.
        if (auto* line = dynamic_cast<ui_inputline_t*>(view)) host->cmd_execute(line->get_text());
    }
    // The Page keys count only when they come from the console's own window: a key of another
    // window (a menu's list, the HUD) must not scroll the log.
    const bool own = view && window && view->window == window;
    const bool page_up = own && param && param->key.key == ui_key_page_up;
    const bool page_down = own && param && param->key.key == ui_key_page_down;
    if (code == ui_act_key_up && (page_up || page_down)) {
        // Releasing either Page key stops the scroll, even with the other one still down.
        scrolling = 0;
        return true;
    }
    if (code == ui_act_key_down && (page_up || page_down)) {
        const u8 mods = param->key.modifiers;
        i32 step = 2;
        if (mods & ui_mod_control) step = host->message_history_count();
        else if (mods & ui_mod_shift) step = 5;
        scrolling = 1;
        // A spent timer lets the next handler call scroll without waiting for a period.
        scroll_timer = 0.0f;
        scroll_step = page_up ? step : -step;
        return true;
    }
    return ui_handler_t::handle(view, code, param);
}

// A held Page key scrolls at once, then every console_scroll_period.
void consolehdl_t::handler()
{
    ui_handler_t::handler();
    scroll_timer -= host->sys_get_lastdelta();
    if (!scrolling || scroll_timer > 0.0f || !window || !window->root) return;
    if (auto* log = dynamic_cast<ui_logview_t*>(window->root->find_component(console_log_view, false))) {
        log->offset += scroll_step;
        log->redraw();
    }
    // Restarted in full instead of making up for the overshoot, so a call scrolls at most once: a
    // 0.2 s frame moves one step, not four.
    scroll_timer = console_scroll_period;
}
