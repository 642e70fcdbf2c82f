/*
 * Edits the script of one animal record row by row: numbered commands and one exit row. locate()
 * is the pivot: it sets located, conditions, factors and own for a row, and the drawing and
 * writing methods work on these members, so a change of row or of the script's objects needs
 * locate() before show_properties(). User input arrives in handle(), which writes values at once
 * and passes button presses to handle_press(). handler() polls for what ends later: the answer to
 * the removal question and the closing of the factor pop-up. While showing is set, a selected
 * action or parameter updates the views but is not stored.
 */
#include "editor/escripthdl.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "editor/animal_vocabulary.h"
#include "editor/eanimalhdl.h"
#include "editor/efactfadehdl.h"
#include "editor/emainhdl.h"
#include "editor/eprop_views.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/lcl.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr const char* label_attribute = "label";   // the behaviour's display label in the .pba
// The offset from exit_view doubles as the index into exit_condition_table, here row 6, so a
// control and its table row can only move together. The same holds for the time fields below.
constexpr u32 navigation_view = escripthdl_t::exit_view + 6;
constexpr u32 time_views[] = {escripthdl_t::exit_view + 1, escripthdl_t::exit_view + 2};
constexpr u32 text_size = 64;                      // a control's short text, terminator included
constexpr u32 translated_size = 256;               // a translated label compared in sorting

bool is_time_view(u32 id)
{
    return id == time_views[0] || id == time_views[1];
}

bool is_perception_row(i32 k)
{
    return factor_kind_of(static_cast<u32>(k)) == factor_kind_t::perception;
}

bool is_need_row(i32 k)
{
    return factor_kind_of(static_cast<u32>(k)) == factor_kind_t::need;
}

// The keys a factor row's "set" box governs: the perception of a stimulus brings its reaction
// factor and fade; the call's perception and the needs stand alone.
i32 keys_of_set_box(i32 k)
{
    // The row after the perception decides: with a reaction factor at k + 1 the box covers k, k +
    // 1 and k + 2, so the table has to keep perception, factor and fade next to each other in this
    // order.
    return is_perception_row(k) && factor_kind_of(static_cast<u32>(k) + 1) == factor_kind_t::reaction_factor ? 3 : 1;
}

// A stored real of a factor row, the row's default value when the key is missing.
f32 stored_value(const factor_def_t& row, const def_obj_t* holder)
{
    // The table holds its default as a slider position, which has to be converted before it can
    // stand in for a stored real.
    const f32 fallback = position_to_value(row, row.def);
    return holder ? holder->get_real(row.key, fallback) : fallback;
}

// The number of a command object ("cmd" and digits), or -1 for any other child of a script.
i32 command_number(const def_obj_t* child)
{
    const char* name = child->get_name();
    // name[3] is read only after the prefix has matched, so a bare "cmd" meets its terminator
    // there and gives -1, while "cmd07" gives 7.
    if (strncasecmp(name, "cmd", 3) != 0 || name[3] < '0' || name[3] > '9') return -1;
    const long number = std::strtol(name + 3, nullptr, 10);
    // The cap keeps an oversized number from being mangled by the cast to i32: "cmd5000" counts as
    // 1000.
    return number > 1000 ? 1000 : static_cast<i32>(number);
}

// Turns a view id into its index within a block of consecutive ids, or -1 outside the block. With
// first 200 and count 10, id 203 gives 3 and id 210 gives -1.
i32 row_of(u32 id, u32 first, u32 count)
{
    return id >= first && id < first + count ? static_cast<i32>(id - first) : -1;
}

// A behaviour's string attribute "label", or "" when the behaviour has none.
const char* behavior_label(const pba_info_t* info, u32 behavior, i32 label_index)
{
    if (label_index < 0) return "";
    const pba_behavior_t* b = info->behavior(behavior);
    // The slot holds an offset counted from the slot itself, not from the behaviour, and 0 stands
    // for no label.
    const u32* slot = pba_at<const u32>(b, b->attribute_values) + label_index;
    return *slot ? pba_at<const char>(slot, static_cast<i32>(*slot)) : "";
}

// The index found here serves for every behaviour of the description, so one search is enough.
// Attributes of other types are passed over even if they carry the name.
i32 label_attribute_index(const pba_info_t* info)
{
    for (u32 i = 0; i < info->attribute_count; ++i) {
        const pba_attribute_t* a = info->attribute(i);
        if (a->type == pba_attr_string && strcasecmp(a->name(), label_attribute) == 0) return static_cast<i32>(i);
    }
    return -1;
}

