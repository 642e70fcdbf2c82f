/*
 * Runs an equipment screen on which entries are dragged from a list into slots, with the profile's
 * gear pool as the real store. A show fills the list from the equipment file and numbers the
 * pool's objects into slots; handle then follows the mouse from press to release and ends in
 * put_entry, which clones the record into the pool. Each object's "hinted_idx" ties it to its
 * slot, while slot_names and the slot views are only a picture of the pool that refresh_slots
 * draws again after a change. Hiding the screen puts the pool into slot order.
 */
#include "ui/menus/gear/meq_gearhdl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_window.h"

namespace {

constexpr u32 def_file_flags = 0xa00;   // mm_map flags of definition files

// Object names are compared as the definition pools compare them, without regard to case.
bool same_name(const char* a, const char* b)
{
    // An empty first name matches nothing, so a free slot, whose name is empty, is never taken for
    // one that holds an item.
    return a && b && a[0] && strcasecmp(a, b) == 0;
}

}  // namespace

meq_gearhdl_t::meq_gearhdl_t(const char* handler_tag, u32 slots, u32 icon_view, const char* class_name)
    : slot_count(std::min(slots, meq_max_slots)), drag_icon_view(icon_view), record_class(class_name), tag(handler_tag)
{
    // An empty name marks a free slot throughout; refresh_slots fills the names in.
    for (auto& name : slot_names) name[0] = '\0';
    held_pml[0] = '\0';
    held_text[0] = '\0';
}

meq_gearhdl_t::~meq_gearhdl_t()
{
    item_ref_reset(&equipment);
}

bool meq_gearhdl_t::entry_active(const def_obj_t* gear, const def_obj_t* record)
{
    return gear_section_t(gear).available(record);
}

i32 meq_gearhdl_t::slot_holding(const char* name) const
{
    for (u32 slot = 0; slot < slot_count; ++slot)
        if (same_name(slot_names[slot], name)) return static_cast<i32>(slot);
    return -1;
}

// The pool is part of the profile itself, so what is added or removed through this pointer changes
// the hunter's gear at once. Null without a profile.
def_pool_t* meq_gearhdl_t::gear_pool()
{
    pprofile_t* profile = game_get_profile();
    return profile ? &profile->gear : nullptr;
}

// The slot's name may be shared by objects past the last slot: the one whose "hinted_idx" is the
// slot is the one shown.
def_obj_t* meq_gearhdl_t::slot_object(u32 slot) const
{
    def_pool_t* pool = gear_pool();
    if (!pool || slot >= slot_count || !slot_names[slot][0]) return nullptr;
    def_obj_t* first = nullptr;
    for (def_obj_t* object : pool->objects) {
        if (!same_name(object->get_name(), slot_names[slot]) || !object->based_on(record_class)) continue;
        if (object->get_int("hinted_idx", -1) == static_cast<i32>(slot)) return object;
        // Falls back on the first object of that name in pool order when none carries this slot's
        // number.
        if (!first) first = object;
    }
    return first;
}

void meq_gearhdl_t::set_view_value(u32 view_id, const char* text)
{
    ui_view_t* view = window ? window->find_view(view_id) : nullptr;
    if (!view) return;
    // A view that refuses "value" is given the same string as its "text".
    if (!view->set_value("value", text)) (void)view->set_value("text", text);
}

void meq_gearhdl_t::activate_view(u32 view_id, bool on)
{
    if (ui_view_t* view = window ? window->find_view(view_id) : nullptr) view->activate(on);
}

// Looked up afresh at each show and each slot refresh, so that the stored pointer follows what the
// dpool holds at that moment.
const def_obj_t* meq_gearhdl_t::take_section()
{
    def_pool_t* dpool = game_get_dpool();
    section = gear_section_t::of_dpool(dpool).section;
    return section;
}

// The icon belongs to the window of pointer 0, not to this screen: hiding the screen does not hide
// the icon, and callers must cope with null.
ui_view_t* meq_gearhdl_t::drag_icon() const
{
    ui_window_t* pointer = ui_window_of(ui_pget(0));
    return pointer ? pointer->find_view(drag_icon_view) : nullptr;
}

bool meq_gearhdl_t::offer(const def_obj_t* record) const
{
    return record->based_on(record_class);
}

