/*
 * Fills a drop-down with the children of "ambient_animals" when the window is made, puts the bound
 * record's name and type into the views at each show, and writes edits straight back to that
 * record. The showing flag is up while on_wshow fills the views, so a selection made there is not
 * stored as if the user had picked it.
 */
#include "editor/eambienthdl.h"

#include "editor/eprop_views.h"
#include "module/base/cache_item.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "ui/toolkit/toolkit.h"

eambienthdl_t::eambienthdl_t() = default;

ui_view_t* eambienthdl_t::view_of(u32 view_id) const
{
    return window && window->root ? window->root->find_component(view_id, false) : nullptr;
}

ui_dropdown_t* eambienthdl_t::type_dropdown() const
{
    return dynamic_cast<ui_dropdown_t*>(view_of(type_view));
}

void eambienthdl_t::on_wcreate()
{
    eprophdl_t::on_wcreate();
    (void)set_accept_id(close_view);
    res_lock_t defs(game_defs);
    const auto* pool = defs.get<def_pool_t>();
    const def_obj_t* kinds = pool ? pool->find("ambient_animals") : nullptr;
    (void)fill_list_from_def(type_view, kinds, nullptr);
    if (kinds) return;
    error("cannot find ambient_animals object");
    if (ui_view_t* list = view_of(type_view)) list->activate(false);
}

void eambienthdl_t::on_wshow()
{
    ui_handler_t::on_wshow();
    if (!bound) return;
    showing = true;
    if (auto* line = dynamic_cast<ui_inputline_t*>(view_of(name_view)))
        line->set_text(bound->get_dvalue("name", bound->get_name()), false);
    const ui_dropdown_t* types = type_dropdown();
    const ui_list_t* list = types ? types->get_list() : nullptr;
    if (list && list->item_count() > 0) (void)select_list_text(type_view, bound->get_dvalue("type", ""));
    showing = false;
}

bool eambienthdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool handled = basehdl_t::handle(view, code, param);
    // Tested before the null check on view, so Escape closes the dialog even when the key event
    // names no view.
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape) {
        press_close();
        return true;
    }
    if (!view) return handled;
    // The drop-down's list reports its selection under its own id.
    const ui_view_t* types = view_of(type_view);
    const bool type_list = view == types || (types && view->group == types);
    if (code == ui_act_item_selected && type_list && param) {
        // The event counts as handled even when nothing is bound or on_wshow is running; only the
        // write is left out.
        if (bound && !showing) (void)bound->set_value("type", param->item.text ? param->item.text : "");
        return true;
    }
    if (view->id == close_view && code == ui_act_activate) {
        (void)ui_whide(window_item);
        return true;
    }
    if (view->id == name_view && eprop_name_line(bound, code, param)) return true;
    return handled;
}

void eambienthdl_t::press_close()
{
    // When eprop_press answers false, the window is hidden directly, so Escape still closes the
    // dialog.
    if (!eprop_press(this, close_view)) (void)ui_whide(window_item);
}