// Appends an item with two texts: pml is the label that sorting compares, text is the key that
// select_or_first() searches and write_selection() stores. data carries the action's id in the
// action list and 0 in the parameter list.
void add_item(ui_list_t* list, const char* pml, const char* key, u32 data)
{
    ui_list_item_t item;
    item.pml = pml;
    item.text = key;
    item.data = data;
    item.mask = ui_item_pml | ui_item_active | ui_item_text | ui_item_data;
    (void)list->insert_item(&item, list->item_count());
}

// Lets callers treat a drop-down and a plain list alike. The result is null for a missing view or
// one of another kind, so it has to be tested.
ui_list_t* list_in(ui_view_t* view)
{
    if (auto* dropdown = dynamic_cast<ui_dropdown_t*>(view)) return dropdown->get_list();
    return dynamic_cast<ui_list_t*>(view);
}

}  // namespace

escripthdl_t::escripthdl_t() = default;

escripthdl_t* escripthdl_t::of(const c_item_t* window)
{
    // One null covers both an item without a window and a window whose handler is of another
    // class.
    const ui_window_t* w = ui_window_of(window);
    return w ? dynamic_cast<escripthdl_t*>(w->get_handler()) : nullptr;
}

// ---- views ------------------------------------------------------------------------------------

ui_view_t* escripthdl_t::view_of(u32 view_id) const
{
    // Null without a window or its root; the setters below test for it and then do nothing.
    return window && window->root ? window->root->find_component(view_id, false) : nullptr;
}

void escripthdl_t::show_view(u32 view_id, bool on) const
{
    if (ui_view_t* v = view_of(view_id)) v->show(on);
}

void escripthdl_t::activate_view(u32 view_id, bool on) const
{
    if (ui_view_t* v = view_of(view_id)) v->activate(on);
}

// Buttons and texts take their caption as their value (both states of a check box).
void escripthdl_t::set_text(u32 view_id, const char* text) const
{
    ui_view_t* v = view_of(view_id);
    if (!v) return;
    // A view that does not take "value" is given the caption under "text" instead. "value2" is
    // tried on every view and a refusal ignored.
    if (!v->set_value("value", text)) (void)v->set_value("text", text);
    (void)v->set_value("value2", text);
}

void escripthdl_t::set_check(u32 view_id, bool on) const
{
    if (auto* b = dynamic_cast<ui_button_t*>(view_of(view_id))) (void)b->set_checked(on);
}

void escripthdl_t::set_slider(u32 view_id, i32 position) const
{
    if (auto* s = dynamic_cast<ui_slider_t*>(view_of(view_id))) (void)s->set_value(position, false);
}

void escripthdl_t::press(u32 view_id)
{
    (void)eprop_press(this, view_id);
}

// Shows the item whose key is text, or the first item when there is none, as a display and not as
// a choice of the user. False means that there was no list or nothing in it.
bool escripthdl_t::select_or_first(u32 view_id, const char* text)
{
    ui_list_t* list = list_in(view_of(view_id));
    if (!list || list->item_count() == 0) return false;
    ui_list_key_t key{text ? text : "", false, ui_item_text};
    const i32 found = list->find_item(&key, 0);
    // The flags are saved and put back, not simply cleared, because calls nest: selecting an
    // action leads through handle() to fill_params(), which comes back here for the parameter.
    // Clearing them at the end of the inner call would let the rest of the outer one pass for a
    // user's choice.
    const bool was_mute = mute;
    const bool was_showing = showing;
    mute = true;
    showing = true;
    (void)list->select_item(found >= 0 ? found : 0, true);
    mute = was_mute;
    showing = was_showing;
    return true;
}

// Stores the key of the selected item in the located object; without a located object, a list or a
// selection nothing is written. It does not look at showing, so the caller has to know that a
// write is wanted.
void escripthdl_t::write_selection(u32 view_id, const char* key)
{
    const ui_list_t* list = list_in(view_of(view_id));
    ui_list_item_t item;
    item.mask = ui_item_text;
    if (located && list && list->selection >= 0 && list->get_item(static_cast<u32>(list->selection), &item))
        (void)located->set_value(key, item.text);
}

// ---- the mission ------------------------------------------------------------------------------