// Needs the section taken beforehand, because entry_active judges each record by it. The list is
// cleared before the file is read, so an unreadable file leaves it empty rather than stale.
void meq_gearhdl_t::fill_list()
{
    auto* list = dynamic_cast<ui_list_t*>(window ? window->find_view(meq_list_view) : nullptr);
    if (!list) return;
    list->clear();
    res_lock_t lock(equipment);
    const auto* records = lock.get<def_pool_t>();
    if (!records) return;
    char pml[meq_entry_size];
    for (const def_obj_t* record : records->objects) {
        if (!offer(record)) continue;
        entry_pml(record, pml, sizeof pml);
        ui_list_item_t item;
        item.pml = pml;
        // The text is the record's name and serves as its key: a press copies it to held_text, and
        // put_entry finds the record by it.
        item.text = record->get_name();
        item.active = entry_active(section, record);
        item.mask = ui_item_pml | ui_item_text | ui_item_active;
        (void)list->insert_item(&item, list->item_count());
    }
}

const char* meq_gearhdl_t::entry_hint(const ui_view_t* view, const ui_act_param_t* param, const char* refused,
                                      const char* allowed) const
{
    const auto* list = dynamic_cast<const ui_list_t*>(view);
    ui_list_item_t entry;
    entry.mask = ui_item_active;
    // The index is tested before the cast, since -1 would turn into a huge unsigned index.
    // Whatever is not an inactive list entry gets the allowed hint.
    const bool inactive = list && view->id == meq_list_view && param && param->item.index >= 0 &&
                          list->get_item(static_cast<u32>(param->item.index), &entry) && !entry.active;
    return inactive ? refused : allowed;
}

// Rebuilds names and views from the pool. With renumber the objects of the class get slots 0, 1, 2
// in pool order; without it they keep their stored numbers, so an emptied slot stays empty between
// two filled ones.
void meq_gearhdl_t::refresh_slots(bool renumber)
{
    (void)take_section();
    for (auto& name : slot_names) name[0] = '\0';
    char pml[meq_entry_size];
    if (def_pool_t* pool = gear_pool()) {
        i32 count = 0;
        for (def_obj_t* object : pool->objects) {
            if (!object->based_on(record_class)) continue;
            // With three slots, a fourth object counts as slot 3 and is skipped below: it stays in
            // the pool but is not shown.
            const i32 slot = renumber ? count++ : object->get_int("hinted_idx", -1);
            if (slot < 0 || slot >= static_cast<i32>(slot_count)) continue;
            slot_pml(object, pml, sizeof pml);
            set_view_value(view_of_slot(static_cast<u32>(slot)), pml);
            (void)strncpy_term(slot_names[slot], object->get_name(), meq_slot_name_size);
            (void)object->set_int("hinted_idx", slot);
        }
    }
    // Runs even without a pool, so that a missing profile shows as empty slots.
    for (u32 slot = 0; slot < slot_count; ++slot)
        if (!slot_names[slot][0]) set_view_value(view_of_slot(slot), empty_slot_pml());
}

bool meq_gearhdl_t::slot_accepts(const ui_view_t*) const
{
    return true;
}

// Puts a fresh clone of the named record into the slot, replacing what was there; true only once
// the clone is in the pool. The text must not point into slot_names, because emptying a slot cuts
// its name short before new_object reads the text.
bool meq_gearhdl_t::put_entry(const ui_view_t* slot_view, const char* text)
{
    if (!slot_view || !text || !text[0] || !slot_accepts(slot_view)) return false;
    const i32 slot = slot_of_view(slot_view->id);
    def_pool_t* pool = gear_pool();
    if (slot < 0 || !pool) return false;
    // The lock covers the whole call, since the record found here is read again when it is cloned.
    res_lock_t lock(equipment);
    const auto* records = lock.get<def_pool_t>();
    const def_obj_t* record = records ? records->find(text) : nullptr;
    if (!record) {
        host->warning("[%s] no equipment record %s", tag, text);
        return false;
    }
    // Held in another slot: the item moves, the old slot becomes empty.
    for (u32 other = 0; other < slot_count; ++other)
        if (same_name(slot_names[other], text)) (void)empty_slot(other);
    (void)empty_slot(static_cast<u32>(slot));
    // The pool gets a clone because the slot number is written into the object, and the record
    // belongs to the file shared by the list.
    def_obj_t* clone = def_pool_t::new_object(text);
    if (!clone) return false;
    if (!clone->clone(record) || !clone->set_int("hinted_idx", slot) || !pool->add_object(clone)) {
        // A clone that did not get into the pool is still owned here. The slots were emptied
        // above, so their views are redrawn on this path too.
        delete clone;
        refresh_slots(false);
        return false;
    }
    refresh_slots(false);
    return true;
}

