/*
 * Turns view actions into interface sounds and hint-line text. The three sound handles are shared
 * by all handlers: they are made with the first window and destroyed with the last, so the sound
 * table has to be set before a window opens. Hovering only stores a hint and marks it pending, and
 * the next handler() call writes it out. The id lists choose the sound of an activation.
 */
#include "ui/toolkit/basehdl.h"

#include <cstring>

#include "module/base/host_table.h"

#include <initializer_list>
#include "tolv/def_obj.h"
#include "tolv/ui_window.h"
#include "tolv/vtext.h"
#include "ui/toolkit/ui_dropdown.h"

namespace {

const ui_sound_ops_t* sound_ops = nullptr;   // borrowed; set at start-up
intptr_t close_sound = 0;
intptr_t accept_sound = 0;
intptr_t click_sound = 0;
i32 live_windows = 0;                        // handlers whose window exists

void play(intptr_t sound)
{
    if (sound && sound_ops && sound_ops->play) sound_ops->play(sound);
}

bool listed(const u32* ids, u32 count, u32 id)
{
    for (u32 i = 0; i < count; ++i)
        if (ids[i] == id) return true;
    return false;
}

// Adds an id unless listed. A full list refuses the id: wrapping its count would forget them all.
bool add_id(u32* ids, u32* count, u32 id, const char* list)
{
    // An id already listed succeeds even when the list is full.
    if (listed(ids, *count, id)) return true;
    if (*count == basehdl_max_ids) {
        host->error("[basehdl_t] the %s list is full (%u ids); id %u refused", list, basehdl_max_ids, id);
        return false;
    }
    ids[(*count)++] = id;
    return true;
}

void remove_id(u32* ids, u32* count, u32 id)
{
    for (u32 i = 0; i < *count; ++i)
        if (ids[i] == id) {
            // The last id fills the gap, so order is not kept: {5, 7, 9} without 5 becomes {9, 7}.
            ids[i] = ids[--*count];
            return;
        }
}

}  // namespace

void basehdl_set_sound_ops(const ui_sound_ops_t* ops)
{
    sound_ops = ops;
}

void basehdl_t::play_click() const
{
    if (!mute) play(click_sound);
}

void basehdl_t::play_close() const
{
    if (!mute) play(close_sound);
}

basehdl_t::basehdl_t()
{
    // The id arrays stay unset, as only entries below their counts are read.
    hint_text[0] = '\0';
}

void basehdl_t::handler()
{
    ui_handler_t::handler();
    // Several hovers between two calls leave only the latest text to write.
    if (hint_view && !hint_shown) {
        show_hint(hint_text);
        hint_shown = true;
    }
}

bool basehdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    if ((window && window->root && !window->root->is_visible()) || code > ui_act_item_selected || !view) return false;
    switch (code) {
    case ui_act_enter:
        if (view->tooltip[0]) {
            *v_stpncpy(hint_text, view->tooltip, sizeof hint_text - 1) = '\0';
            hint_view = view;
            hint_shown = false;
        }
        break;
    case ui_act_leave:
    case ui_act_item_leave:
        // Only the view that owns the hint may clear it: if B is entered before A's leave arrives,
        // A's leave must not wipe B's hint.
        if (hint_view == view) {
            hint_view = nullptr;
            hint_shown = false;
            show_hint(" ");
        }
        break;
    case ui_act_item_enter: {
        const char* text = get_hint_text(view, param);
        if (text) {
            *v_stpncpy(hint_text, text, sizeof hint_text - 1) = '\0';
            hint_view = view;
            hint_shown = false;
        }
        break;
    }
    case ui_act_activate:
        if (mute) break;
        // An accept id whose sound did not load falls through to the last test, where its entry in
        // the silent list keeps the click from playing instead.
        if (listed(accept_ids, accept_count, view->id) && accept_sound) play(accept_sound);
        else if (listed(close_ids, close_count, view->id) && close_sound) play(close_sound);
        else if (!listed(silent_ids, silent_count, view->id)) play(click_sound);
        break;
    case ui_act_item_selected:
        if (!mute) play(click_sound);
        break;
    default: break;
    }
    // Every path answers false, so a derived handler cannot tell from the result whether a sound
    // or hint followed.
    return false;
}