const def_obj_t* escripthdl_t::find_animal(const char* name) const
{
    // locate() passes "" for a record without a mate, and the null given back ends its walk. Names
    // are compared without regard to case, and the first match in the section wins.
    if (!bound || !name || !*name) return nullptr;
    const def_pool_t* animals = bound->parent;
    if (!animals) return nullptr;
    for (i32 i = 0; i < animals->count(); ++i) {
        const def_obj_t* record = animals->get(i);
        if (strcasecmp(record->get_name(), name) == 0) return record;
    }
    return nullptr;
}

// Finds the object that holds a row's settings: the bound animal's own, or else that of the
// nearest mate that has the row. If the animal lacks command 3 and its mate has it, located is the
// mate's command and own is 0. A row out of range, such as -1, leaves all members cleared.
void escripthdl_t::locate(i32 row)
{
    located = conditions = factors = nullptr;
    own = 0;
    if (!bound || row < 0 || row >= row_count) return;
    // Each mate is an animal record of the same section, so a walk longer than the section has
    // met a record twice (a hand-edited file can mate A and B to each other, and the two-digit
    // index of animal 100 reads as 00): it ends there, unset.
    const def_pool_t* animals = bound->parent;
    // With three animals in the section the walk looks at four records at most, hops 0 to 3,
    // before it gives up. Without a section it looks at the bound record alone.
    const i32 most = animals ? animals->count() : 0;
    const def_obj_t* animal = bound;
    for (i32 hops = 0; animal; ++hops) {
        auto* record = const_cast<def_obj_t*>(animal);
        if (row < command_rows) {
            // A command counts as found even when it lacks conditions or factors, so either member
            // can be null beside a valid located. set_factor_row(), set_exit_row() and
            // open_factor_popup() create the one they need.
            if (def_obj_t* cmd = record->find("script.cmd", row)) {
                located = cmd;
                conditions = cmd->find("conditions");
                factors = cmd->find("factors");
            }
        } else if (def_obj_t* script = record->find("script")) {
            // A mate without a script, or with only one of the two, has no exit settings.
            def_obj_t* exit_conditions = script->find("exit_conditions");
            def_obj_t* exit_factors = script->find("exit_factors");
            if (exit_conditions && exit_factors) {
                located = script;
                conditions = exit_conditions;
                factors = exit_factors;
            }
        }
        if (located) {
            own = hops == 0 ? 1 : 0;
            return;
        }
        if (hops >= most) return;
        animal = find_animal(animal->get_dvalue("mate", ""));
    }
}

const char* escripthdl_t::own_caption() const
{
    return located && !own ? "@@em_inherited@@" : "@@em_unset@@";
}

// Redraws the own box of each row and the action label of each command row. It moves located
// through all the rows on its way, so the closing locate() has to stay: without it later writes
// would go to the last row's object.
void escripthdl_t::refresh_rows()
{
    for (i32 r = 0; r < row_count; ++r) {
        locate(r);
        const u32 box = own_view + static_cast<u32>(r);
        set_text(box, own_caption());
        set_check(box, located && own);
        if (r >= command_rows) continue;
        const char* label = "--";
        if (located) label = action_label_of(located->get_dvalue("action", ""));
        set_text(row_view + static_cast<u32>(r), label);
    }
    locate(current_row);
}