bool meq_gearhdl_t::empty_slot(u32 slot)
{
    // Fetched while the slot's name is still set, as slot_object searches by that name.
    def_obj_t* object = slot_object(slot);
    def_pool_t* pool = gear_pool();
    if (!object || !pool) return false;
    (void)pool->remove_object(object);
    // Only the name is cleared; the view keeps its old picture until refresh_slots runs.
    slot_names[slot][0] = '\0';
    return true;
}

void meq_gearhdl_t::slot_pressed(u32 slot)
{
    (void)empty_slot(slot);
    // No renumbering: pressing slot 1 of three filled ones leaves the items of slots 0 and 2 in
    // place.
    refresh_slots(false);
}

void meq_gearhdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    drag_state = meq_drag_idle;
    drop = false;
    (void)set_accept_id(meq_back_view);
    // The reference is kept until the window or the handler is destroyed; the file is locked only
    // while it is read.
    if (!equipment) equipment = host->mm_map(meq_equipment_path, def_file_flags);
    // Loaded now, so that the first show does not wait for the file.
    res_lock_t precache(equipment);
    if (!precache.data) host->warning("[%s] cannot load %s", tag, meq_equipment_path);
}

void meq_gearhdl_t::on_wdestroy()
{
    item_ref_reset(&equipment);
    basehdl_t::on_wdestroy();
}

void meq_gearhdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    (void)take_section();
    fill_list();
    // Renumbering closes gaps: two items left in slots 0 and 2 come back in slots 0 and 1.
    refresh_slots(true);
}

// The slots' objects go to the end of the gear pool in slot order, so that the hunt, which walks
// the pool in order, finds them as the slots show them. Moving within the pool allocates nothing.
void meq_gearhdl_t::on_whide()
{
    basehdl_t::on_whide();
    // A drag or drop cut short by the hiding is ended here, or the icon would stay visible in the
    // pointer's window.
    if (drag_state != meq_drag_idle || drop) {
        if (ui_view_t* icon = drag_icon()) icon->show(false);
        drag_state = meq_drag_idle;
        drop = false;
    }
    def_pool_t* pool = gear_pool();
    if (!pool) return;
    for (u32 slot = 0; slot < slot_count; ++slot) {
        def_obj_t* object = slot_object(slot);
        auto at = std::find(pool->objects.begin(), pool->objects.end(), object);
        // Moves one object to the end and keeps the others in order. With the pool A B C D, B in
        // slot 0 and A in slot 1, it becomes A C D B, then C D B A. The position is searched anew
        // for each slot because every rotation shifts it.
        if (object && at != pool->objects.end()) std::rotate(at, at + 1, pool->objects.end());
    }
}

// Finishes a drop: handle only raises the flag on release, and the icon is hidden here on the next
// call.
void meq_gearhdl_t::handler()
{
    basehdl_t::handler();
    if (!drop) return;
    if (ui_view_t* icon = drag_icon()) icon->show(false);
    drag_state = meq_drag_idle;
    drop = false;
}

