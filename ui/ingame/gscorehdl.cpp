/*
 * Shows the final score and decides where the player goes from it. Each show resets the layout,
 * fills it through the score sheet functions and then holds the world's freeze, which the matching
 * hide releases. Buttons, and the keys that stand in for one, end in handle(), which either runs a
 * console command or asks the HUD to close the window.
 */
#include "ui/ingame/gscorehdl.h"

#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ghudhdl.h"
#include "ui/ingame/score_sheet.h"

namespace {

constexpr u16 key_escape = 1;
constexpr u16 key_f5 = 0x3F;
constexpr i32 game_type_free_hunt = 1;
constexpr f32 message_clear_seconds = 0.1f;
constexpr const char* trophy_room_command = "start /scripts/helpers/trophy_room.def";

// Whether this hunt added a trophy: the profile's "temp_trophies" holds any entry.
bool hunt_added_trophies()
{
    // A missing profile or a missing list counts as no trophy, which sends the continue button to
    // "exit".
    pprofile_t* profile = game_get_profile();
    const def_obj_t* trophies = profile ? profile->get_object("temp_trophies") : nullptr;
    return trophies && (trophies->count() > 0 || !trophies->keys.empty());
}

}  // namespace

gscorehdl_t::gscorehdl_t() = default;

ui_view_t* gscorehdl_t::view(u32 view_id) const
{
    return window && window->root ? window->root->find_component(view_id, false) : nullptr;
}

void gscorehdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_accept_id(gscore_continue_view);
    (void)set_accept_id(gscore_back_view);
}

void gscorehdl_t::on_wshow()
{
    if (ghudhdl_t* hud = ghudhdl_of(game_get_bridge())) hud->message(" ", message_clear_seconds);
    basehdl_t::on_wshow();
    for (u32 id : gscore_hidden_views)
        if (ui_view_t* v = view(id)) v->show(false);
    for (u32 id : gscore_inactive_views)
        if (ui_view_t* v = view(id)) v->activate(false);
    // Emptied before the fill, so rows from an earlier show are gone.
    if (auto* list = dynamic_cast<ui_list_t*>(view(gscore_list_view))) list->clear();
    (void)score_sheet_fill_final(window);
    const def_obj_t* context = game_get_context();
    // A missing context or game_type does not count as a free hunt: the default -1 differs from 1,
    // so the summary is shown.
    if (!context || context->get_int("game_type", -1) != game_type_free_hunt) (void)score_sheet_show_summary(window_item);
    freeze.hold(true);
}

void gscorehdl_t::on_whide()
{
    basehdl_t::on_whide();
    freeze.release();
}

bool gscorehdl_t::handle(ui_view_t* view_in, i32 action, ui_act_param_t* param)
{
    const bool handled = basehdl_t::handle(view_in, action, param);
    if (action == ui_act_key_up && param && (param->key.key == key_escape || param->key.key == key_f5)) {
        // As the player's press of button 40, which an inactive button does not take.
        auto* back = dynamic_cast<ui_button_t*>(view(gscore_back_view));
        // While set_back_enabled(false) is in force the keys do nothing here, yet they are still
        // reported as handled below.
        if (back && back->is_active()) {
            // Muted just for this call, so that leaving by key makes no button sound.
            mute = true;
            back->press();
            mute = false;
        }
        return true;
    }
    if (action != ui_act_activate || !view_in) return handled;
    if (view_in->id == gscore_continue_view) {
        host->cmd_execute(hunt_added_trophies() ? trophy_room_command : "exit");
        return true;
    }
    if (view_in->id == gscore_back_view) {
        if (ghudhdl_t* hud = ghudhdl_of(game_get_bridge())) hud->close_score(window_item);
        return true;
    }
    return handled;
}

void gscorehdl_t::set_back_enabled(bool enabled)
{
    if (ui_view_t* back = view(gscore_back_view)) back->activate(enabled);
}

gscorehdl_t* gscorehdl_of(c_item_t* window_item)
{
    const ui_window_t* w = ui_window_of(window_item);
    return w ? dynamic_cast<gscorehdl_t*>(w->get_handler()) : nullptr;
}