// Draws the current row from located, conditions, factors and own as they stand, so locate() has
// to have run for that row. With nothing located, the value panel is hidden and the values are
// left alone.
void escripthdl_t::show_properties()
{
    show_view(command_panel_view, current_row != exit_row);
    set_text(title_view, current_row == exit_row ? "@@em_exit_properties@@" : "@@em_command_properties@@");
    show_view(inherited_view, located && !own);
    show_view(panel_view, located != nullptr);
    show_view(empty_view, located == nullptr);
    if (current_row >= 0) set_text(own_view + static_cast<u32>(current_row), own_caption());
    if (!located) return;

    for (i32 k = 0; k < shown_factor_rows && animal_factor_table[k].key; ++k) {
        const factor_def_t& row = animal_factor_table[k];
        const def_obj_t* holder = is_need_row(k) ? conditions : factors;
        // Only the presence of the key counts, not its value: a stored value equal to the default
        // still shows as set and keeps its control active.
        const bool present = holder && holder->get_value(row.key);
        const u32 control = factor_view + static_cast<u32>(k);
        switch (factor_kind_of(static_cast<u32>(k))) {
        case factor_kind_t::perception:
        case factor_kind_t::need:
            set_slider(control, stored_position(row, holder));
            set_check(factor_set_view + static_cast<u32>(k), present);
            activate_view(control, present);
            // Where a reaction follows, the next view is its factor button, and it is switched
            // along with the perception. For a row that stands alone the next view belongs to
            // another row and is not touched.
            if (keys_of_set_box(k) == 3) activate_view(control + 1, present);
            break;
        case factor_kind_t::reaction_factor: {
            char text[text_size];
            // Joins the factor of this row and the fade of the next into one caption: 0.5 and 0.25
            // give "+0.50/-0.25". The fade's own case therefore has nothing to draw.
            std::snprintf(text, sizeof text, "+%.02f/-%.02f", static_cast<double>(stored_value(row, holder)),
                          static_cast<double>(stored_value(animal_factor_table[k + 1], holder)));
            set_text(control, text);
            break;
        }
        case factor_kind_t::reaction_fade: break;
        }
    }

    for (u32 k = 0; k < exit_condition_count; ++k) {
        const exit_def_t& row = exit_condition_table[k];
        // The first exit row is kept among the factors and the others among the conditions.
        // set_exit_row() and handle() make the same choice and have to agree with this one, or a
        // value would be written where it is not read.
        const def_obj_t* holder = k == 0 ? factors : conditions;
        const bool present = holder && holder->get_value(row.row.key);
        const u32 control = exit_view + k;
        set_check(exit_set_view + k, present);
        activate_view(control, present);
        const i32 position = exit_position(row, holder);
        switch (row.control) {
        case exit_control_t::slider: set_slider(control, position); break;
        case exit_control_t::digits: {
            char text[text_size];
            std::snprintf(text, sizeof text, "%d", position);
            if (auto* line = dynamic_cast<ui_inputline_t*>(view_of(control))) line->set_text(text, false);
            break;
        }
        case exit_control_t::check_box: set_check(control, position != 0); break;
        // Items count from 0 while positions start at the row's minimum: with a minimum of 2,
        // position 5 selects item 3. handle() adds the minimum back when an item is selected.
        case exit_control_t::dropdown:
            if (auto* dropdown = dynamic_cast<ui_dropdown_t*>(view_of(control)))
                (void)dropdown->select_item(static_cast<u32>(position - row.row.min));
            break;
        }
    }

    // The exit row has neither an action nor a parameter to show.
    if (current_row == exit_row) return;
    // The notifications fill the parameters of the action shown; an action the list does not
    // offer shows as its first, and so does a parameter, but the stored ones stay: showing a
    // row, the mate's above all, changes nothing.
    (void)select_or_first(action_view, located->get_dvalue(script_action_key, ""));
    // Selecting the action can run refresh_rows() through handle(), which looks located up anew,
    // so it is tested again here.
    if (located) (void)select_or_first(param_view, located->get_dvalue(script_param_key, ""));
}

// Rebuilds the parameter list for an action and shows the stored parameter in it. Nothing is
// stored here, even when that parameter is not on offer; handle() writes the one shown if the user
// chose the action.
void escripthdl_t::fill_params(i32 action_id)
{
    ui_list_t* list = list_in(view_of(param_view));
    if (!list) return;
    list->clear();
    const def_pool_t* animals = bound ? bound->parent : nullptr;
    const def_pool_t* mission = animals ? animals->parent : nullptr;
    if (param_kind_of(action_id) == param_kind_t::behaviour) {
        add_behaviours(list);
    } else {
        param_choice_t choices[param_choice_room];
        const u32 n = param_choices(action_id, mission, bound, choices, param_choice_room);
        // The count returned can be larger than the room given, so the loop below is bounded by
        // both.
        if (n > param_choice_room) error("only the first %u of %u parameters are listed", param_choice_room, n);
        for (u32 i = 0; i < n && i < param_choice_room; ++i) add_item(list, choices[i].text, choices[i].key, 0);
    }
    // In an empty list nothing could be selected, and write_selection() would leave the former
    // action's parameter in place. The placeholder has an empty key, so choosing it stores "".
    if (list->item_count() == 0) {
        ui_list_item_t none;
        none.pml = param_none_label;
        none.text = "";
        none.mask = ui_item_pml | ui_item_active | ui_item_text;
        (void)list->insert_item(&none, 0);
    }
    (void)select_or_first(param_view, located ? located->get_dvalue(script_param_key, "") : "");
}