// The drag goes from idle to held on a press over an active entry, to moving with the first mouse
// move, and back to idle on release. The release is tested first, because it may arrive on a view
// other than the list.
bool meq_gearhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    (void)basehdl_t::handle(view, code, param);
    if (!view || !window) return false;
    // Mouse actions only carry the button bits.
    const auto first_button = [param] { return param && (param->mouse.buttons & ui_mouse_first) != 0; };

    if (code == ui_act_mouse_up && drag_state != meq_drag_idle && first_button()) {
        drop = true;
        // Read before the state is reset: a press and release without a move between them is no
        // drag and fills no slot.
        const bool dragging = drag_state == meq_drag_moving;
        drag_state = meq_drag_idle;
        if (!dragging) return true;
        // The release may land on a part of the slot's button: the slot is the nearest view up.
        for (const ui_view_t* v = view; v; v = v->group)
            if (slot_of_view(v->id) >= 0) {
                (void)put_entry(v, held_text);
                // The nearest slot decides, even if it refuses the entry. A release outside the
                // slots changes no gear.
                break;
            }
        return true;
    }
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape && view == window->root) {
        // Escape is swallowed during a drag, so the screen is not left with an entry in hand.
        if (drag_state != meq_drag_idle) return true;
        auto* back = dynamic_cast<ui_button_t*>(window->find_view(meq_back_view));
        if (back && back->is_active()) back->press();
        return true;
    }
    if (code == ui_act_activate && view->id == meq_back_view) {
        const meq_return_t to = return_window();
        if (!to.group) return true;   // no caller known: the screen stays
        // The target is looked up before this window is hidden, so a missing one leaves the player
        // on this screen.
        c_item_t* target = ui_wget(to.group, to.name);
        if (!target) {
            host->warning("[%s] no window %s/%s to return to", tag, to.group, to.name);
            return true;
        }
        (void)ui_whide(window_item);
        (void)ui_wshow(target, 0);
        return true;
    }
    if (code == ui_act_mouse_move && drag_state != meq_drag_idle && param) {
        // The pointer's window was shown before this screen and lies under it in their layer:
        // shown again as the drag begins, it is drawn above the screen, and so is the icon.
        c_item_t* pointer = ui_pget(0);
        const ui_window_t* pointer_window = ui_window_of(pointer);
        // Only the held state does this, so the pointer's window is shown again once per drag and
        // not on every move.
        if (drag_state == meq_drag_held && pointer_window && pointer_window->visible) (void)ui_wshow(pointer, 0);
        // The icon hangs below and right of the pointer's tip.
        if (ui_view_t* icon = drag_icon()) {
            icon->move_to(param->mouse.x, ui_screen_y(param->mouse.y));
            icon->show(true);
        }
        drag_state = meq_drag_moving;
        return false;
    }
    const i32 slot = slot_of_view(view->id);
    if (code == ui_act_activate && slot >= 0) {
        slot_pressed(static_cast<u32>(slot));
        return true;
    }
    if (view->id != meq_list_view) return false;
    auto* list = dynamic_cast<ui_list_t*>(view);
    if (!list) return false;
    switch (code) {
    case ui_act_item_selected:
        // The list is only a source of drags: nothing stays selected.
        (void)list->select_item(-1, false);
        return true;
    case ui_act_mouse_down: {
        if (!first_button()) return false;
        ui_list_item_t entry;
        entry.mask = ui_item_pml | ui_item_text | ui_item_active;
        // A press on no entry or an inactive one is consumed without starting a drag. The strings
        // are copied because the release, a later call, still needs the name.
        if (param->mouse.index < 0 || !list->get_item(static_cast<u32>(param->mouse.index), &entry) || !entry.active)
            return true;
        (void)strncpy_term(held_pml, entry.pml, meq_entry_size);
        (void)strncpy_term(held_text, entry.text, meq_slot_name_size);
        char icon_pml[meq_entry_size];
        drag_icon_pml(held_pml, icon_pml, sizeof icon_pml);
        if (ui_view_t* icon = drag_icon()) (void)icon->set_value("value", icon_pml);
        drag_state = meq_drag_held;
        // Cancels a drop that handler has not finished yet, which would otherwise end the new
        // drag.
        drop = false;
        return true;
    }
    case ui_act_item_click: {
        ui_list_item_t entry;
        entry.mask = ui_item_text | ui_item_active;
        if (!param || param->item.index < 0 || !list->get_item(static_cast<u32>(param->item.index), &entry) ||
            !entry.active)
            return true;
        // The callee gets a copy of the name, which stays valid even if it changes the list.
        char name[meq_slot_name_size];
        (void)strncpy_term(name, entry.text, sizeof name);
        entry_double_clicked(name);
        return true;
    }
    default: break;
    }
    return false;
}