void basehdl_t::on_wcreate()
{
    // The count rises even without a sound table, and creation is tried only on the step from 0 to
    // 1.
    if (live_windows++ == 0 && sound_ops && sound_ops->create) {
        close_sound = sound_ops->create("/sounds/ui/close.ogg");
        accept_sound = sound_ops->create("/sounds/ui/accept.ogg");
        click_sound = sound_ops->create("/sounds/ui/click.ogg");
    }
    if (window) set_name(window->name);
    show_hint(" ");
}

void basehdl_t::on_wdestroy()
{
    // Going from 2 windows to 1 keeps the sounds; going from 1 to 0 releases them. The first test
    // keeps an unmatched call from taking the count below zero.
    if (live_windows > 0 && --live_windows == 0) {
        for (intptr_t* sound : {&close_sound, &accept_sound, &click_sound}) {
            if (*sound && sound_ops && sound_ops->destroy) sound_ops->destroy(*sound);
            *sound = 0;
        }
    }
}

void basehdl_t::show_hint(const char* text)
{
    if (!window || !window->root) return;
    ui_view_t* line = window->root->find_component(basehdl_hint_view, false);
    if (line) (void)line->set_value("value", text);
}

const char* basehdl_t::get_hint_text(ui_view_t*, ui_act_param_t*)
{
    return nullptr;
}

bool basehdl_t::set_silent_id(u32 view_id)
{
    return add_id(silent_ids, &silent_count, view_id, "silent");
}

bool basehdl_t::set_accept_id(u32 view_id)
{
    // Accept and close ids also take a place in the silent list, so 10 accept and 6 close ids fill
    // its 16 places. A refusal here does not stop the steps below.
    const bool ok = set_silent_id(view_id);
    remove_id(close_ids, &close_count, view_id);
    return add_id(accept_ids, &accept_count, view_id, "accept") && ok;
}

bool basehdl_t::set_close_id(u32 view_id)
{
    const bool ok = set_silent_id(view_id);
    // Keeps an id in at most one of the accept and close lists, so the latest call decides its
    // sound.
    remove_id(accept_ids, &accept_count, view_id);
    return add_id(close_ids, &close_count, view_id, "close") && ok;
}

bool basehdl_t::fill_list_from_def(u32 view_id, const def_obj_t* parent, bool (*filter)(const def_obj_t* child))
{
    ui_dropdown_t* dropdown = window && window->root ? dynamic_cast<ui_dropdown_t*>(window->root->find_component(view_id, false)) : nullptr;
    ui_list_t* list = dropdown ? dropdown->get_list() : nullptr;
    if (!list) {
        host->error("[basehdl_t] view %u is no drop-down with a list", view_id);
        return false;
    }
    // Cleared before parent is tested, so a null parent leaves an empty list and still counts as
    // success.
    list->clear();
    if (!parent) return true;
    const def_pool_t* children = parent;
    for (i32 i = 0; i < children->count(); ++i) {
        const def_obj_t* child = children->get(i);
        if (filter && !filter(child)) continue;
        ui_list_item_t item;
        const char* shown = child->get_value("name");
        item.pml = shown && *shown ? shown : child->get_name();
        // select_list_text searches by this text, not by the mark-up shown.
        item.text = child->get_name();
        item.active = true;
        item.mask = ui_item_pml | ui_item_active | ui_item_text;
        (void)list->insert_item(&item, list->item_count());
    }
    return true;
}

bool basehdl_t::select_list_text(u32 view_id, const char* text)
{
    ui_dropdown_t* dropdown = window && window->root ? dynamic_cast<ui_dropdown_t*>(window->root->find_component(view_id, false)) : nullptr;
    ui_list_t* list = dropdown ? dropdown->get_list() : nullptr;
    if (!list) {
        host->error("[basehdl_t] view %u is no drop-down with a list", view_id);
        return false;
    }
    ui_list_key_t key{text, false, ui_item_text};
    const i32 found = list->find_item(&key, 0);
    // With no match, a selection of 4 is selected again, and a selection of -1 gives item 0.
    const i32 index = found >= 0 ? found : (list->selection >= 0 ? list->selection : 0);
    (void)list->select_item(index, true);
    return found >= 0;
}

bool basehdl_t::select_muted(ui_list_t* list, i32 index)
{
    if (!list) return false;
    // The earlier value is put back rather than false, so a handler that was already muted stays
    // muted.
    const bool was_muted = mute;
    mute = true;
    const bool ok = list->select_item(index, true);
    mute = was_muted;
    return ok;
}