// The behaviours of the species' model that carry a label: the owner's editor animal is set up
// from the bound record, and its model's behaviour description read entry by entry.
void escripthdl_t::add_behaviours(ui_list_t* list)
{
    // Any link of this chain can be absent: the owner, a main editor behind it, or its template
    // animal. The list then stays empty and fill_params() adds its placeholder.
    auto* main = owner ? dynamic_cast<emainhdl_t*>(entity_of(owner)) : nullptr;
    auto* animal = main && main->animal_template ? dynamic_cast<ai_editor_animal_t*>(entity_of(main->animal_template)) : nullptr;
    if (!animal || !bound || !game_defs) return;
    res_lock_t games(game_defs);
    if (!games.data || !animal->load(bound, games.get<def_pool_t>())) return;
    const pba_inst_t* inst = animal->instance();
    // The instance holds its description's item, so the record stays while it is read.
    const pba_info_t* info = inst && inst->pba_item ? static_cast<const pba_info_t*>(inst->pba_item->data) : nullptr;
    const i32 label_index = info ? label_attribute_index(info) : -1;
    // The index is also -1 without a description, and as it is tested first, info is not read in
    // that case.
    for (u32 b = 0; label_index >= 0 && b < info->behavior_count; ++b) {
        const char* label = behavior_label(info, b, label_index);
        if (*label) add_item(list, label, info->behavior(b)->name(), 0);
    }
    list->sort(compare_translated);
}

// Orders items by their labels as translated, ignoring case, so that the list follows the words
// the user reads and not the label marks. Items that cannot be read compare as equal.
i32 escripthdl_t::compare_translated(const ui_list_t* list, u32 a, u32 b)
{
    ui_list_item_t first;
    ui_list_item_t second;
    first.mask = second.mask = ui_item_pml;
    if (!list->get_item(a, &first) || !list->get_item(b, &second)) return 0;
    char left[translated_size];
    char right[translated_size];
    (void)lcl_translate(first.pml, left, sizeof left);
    (void)lcl_translate(second.pml, right, sizeof right);
    return strcasecmp(left, right);
}

// ---- life of the window -------------------------------------------------------------------------

void escripthdl_t::on_wcreate()
{
    eprophdl_t::on_wcreate();
    (void)set_accept_id(close_view);
    // The sliders take their ranges from the table, so the positions they report are on the scale
    // that write_position() is given. The loop ends early at a row without a key.
    for (i32 k = 0; k < shown_factor_rows && animal_factor_table[k].key; ++k) {
        const u32 control = factor_view + static_cast<u32>(k);
        if (auto* slider = dynamic_cast<ui_slider_t*>(view_of(control))) {
            slider->min_value = animal_factor_table[k].min;
            slider->max_value = animal_factor_table[k].max;
        } else if (factor_kind_of(static_cast<u32>(k)) == factor_kind_t::reaction_factor) {
            (void)set_silent_id(control);
        }
    }
    for (u32 k = 0; k < exit_condition_count; ++k) {
        if (exit_condition_table[k].control != exit_control_t::slider) continue;
        if (auto* slider = dynamic_cast<ui_slider_t*>(view_of(exit_view + k))) {
            slider->min_value = exit_condition_table[k].row.min;
            slider->max_value = exit_condition_table[k].row.max;
        }
    }
    show_view(empty_view, false);
    ui_list_t* actions = list_in(view_of(action_view));
    if (!actions) {
        error("view %u is no list", action_view);
        return;
    }
    actions->clear();
    // The name table is indexed by the action's id, so its order has to follow the ids. The id
    // goes along as the item's data, where handle() and get_hint_text() read it.
    for (const script_action_t& action : script_action_table) {
        const action_name_t& named = action_name_table[static_cast<u32>(action.id)];
        add_item(actions, named.label, named.name, static_cast<u32>(action.id));
    }
    actions->sort(compare_translated);
}

void escripthdl_t::on_wdestroy()
{
    eprophdl_t::on_wdestroy();
    drop_factor_popup();
    asking = false;
}

void escripthdl_t::on_wshow()
{
    ui_handler_t::on_wshow();
    current_row = -1;
    // The drop-down starts at its first item before the first row shows its own navigation.
    if (auto* dropdown = dynamic_cast<ui_dropdown_t*>(view_of(navigation_view))) (void)dropdown->select_item(0);
    // With current_row at -1 this draws all the rows and leaves none located. The press that
    // follows selects row 0 by the same path as a click and so fills the panel.
    refresh_rows();
    press(row_view);
    // on_whide() switches drawing on again, so the two have to stay paired.
    if (game_bridge_t* bridge = game_get_bridge()) bridge->draw_enabled = false;
}

