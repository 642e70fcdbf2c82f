/*
 * Runs the dialog that names a hunter and picks a model, working directly on the global
 * hunter_handover. Creation counts the models; each show then either loads the hand-over into the
 * views or resets it for a new hunter. Typing and the model buttons change it at once, and the
 * preview and the OK button are refreshed from it. Closing records whether OK was chosen and
 * brings the hunter window back. The editing flag must be set before the dialog is shown.
 */
#include "ui/menus/mnewhunterhdl.h"

#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "ui/menus/menu_window.h"

// Cancel does not put back the model or hat changed in the dialog, so a reader must look at
// confirmed before using the other fields.
hunter_handover_t hunter_handover = {};

namespace {

constexpr u32 def_flags = 0xa00;   // resource flags of a definition file
constexpr const char* player_defs_file = "/defs/player.def";
constexpr const char* name_look_edit = "2";     // the input line's template while the name is fixed
constexpr const char* name_look_create = "0";   // and while it is typed

}  // namespace

mnewhunterhdl_t::mnewhunterhdl_t() = default;

// Plain range tests keep the result independent of the locale: "Jo_2" passes, "a/b" fails at the
// slash, and any byte outside ASCII fails. Null and empty text pass, since an empty name is held
// back by update_ok and close instead.
bool mnewhunterhdl_t::name_allowed(const char* text)
{
    for (const char* c = text ? text : ""; *c; ++c) {
        const char ch = *c;
        const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        const bool digit = ch >= '0' && ch <= '9';
        if (!letter && !digit && ch != '_' && ch != ' ') return false;
    }
    return true;
}

// Gives null without a window or root as well as for an unknown id, so callers test the result.
ui_view_t* mnewhunterhdl_t::find(u32 view_id) const
{
    return window && window->root ? window->root->find_component(view_id, false) : nullptr;
}

void mnewhunterhdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_accept_id(mnewhunter_ok_view);
    (void)set_close_id(mnewhunter_cancel_view);
    // Reset first, because the loop below counts up from it. It stops at the first missing index:
    // models 0, 1 and 2 give 3, and an unreadable file leaves 0.
    model_count = 0;
    res_lock_t player(player_defs_file, def_flags);
    const auto* defs = player.get<def_pool_t>();
    // The models are the indexed objects "hunters.models.model", found by index as the hunter
    // and the previews find them.
    while (defs && defs->find("hunters.models.model", model_count)) ++model_count;
}

void mnewhunterhdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    // Cleared at each show, so that an earlier OK cannot be taken for the answer to this visit.
    hunter_handover.confirmed = false;
    const bool editing = hunter_handover.editing;
    if (ui_view_t* caption = find(mnewhunter_caption_view))
        (void)caption->set_value("value", editing ? "@@mm_edithunter@@" : "@@mm_newhunter@@");
    auto* line = dynamic_cast<ui_inputline_t*>(find(mnewhunter_name_view));
    if (editing) {
        if (line) {
            line->set_text(hunter_handover.name, false);
            line->activate(false);
            (void)line->set_value("look", name_look_edit);
        }
    } else {
        // A new hunter starts from nothing: no name, the first model with its first hat.
        hunter_handover.name[0] = '\0';
        // The hand-over itself is reset, not just the views, since it still holds the choice of
        // the previous visit and is what the hunter screen reads.
        hunter_handover.model = 0;
        hunter_handover.hat = 0;
        if (line) {
            line->clear();
            line->activate(true);
            (void)line->set_value("look", name_look_create);
            if (window) window->focus(line);
        }
    }
    // Both calls read the hand-over, so they come after the branches that set it.
    update_ok();
    show_preview();
}

void mnewhunterhdl_t::show_preview() const
{
    auto* preview = dynamic_cast<ui_hunter_t*>(find(mnewhunter_preview_view));
    if (!preview) return;
    // Stays 0 when creating, and also when editing without a profile or hunter.
    i32 camo = 0;
    if (hunter_handover.editing) {
        pprofile_t* profile = game_get_profile();
        const def_obj_t* hunter = profile ? profile->get_hunter() : nullptr;
        camo = hunter ? hunter->get_int("camo", 0) : 0;
    }
    preview->set_hunter(hunter_handover.model, hunter_handover.hat, camo);
}

void mnewhunterhdl_t::update_ok() const
{
    if (ui_view_t* ok = find(mnewhunter_ok_view)) ok->activate(hunter_handover.name[0] != '\0');
}

void mnewhunterhdl_t::step_model(i32 step)
{
    // A hat number counts within one model, so it cannot be carried over to the next.
    hunter_handover.hat = 0;
    i32 model = hunter_handover.model + step;
    // With 4 models, -1 from 0 gives 3 and +1 from 3 gives 0. With a count of 0 both directions
    // end at 0.
    if (model < 0) model = model_count > 0 ? model_count - 1 : 0;
    else if (model >= model_count) model = 0;
    hunter_handover.model = model;
    show_preview();
}

void mnewhunterhdl_t::close(bool ok)
{
    // OK without a name would create a hunter without a file name.
    if (ok && !hunter_handover.name[0]) return;
    // Must be set before the hunter window is shown, because that screen reads it while showing.
    hunter_handover.confirmed = ok;
    (void)menu_show_window("mnewhunterhdl_t", "menu", "hunter", "/ui/mhunter.esc");
}

bool mnewhunterhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    if (!view || !window) return false;
    // Escape comes from the window's root, or from the name line while it has the keys: the line
    // types no Escape and hands it on.
    const bool from_window = view == window->root || view->id == mnewhunter_name_view;
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape && from_window) {
        // Goes through the button when the view is one; closing directly is the fallback for a
        // layout without it.
        if (auto* cancel = dynamic_cast<ui_button_t*>(find(mnewhunter_cancel_view))) cancel->press();
        else close(false);
        return true;
    }
    switch (code) {
    case ui_act_validate:
        if (view->id != mnewhunter_name_view || !param) break;
        // The answer goes back in accept, which is only ever cleared here; returning true just
        // says the event was dealt with.
        if (!name_allowed(param->text.text)) param->text.accept = false;
        return true;
    case ui_act_text_changed:
        if (view->id != mnewhunter_name_view || !param) break;
        // Keeps at most 63 characters and the terminator. update_ok follows because the name may
        // just have become empty or stopped being so.
        strncpy_term(hunter_handover.name, param->text.text ? param->text.text : "", sizeof hunter_handover.name);
        update_ok();
        return true;
    case ui_act_activate:
        switch (view->id) {
        case mnewhunter_previous_view: step_model(-1); return true;
        case mnewhunter_next_view: step_model(1); return true;
        case mnewhunter_ok_view: close(true); return true;
        case mnewhunter_cancel_view: close(false); return true;
        default: break;
        }
        break;
    default:
        break;
    }
    // The base handler's answer counts only for views without an id.
    return view->id == 0 ? base : false;
}