void escripthdl_t::on_whide()
{
    // A pop-up left open would write into objects that the next binding does not hold.
    if (factor_popup) (void)ui_whide(factor_popup);
    drop_factor_popup();
    asking = false;
    // The base clears owner, so it is kept for the return to the animal dialog, which comes last,
    // when this dialog is already unbound.
    c_item_t* opener = owner;
    eprophdl_t::on_whide();
    game_bridge_t* bridge = game_get_bridge();
    if (bridge) bridge->draw_enabled = true;
    (void)eanimalhdl_t::return_from_script(opener);
}

void escripthdl_t::show_hint(const char* text)
{
    basehdl_t::show_hint(text);
}

// Gives each action of the list its own hint by matching the item's data against the action ids.
// The view may be the drop-down or the list inside it, hence the look at the group. Anything else
// goes to the base.
const char* escripthdl_t::get_hint_text(ui_view_t* view, ui_act_param_t* param)
{
    ui_view_t* dropdown = view && view->group ? view->group : nullptr;
    const bool actions = view && (view->id == action_view || (dropdown && dropdown->id == action_view));
    if (actions && param) {
        for (const script_action_t& action : script_action_table)
            if (static_cast<u32>(action.id) == param->item.data) return action.hint;
    }
    return basehdl_t::get_hint_text(view, param);
}

// Gives back the reference only and does not hide the window, which is why on_whide() hides the
// pop-up first.
void escripthdl_t::drop_factor_popup()
{
    item_ref_reset(&factor_popup);
}

void escripthdl_t::handler()
{
    basehdl_t::handler();
    // Only the question this editor asked is answered here: a box another screen opened is its own.
    if (asking) {
        const u32 answer = game_messagebox_result();
        // asking falls before the removal, so one answer is acted on once. An answer without the
        // box_first bit leaves the data as it is.
        if (answer != box_open) {
            asking = false;
            if (answer & box_first) remove_own_data();
        }
    }
    if (factor_popup) {
        const ui_window_t* popup = ui_window_of(factor_popup);
        // A pop-up that is hidden or gone counts as closed. It was opened on this row's factors,
        // so the row is looked up and drawn again to bring the factor captions up to date.
        if (!popup || !popup->visible) {
            drop_factor_popup();
            locate(current_row);
            show_properties();
        }
    }
}

// ---- own data ---------------------------------------------------------------------------------

void escripthdl_t::make_own_data()
{
    // Gives the bound animal its own objects for the current row. A new command starts with empty
    // factors and conditions; the mate's values are not copied into it.
    if (!bound || current_row < 0) return;
    def_obj_t* script = bound->find("script", -1, true);
    if (!script) return;
    if (current_row < command_rows) {
        if (!script->find("cmd", current_row)) {
            def_obj_t* cmd = def_pool_t::new_object("cmd", current_row);
            if (!cmd) return;
            // Until add_object() succeeds the command belongs to this method and has to be deleted
            // on failure. Filling it first means that the script does not get a half-made command.
            if (!cmd->find("factors", -1, true) || !cmd->find("conditions", -1, true) || !script->add_object(cmd)) {
                delete cmd;
                return;
            }
            // The animal reads its commands in file order and refuses a number below one read
            // before: the new command goes before the first higher one.
            auto& children = script->objects;
            // The new command stands last, so the search leaves the last place out. With commands
            // 2, 5 and the new 3 it stops at place 1, the 5 moves to place 2 and the 3 takes place
            // 1. Children that are no commands count as -1 and are passed over.
            size_t at = 0;
            while (at + 1 < children.size() && command_number(children[at]) <= current_row) ++at;
            for (size_t i = children.size() - 1; i > at; --i) children[i] = children[i - 1];
            children[at] = cmd;
        }
    } else if (!script->find("exit_factors", -1, true) || !script->find("exit_conditions", -1, true)) {
        // locate() takes exit settings only when both objects are there, so one alone is not
        // enough to go on.
        return;
    }
    // The order matters: locate() finds the new objects, show_properties() selects an action and a
    // parameter, and only then can these selections be written. refresh_rows() comes last to put
    // the action into the row's label.
    locate(current_row);
    show_properties();
    // A new command takes the action and parameter it shows.
    if (current_row < command_rows) {
        write_selection(action_view, script_action_key);
        write_selection(param_view, script_param_key);
    }
    refresh_rows();
}

void escripthdl_t::remove_own_data()
{
    set_check(own_view + static_cast<u32>(current_row), false);
    locate(current_row);
    def_obj_t* script = bound ? bound->find("script") : nullptr;
    // own guards the removal: without it located can be a mate's object, which is no child of this
    // script.
    if (script && located && own) {
        if (current_row < command_rows) {
            (void)script->remove_object(located);
        } else {
            (void)script->remove_object("exit_conditions");
            (void)script->remove_object("exit_factors");
        }
    }
    // located, conditions and factors can still point at what was just removed, so they are looked
    // up before anything reads them. The row now shows a mate's settings, if one has them.
    locate(current_row);
    show_properties();
    refresh_rows();
}

// Stores or removes the override keys that the set box of row k governs, three for a perception
// with a reaction and one otherwise. Unchecking removes the keys instead of writing defaults,
// because show_properties() takes a key that is present as set.
void escripthdl_t::set_factor_row(i32 k, bool on)
{
    if (!located) return;
    const bool need = is_need_row(k);
    def_obj_t* holder = need ? conditions : factors;
    // A hand-written command may lack its overrides: checking a box makes them.
    if (!holder && on && current_row < command_rows) {
        holder = located->find(need ? script_conditions_key : script_factors_key, -1, true);
        if (need) conditions = holder;
        else factors = holder;
    }
    if (!holder) return;
    for (i32 i = k; i < k + keys_of_set_box(k); ++i) {
        const factor_def_t& row = animal_factor_table[i];
        if (!on) (void)holder->remove(row.key);
        else if (need) (void)write_position(holder, row, row.def);
        // The animal's own base value is where an override of its reactions starts.
        else (void)holder->set_real(row.key, stored_value(row, bound));
    }
}

// Does for the exit table what set_factor_row() does for the factors, with one key to a box.
// Checking writes the row's default position, and the key's presence makes the next
// show_properties() activate the control.
void escripthdl_t::set_exit_row(u32 k, bool on)
{
    if (!located) return;
    def_obj_t* holder = k == 0 ? factors : conditions;
    // Only a command can lack the object, since the exit row is not located without both of its
    // own.
    if (!holder && on && current_row < command_rows) {
        holder = located->find(k == 0 ? script_factors_key : script_conditions_key, -1, true);
        if (k == 0) factors = holder;
        else conditions = holder;
    }
    if (!holder) return;
    const exit_def_t& row = exit_condition_table[k];
    if (on) (void)write_exit_position(holder, row, row.row.def);
    else (void)holder->remove(row.row.key);
}

void escripthdl_t::open_factor_popup(i32 k)
{
    if (!factors && current_row < command_rows && located) factors = located->find(script_factors_key, -1, true);
    if (!factors) return;
    c_item_t* popup = efactfadehdl_t::open(factors, owner, factor_group_row(static_cast<u32>(k)));
    // The former pop-up's reference is given back only after the new one has opened, so a failed
    // open changes nothing.
    if (!popup) return;
    drop_factor_popup();
    factor_popup = popup;
}

// ---- actions ----------------------------------------------------------------------------------

void escripthdl_t::handle_press(u32 id, bool checked)
{
    if (id == close_view) {
        (void)ui_whide(window_item);
        return;
    }
    if (const i32 r = row_of(id, row_view, row_count); r >= 0) {
        current_row = r;
        locate(r);
        show_properties();
        return;
    }
    if (const i32 r = row_of(id, own_view, row_count); r >= 0) {
        // A click on the box of another row only selects that row: the box gets its former state
        // back, and it takes a second click to change the data.
        if (r != current_row) {
            set_check(id, !checked);
            press(row_view + static_cast<u32>(r));
            return;
        }
        locate(r);
        if (checked) {
            if (!own) make_own_data();
            return;
        }
        // With nothing of its own to remove, or with the question still open, the box goes back to
        // the state that own gives.
        if (!own || asking) {
            set_check(id, own != 0);
            return;
        }
        // The box stays checked while the question is open. If the removal is confirmed, handler()
        // calls remove_own_data(), which unchecks it; otherwise there is nothing to put back.
        set_check(id, true);
        asking = true;
        game_messagebox("@@e_sc_replacecaption@@", "@@e_sc_replacequestion@@", 4, 1, 0);
        return;
    }
    if (const i32 k = row_of(id, factor_set_view, shown_factor_rows); k >= 0) {
        set_factor_row(k, checked);
        show_properties();
        return;
    }
    if (const i32 k = row_of(id, exit_set_view, exit_condition_count); k >= 0) {
        set_exit_row(static_cast<u32>(k), checked);
        show_properties();
        return;
    }
}

bool escripthdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    // The base sees every action first, but its result is returned only where nothing below takes
    // the action.
    const bool handled = basehdl_t::handle(view, code, param);
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape) {
        // Escape takes the path of the close button, so both ways out end in handle_press().
        press(close_view);
        return true;
    }
    if (!view) return handled;
    // A drop-down's list reports with its own id: the drop-down's counts.
    u32 id = view->id;
    if (view->group && dynamic_cast<ui_dropdown_t*>(view->group)) id = view->group->id;

    if (code == ui_act_activate) {
        // Ids from factor_view up to the last exit control are value controls and are handled
        // below; the others are left to handle_press(). A press without a parameter counts as
        // unchecked.
        if (id < factor_view || id >= exit_view + exit_condition_count) {
            handle_press(id, param && param->checked);
            return true;
        }
        if (!bound || !param) return true;
        if (const i32 k = row_of(id, factor_view, shown_factor_rows); k >= 0) {
            const factor_def_t& row = animal_factor_table[k];
            if (factor_kind_of(static_cast<u32>(k)) == factor_kind_t::reaction_factor) {
                open_factor_popup(k);
                show_properties();
            } else {
                (void)write_position(is_need_row(k) ? conditions : factors, row, param->value);
            }
            return true;
        }
        if (const i32 k = row_of(id, exit_view, exit_condition_count); k >= 0) {
            const exit_def_t& row = exit_condition_table[k];
            def_obj_t* holder = k == 0 ? factors : conditions;
            // The time fields write on commit, the drop-down on its selection.
            if (row.control == exit_control_t::slider) (void)write_exit_position(holder, row, param->value);
            else if (row.control == exit_control_t::check_box) (void)write_exit_position(holder, row, param->checked ? 1 : 0);
            return true;
        }
        return true;
    }
    if (code == ui_act_item_selected && param) {
        // Only the user's choice writes; a row being shown writes nothing.
        if (id == action_view) {
            const bool chosen = !showing;
            if (chosen && located) (void)located->set_value(script_action_key, param->item.text ? param->item.text : "");
            // The stored parameter is still the former action's at this point: it stays selected
            // if the new list offers it, and otherwise the first item is shown.
            fill_params(static_cast<i32>(param->item.data));
            // The parameters are the new action's: the one shown is the one chosen with it.
            if (chosen) write_selection(param_view, script_param_key);
            refresh_rows();
            return true;
        }
        if (id == param_view) {
            if (!showing && located) (void)located->set_value(script_param_key, param->item.text ? param->item.text : "");
            return true;
        }
        if (id == navigation_view) {
            const exit_def_t& row = exit_condition_table[navigation_view - exit_view];
            (void)write_exit_position(conditions, row, row.row.min + param->item.index);
            return true;
        }
        return handled;
    }
    if (is_time_view(id) && param) {
        if (code == ui_act_validate) {
            // A single character other than 0 to 9 refuses the whole proposed text, while an empty
            // text passes, so the field can be cleared.
            for (const char* c = param->text.text; c && *c; ++c)
                if (*c < '0' || *c > '9') param->text.accept = false;
            return true;
        }
        if (code == ui_act_text_changed) {
            const char* text = param->text.text ? param->text.text : "";
            // An emptied field writes nothing; a number past nine digits keeps its first nine.
            if (conditions && *text) {
                // The limit is tested before the multiplication, so the value cannot pass
                // 999999999 and fits an i32. "1234567890" becomes 123456789, and the last 0 is
                // dropped. Reading stops at the first character that is no digit.
                i32 value = 0;
                for (const char* c = text; *c >= '0' && *c <= '9'; ++c)
                    if (value < 100000000) value = value * 10 + (*c - '0');
                (void)write_exit_position(conditions, exit_condition_table[id - exit_view], value);
            }
            return true;
        }
    }
    return handled;
}
