/*
 * Edits one animal record: on_wshow copies the bound record into the views, handle writes changes
 * back at once, and the choose methods carry a selection down from species to type, then to antler
 * parts and presets. Selections made by the code come back through handle like the user's, so
 * suppress_selection keeps a preset from being applied while the dialog fills itself. script_open
 * marks a hide that hands over to the script editor, leaving record and views as they are for the
 * return. factor_popup holds the open fact and fade window until handler sees it closed and shows
 * the factors again.
 */
#include "editor/eanimalhdl.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/animal_vocabulary.h"
#include "editor/efactfadehdl.h"
#include "editor/emainhdl.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr const char* game_def_path = "/defs/game.def";
constexpr u32 def_flags = 0xa00;                  // resource flags of a definition file
constexpr u32 path_size = 256;                    // a look-up path of the game definitions
constexpr const char* dialog_group = "edit_dlg";
constexpr const char* dialog_name = "animal_props";
constexpr const char* script_name = "animal_script";
constexpr const char* script_layout = "/ui/escript.esc";
constexpr i32 dialog_layer = 1;
constexpr const char* no_mate_label = "@@e_an_nomate@@";
constexpr const char* type_class = "/species_type";
// Index 0 is left and 1 is right; the view arrays in show_antlers and choose_type must keep the
// same order.
constexpr const char* side_keys[2] = {"left_antler", "right_antler"};
constexpr f32 seed_range = 60000.0f;              // antler seeds lie in [0, 60000)
// Position 75 stores 0.5 and position 150 stores 1. The typicality slider starts at 50, so
// dragging it stores no less than a third.
constexpr f32 shape_steps = 150.0f;               // typicality and atypicality: position / 150
constexpr u32 scale_label_view = 50;
constexpr u32 left_scale_label_view = 90;
constexpr u32 right_scale_label_view = 110;
constexpr u32 typicality_label_view = 130;
constexpr u32 atypicality_label_view = 150;

// A slider's range, set once when the window is made.
struct slider_range_t {
    u32 view;
    i32 min;
    i32 max;
};
constexpr slider_range_t slider_ranges[] = {
    {eanimalhdl_t::scale_view, 70, 130},      {eanimalhdl_t::left_scale_view, 70, 100},
    {eanimalhdl_t::right_scale_view, 70, 100}, {eanimalhdl_t::typicality_view, 50, 150},
    {eanimalhdl_t::atypicality_view, 0, 150},
};

// Filter for the type list in choose_species: children of a species that are not based on
// type_class are left out.
bool is_species_type(const def_obj_t* child)
{
    return child->based_on(type_class);
}

// The id the handler answers for a view: a drop-down's list reports as the drop-down.
u32 control_id(const ui_view_t* view)
{
    if (view->group && dynamic_cast<const ui_dropdown_t*>(view->group)) return view->group->id;
    return view->id;
}

// The index a record's object name ends with (two decimal digits); -1 when it ends otherwise.
i32 record_index(const def_obj_t* record)
{
    // A null record becomes the empty name and so ends in -1 through the length test.
    const char* name = record ? record->get_name() : "";
    const size_t length = std::strlen(name);
    if (length < 2) return -1;
    // A name ending in "07" gives 0 * 10 + 7 = 7, while one ending in "r7" gives -1, because both
    // of the last two characters must be digits.
    const char tens = name[length - 2], ones = name[length - 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return -1;
    return (tens - '0') * 10 + (ones - '0');
}

f32 clamped(f32 value, f32 low, f32 high)
{
    // NaN fails every comparison, so it would pass through max and min unchanged and reach lround,
    // whose result is then unspecified.
    if (std::isnan(value)) return low;
    return std::min(std::max(value, low), high);
}

i32 percent(f32 value)
{
    // Rounds to the nearest step: 1.034 gives 103 and 1.036 gives 104.
    return static_cast<i32>(std::lround(value * 100.0f));
}

}  // namespace

eanimalhdl_t::eanimalhdl_t() = default;

ui_view_t* eanimalhdl_t::view_of(u32 id) const
{
    // Null when the window, its root or the view is missing. Callers put the result through
    // dynamic_cast, which keeps null as null, or test it directly, so a layout without some view
    // just loses that control.
    return window && window->root ? window->root->find_component(id, false) : nullptr;
}

eanimalhdl_t* eanimalhdl_t::of(const c_item_t* window)
{
    const ui_window_t* w = ui_window_of(window);
    // The cast gives null for a window run by another handler class, so callers need only one
    // test.
    return w ? dynamic_cast<eanimalhdl_t*>(w->get_handler()) : nullptr;
}

bool eanimalhdl_t::is_earlier_animal(const def_obj_t* candidate, const def_obj_t* animal)
{
    const i32 own = record_index(animal);
    const i32 other = record_index(candidate);
    // The comparison is strict, so an animal is never its own mate: for index 5, index 3 qualifies
    // but 5 and 7 do not. Of two animals only the later one can be offered the other, and a record
    // without a two-digit ending takes no part.
    return own >= 0 && other >= 0 && other < own;
}

// ---- Life of the window -------------------------------------------------------------------------

void eanimalhdl_t::on_wcreate()
{
    eprophdl_t::on_wcreate();
    (void)set_accept_id(close_view);
    {
        // The lock lives only for this block, long enough to fill the species list from the
        // definitions.
        res_lock_t defs(game_def_path, def_flags);
        const auto* pool = defs.get<def_pool_t>();
        (void)fill_list_from_def(species_view, pool ? pool->find("species") : nullptr, nullptr);
    }
    // set_slider clamps to the limits held by the slider itself, so they have to be in place
    // before a record is shown.
    for (const slider_range_t& range : slider_ranges) {
        if (auto* slider = dynamic_cast<ui_slider_t*>(view_of(range.view))) {
            slider->min_value = range.min;
            slider->max_value = range.max;
        }
    }
    for (u32 k = 0; k < animal_factor_count; ++k) {
        const factor_kind_t kind = factor_kind_of(k);
        // The skipped rows are the reaction pairs, whose values show_factors puts on a button as
        // text.
        if (kind != factor_kind_t::perception && kind != factor_kind_t::need) continue;
        if (auto* slider = dynamic_cast<ui_slider_t*>(view_of(factor_view_base + k))) {
            slider->min_value = animal_factor_table[k].min;
            slider->max_value = animal_factor_table[k].max;
        }
    }
    for (u32 view : {scale_view, typicality_view, atypicality_view, left_scale_view, right_scale_view})
        (void)set_silent_id(view);
    suppress_selection = 0;
}

void eanimalhdl_t::on_wdestroy()
{
    eprophdl_t::on_wdestroy();
    // Gives up the reference taken in open_factor_popup when the dialog goes before handler has
    // seen the pop-up close.
    item_ref_reset(&factor_popup);
}

void eanimalhdl_t::on_wshow()
{
    game_bridge_t* bridge = game_get_bridge();
    // Must come before the early return below: on_whide switched drawing on again when the script
    // editor took over.
    if (bridge) bridge->draw_enabled = false;
    if (script_open) {
        // Back from the script editor: the dialog is as it was left.
        script_open = 0;
        return;
    }
    ui_handler_t::on_wshow();
    if (!bound) return;
    mute = true;   // the selections below are the dialog's own, not the user's
    // Rebuilt at each full show because the choices depend on the bound animal, and before the
    // mate is selected from the list further down.
    fill_mates();
    const char* name = bound->get_value("name");
    // The fallback name is stored, not just displayed, so opening the dialog is enough to give a
    // nameless record its object name as "name".
    if (!name || !*name) (void)bound->set_value("name", bound->get_name());
    if (auto* line = dynamic_cast<ui_inputline_t*>(view_of(name_view))) line->set_text(bound->get_dvalue("name", ""), false);
    if (auto* box = dynamic_cast<ui_button_t*>(view_of(bonus_view))) (void)box->set_checked(bound->get_bool("bonus_tag"));

    // Selecting the species sets off a chain: choose_species selects the type, and choose_type
    // fills the parts and presets and selects among them. While this flag is up choose_preset
    // returns at once; otherwise each opening would overwrite the animal's own factors with those
    // of its preset.
    suppress_selection = 1;
    (void)select_list_text(species_view, bound->get_dvalue("species", ""));
    // A mate that is not in the list falls back to item 0, the "no mate" entry that fill_mates
    // inserts first.
    if (!select_list_text(mate_view, bound->get_dvalue("mate", ""))) {
        ui_dropdown_t* mates = dynamic_cast<ui_dropdown_t*>(view_of(mate_view));
        if (ui_list_t* list = mates ? mates->get_list() : nullptr) (void)list->select_item(0, true);
    }
    suppress_selection = 0;

    f32 scale[3] = {1.0f, 1.0f, 1.0f};
    (void)bound->get_point("scale", scale);
    // Only the first component drives the slider. Since handle varies each component a little, an
    // animal set to 100 may come back as, say, 98.
    set_slider(scale_view, scale_label_view, percent(clamped(scale[0], 0.7f, 1.3f)));
    show_antlers();
    // Comes after the selections because its preset path is built from the record's species and
    // type, and before show_factors so that the views show the values just written.
    normalise_factors();
    // The last argument creates the child, so an animal without any script still gets an empty
    // "script" object.
    if (!bound->find(script_key)) (void)bound->find(script_key, -1, true);
    show_factors();
    mute = false;
}

void eanimalhdl_t::on_whide()
{
    if (game_bridge_t* bridge = game_get_bridge()) bridge->draw_enabled = true;
    // Handed over to the script editor, the dialog stays bound: it comes back as it was.
    if (!script_open) eprophdl_t::on_whide();
}

void eanimalhdl_t::handler()
{
    basehdl_t::handler();
    // The pop-up edits the same bound record, so the reaction buttons are out of date once it
    // closes. This check notices that it is hidden or no longer a window, drops the reference and
    // refreshes them, which happens once per pop-up.
    if (factor_popup) {
        const ui_window_t* popup = ui_window_of(factor_popup);
        if (!popup || !popup->visible) {
            item_ref_reset(&factor_popup);
            show_factors();
        }
    }
}

void eanimalhdl_t::show_hint(const char* text)
{
    basehdl_t::show_hint(text);
}

// ---- Showing ------------------------------------------------------------------------------------

void eanimalhdl_t::set_percent_label(u32 label_view, i32 position)
{
    // An i32 takes at most 11 characters, so with the space, the percent sign and the terminator
    // 14 bytes are enough.
    char text[32];
    (void)std::snprintf(text, sizeof text, "%d %%", position);
    if (ui_view_t* label = view_of(label_view)) (void)label->set_value("value", text);
}

void eanimalhdl_t::set_slider(u32 slider_view, u32 label_view, i32 position)
{
    // The knob stays on its track; the label tells the stored value even outside the range.
    if (auto* slider = dynamic_cast<ui_slider_t*>(view_of(slider_view)))
        (void)slider->set_value(std::min(std::max(position, slider->min_value), slider->max_value), false);
    // A stored typicality of 0.2 gives position 30, for example: the knob stops at 50 while the
    // label reads "30 %".
    set_percent_label(label_view, position);
}

void eanimalhdl_t::fill_mates()
{
    ui_dropdown_t* dropdown = dynamic_cast<ui_dropdown_t*>(view_of(mate_view));
    ui_list_t* list = dropdown ? dropdown->get_list() : nullptr;
    if (!list) return;
    list->clear();
    // The empty text is what handle stores under "mate" when this entry is picked, so "no mate" is
    // an empty string on the record.
    ui_list_item_t none;
    none.pml = no_mate_label;
    none.text = "";
    none.mask = ui_item_pml | ui_item_active | ui_item_text;
    (void)list->insert_item(&none, 0);
    const auto* main = owner ? dynamic_cast<const emainhdl_t*>(entity_of(owner)) : nullptr;
    // Without a main handler or a mission the list is left with the "no mate" entry alone.
    const def_obj_t* animals = main && main->mission ? main->mission->find("animals") : nullptr;
    if (!animals) return;
    for (i32 i = 0; i < animals->count(); ++i) {
        const def_obj_t* other = animals->get(i);
        if (!is_earlier_animal(other, bound)) continue;
        ui_list_item_t item;
        // The user sees the "name", or the object name when that is missing or empty, but the
        // stored key is the object name, which stays the same when the animal is renamed in this
        // dialog.
        const char* shown = other->get_value("name");
        item.pml = shown && *shown ? shown : other->get_name();
        item.text = other->get_name();
        item.mask = ui_item_pml | ui_item_active | ui_item_text;
        (void)list->insert_item(&item, list->item_count());
    }
}

void eanimalhdl_t::show_antlers()
{
    const u32 part_views[2] = {left_part_view, right_part_view};
    const u32 scale_views[2] = {left_scale_view, right_scale_view};
    const u32 scale_labels[2] = {left_scale_label_view, right_scale_label_view};
    for (u32 s = 0; s < 2; ++s) {
        const def_obj_t* side = bound->find(side_keys[s]);
        // A side is absent when the type has no main beams, as choose_type removes it then.
        if (!side) continue;
        // Builds the key that choose_part takes apart again: index 3 gives "part03" and index 12
        // gives "part12".
        char part[32];
        (void)std::snprintf(part, sizeof part, "part%02d", side->get_int("main_beam_index"));
        (void)select_list_text(part_views[s], part);
        side = bound->find(side_keys[s]);   // the selection may have made it anew
        if (!side) continue;
        f32 scale[3] = {1.0f, 1.0f, 1.0f};
        (void)side->get_point("scale", scale);
        set_slider(scale_views[s], scale_labels[s], percent(clamped(scale[0], 0.7f, 1.0f)));
        // Both sides share the two shape sliders. handle writes a change to both antlers; when the
        // stored values differ, the right side is shown last and decides what the sliders display.
        const f32 typicality = clamped(side->get_real("typicality", 0.5f), 0.0f, 1.0f);
        const f32 atypicality = clamped(side->get_real("atypicality", 0.5f), 0.0f, 1.0f);
        set_slider(typicality_view, typicality_label_view, static_cast<i32>(std::lround(typicality * shape_steps)));
        set_slider(atypicality_view, atypicality_label_view, static_cast<i32>(std::lround(atypicality * shape_steps)));
    }
}

void eanimalhdl_t::normalise_factors()
{
    res_lock_t defs(game_def_path, def_flags);
    const auto* pool = defs.get<def_pool_t>();
    char path[path_size];
    (void)std::snprintf(path, sizeof path, "species.%s.%s.ai_presets.default", bound->get_dvalue("species", ""),
                        bound->get_dvalue("type", ""));
    const def_obj_t* preset = pool ? pool->find(path) : nullptr;
    // Each factor comes from the first source that has it: the animal, the type's "default"
    // preset, then the table's default position. Passing through a position also clamps the value
    // and snaps it to a slider step: with a range of 0 to 100 and a scale of 1, 0.457 becomes
    // position 46 and is written back as 0.46.
    for (u32 k = 0; k < animal_factor_count; ++k) {
        const factor_def_t& row = animal_factor_table[k];
        i32 position = row.def;
        // Asking for the raw value tells a missing key from a stored zero, which get_real alone
        // would not.
        if (bound->get_value(row.key))
            position = value_to_position(row, bound->get_real(row.key));
        else if (preset && preset->get_value(row.key))
            position = value_to_position(row, preset->get_real(row.key));
        (void)write_position(bound, row, position);
    }
}

void eanimalhdl_t::show_factors()
{
    // handler also calls this after the pop-up closes, when a record need not be bound any more.
    if (!bound) return;
    for (u32 k = 0; k < animal_factor_count; ++k) {
        const factor_def_t& row = animal_factor_table[k];
        switch (factor_kind_of(k)) {
        case factor_kind_t::perception:
        case factor_kind_t::need:
            if (auto* slider = dynamic_cast<ui_slider_t*>(view_of(factor_view_base + k)))
                (void)slider->set_value(stored_position(row, bound), false);
            break;
        case factor_kind_t::reaction_factor: {
            // Within a triple the fade directly follows its factor, so for factor row 4 this is
            // row 5.
            const factor_def_t& fade = animal_factor_table[k + 1];
            // A factor of 0.5 with a fade of 0.25 reads "+0.50/-0.25"; a missing key shows the
            // value of the row's default position.
            char text[64];
            (void)std::snprintf(text, sizeof text, "+%.02f/-%.02f",
                                static_cast<double>(bound->get_real(row.key, factor_value(row, row.def))),
                                static_cast<double>(bound->get_real(fade.key, factor_value(fade, fade.def))));
            if (ui_view_t* button = view_of(factor_view_base + k)) (void)button->set_value("value", text);
            break;
        }
        case factor_kind_t::reaction_fade: break;   // edited with its factor in the pop-up
        }
    }
}

// ---- The user's changes -------------------------------------------------------------------------

bool eanimalhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    // The base class sees each event first, and its answer is returned for whatever this dialog
    // does not deal with.
    const bool handled = basehdl_t::handle(view, code, param);
    // Handled before the null checks on view and bound, so Escape works without either.
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape) {
        // Escape is the close button's press, so the same code runs as for a click.
        if (auto* button = dynamic_cast<ui_button_t*>(view_of(close_view)))
            button->press();
        else
            (void)ui_whide(window_item);
        return true;
    }
    if (!view) return handled;
    // From here on ids are compared, not views, so that a drop-down and its inner list count as
    // one control.
    const u32 id = control_id(view);
    if (id == close_view && code == ui_act_activate) {
        (void)ui_whide(window_item);
        return true;
    }
    // Closing works without a record; everything below reads or writes one.
    if (!bound) return handled;
    if (id == name_view && code == ui_act_validate && param) {
        // Names are words of letters, digits and '_', so that scripts and look-ups can name them.
        for (const char* c = param->text.text ? param->text.text : ""; *c; ++c) {
            // A bad character only clears accept and nothing here sets it, so an earlier refusal
            // stands. "Old_Buck7" passes, "old buck" fails at the space, and an empty name is not
            // refused.
            const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
            if (!letter && !(*c >= '0' && *c <= '9') && *c != '_') param->text.accept = false;
        }
        return true;
    }
    if (id == name_view && code == ui_act_text_changed && param) {
        (void)bound->set_value("name", param->text.text ? param->text.text : "");
        return true;
    }
    if (code == ui_act_item_selected && param) {
        // The text of an item is its key, not the label shown; a null text is stored as the empty
        // string.
        const char* key = param->item.text ? param->item.text : "";
        switch (id) {
        case species_view: choose_species(key); return true;
        case mate_view: (void)bound->set_value("mate", key); return true;
        case type_view: choose_type(key); return true;
        case preset_view: choose_preset(key); return true;
        case left_part_view:
        case right_part_view: choose_part(id, key); return true;
        default: return handled;
        }
    }
    if (code != ui_act_activate) return handled;
    // For the sliders below this is the knob position; a missing param counts as 0.
    const i32 position = param ? param->value : 0;
    switch (id) {
    case script_view: (void)open_script_editor(); return true;
    case bonus_view: (void)bound->set_bool("bonus_tag", param && param->checked); return true;
    case scale_view: {
        // Each component a little apart, so that no two animals of one size look cast alike.
        const f32 v = static_cast<f32>(position) * 0.01f;
        f32 scale[3];
        // The random factor lies between 0.97 and 1.03 and is drawn anew for each axis, so
        // position 100 stores three different numbers from 0.97 to 1.03.
        for (f32& c : scale) c = v * (1.03f - 0.06f * host->sys_rand());
        (void)bound->set_point("scale", scale);
        set_percent_label(scale_label_view, position);
        return true;
    }
    case left_scale_view:
    case right_scale_view: {
        const bool left = id == left_scale_view;
        const f32 v = static_cast<f32>(position) * 0.01f;
        // Unlike the body, an antler is scaled evenly on all three axes, so its slider reads back
        // exactly what was set.
        const f32 scale[3] = {v, v, v};
        if (def_obj_t* side = bound->find(side_keys[left ? 0 : 1])) (void)side->set_point("scale", scale);
        set_percent_label(left ? left_scale_label_view : right_scale_label_view, position);
        return true;
    }
    case typicality_view:
    case atypicality_view: {
        const bool typical = id == typicality_view;
        // One slider changes both antlers; a side the animal does not have is skipped, not
        // created.
        for (const char* side_key : side_keys)
            if (def_obj_t* side = bound->find(side_key))
                (void)side->set_real(typical ? "typicality" : "atypicality", static_cast<f32>(position) / shape_steps);
        set_percent_label(typical ? typicality_label_view : atypicality_label_view, position);
        return true;
    }
    default: break;
    }
    if (id >= factor_view_base && id < factor_view_base + animal_factor_count) {
        // View 604 is row 4, a reaction factor, and opens the pop-up on its group's first row, 3.
        // View 621 is row 21, a perception, and its position is written directly.
        const u32 k = id - factor_view_base;
        const factor_kind_t kind = factor_kind_of(k);
        if (kind == factor_kind_t::reaction_factor || kind == factor_kind_t::reaction_fade)
            (void)open_factor_popup(k);
        else
            (void)write_position(bound, animal_factor_table[k], position);
        return true;
    }
    return handled;
}

void eanimalhdl_t::choose_species(const char* key)
{
    (void)bound->set_value("species", key);
    // The new species is already on the record here. The type list is filled next and the record's
    // type selected in it, which leads on to choose_type.
    res_lock_t defs(game_def_path, def_flags);
    const auto* pool = defs.get<def_pool_t>();
    char path[path_size];
    (void)std::snprintf(path, sizeof path, "species.%s", key);
    const def_obj_t* species = pool ? pool->find(path) : nullptr;
    if (!species) {
        error("cannot find %s", path);
        return;
    }
    (void)fill_list_from_def(type_view, species, is_species_type);
    (void)select_list_text(type_view, bound->get_dvalue("type", ""));
}

void eanimalhdl_t::choose_type(const char* key)
{
    (void)bound->set_value("type", key);
    // The lock has to outlast the whole method, since parts, beams and presets all point into the
    // definitions.
    res_lock_t defs(game_def_path, def_flags);
    const auto* pool = defs.get<def_pool_t>();
    const char* species = bound->get_dvalue("species", "");
    char path[path_size];

    // The antlers: a type whose parts hold main beams offers them on both sides; any other has no
    // antler controls and its animals no antlers.
    (void)std::snprintf(path, sizeof path, "species.%s.%s.antler_parts", species, key);
    const def_obj_t* parts = pool ? pool->find(path) : nullptr;
    const def_obj_t* beams = parts ? parts->find("beams") : nullptr;
    // "simple_beams" is consulted only when the type has antler parts but no "beams".
    if (parts && !beams) beams = parts->find("simple_beams");
    const u32 part_views[2] = {left_part_view, right_part_view};
    const u32 scale_views[2] = {left_scale_view, right_scale_view};
    for (u32 s = 0; s < 2; ++s) {
        if (ui_view_t* list = view_of(part_views[s])) list->activate(beams != nullptr);
        if (ui_view_t* slider = view_of(scale_views[s])) slider->activate(beams != nullptr);
        if (!beams) {
            (void)bound->remove_object(side_keys[s]);
            continue;
        }
        (void)fill_list_from_def(part_views[s], beams, nullptr);
        // A side that does not exist yet asks for "part00"; that selection arrives in choose_part,
        // which creates the side with its starting values.
        const def_obj_t* side = bound->find(side_keys[s]);
        char part[32];
        (void)std::snprintf(part, sizeof part, "part%02d", side ? side->get_int("main_beam_index") : 0);
        (void)select_list_text(part_views[s], part);
    }
    // Only measured antlers score by their shape: the typicality sliders go with that.
    const bool measured = parts && std::strcmp(parts->get_dvalue("score_type", ""), "measured") == 0;
    if (ui_view_t* slider = view_of(typicality_view)) slider->activate(measured);
    if (ui_view_t* slider = view_of(atypicality_view)) slider->activate(measured);

    (void)std::snprintf(path, sizeof path, "species.%s.%s.ai_presets", species, key);
    const def_obj_t* presets = pool ? pool->find(path) : nullptr;
    (void)fill_list_from_def(preset_view, presets, nullptr);
    // When the user picks a type, this selection reaches choose_preset and replaces the animal's
    // factors. During on_wshow the same selection is stopped there by suppress_selection.
    if (presets)
        (void)select_list_text(preset_view, bound->get_dvalue("aipreset", ""));
    else
        error("cannot find %s", path);

    (void)std::snprintf(path, sizeof path, "species.%s.%s", species, key);
    // Copies a property of the type onto the animal. A type without a category gives false; a type
    // that is not found leaves the flag as it was.
    if (const def_obj_t* type = pool ? pool->find(path) : nullptr)
        (void)bound->set_bool("mountain_animal", strcasecmp(type->get_dvalue("navigation_category", ""), "mountain") == 0);
}

void eanimalhdl_t::choose_preset(const char* key)
{
    // Returns before anything is written, so filling the dialog changes neither "aipreset" nor the
    // factors.
    if (suppress_selection) return;
    (void)bound->set_value("aipreset", key);
    res_lock_t defs(game_def_path, def_flags);
    const auto* pool = defs.get<def_pool_t>();
    char path[path_size];
    (void)std::snprintf(path, sizeof path, "species.%s.%s.ai_presets.%s", bound->get_dvalue("species", ""),
                        bound->get_dvalue("type", ""), key);
    const def_obj_t* preset = pool ? pool->find(path) : nullptr;
    // The record keeps the new preset key, but its factors stay as they were.
    if (!preset) {
        error("cannot find %s", path);
        return;
    }
    for (u32 k = 0; k < animal_factor_count; ++k) {
        const factor_def_t& row = animal_factor_table[k];
        // Unlike normalise_factors, the animal's own value is not considered. A factor the preset
        // leaves out goes to the table default, so nothing of the former preset or of hand-made
        // changes remains.
        const i32 position = preset->get_value(row.key) ? value_to_position(row, preset->get_real(row.key)) : row.def;
        (void)write_position(bound, row, position);
    }
    show_factors();
}

void eanimalhdl_t::choose_part(u32 list_view, const char* key)
{
    // Main beam parts are named "part" and their index in two digits or more.
    if (strncasecmp(key, "part", 4) != 0 || !key[4]) return;
    // The base is fixed at 10, so the leading zero of "part07" does not make it octal and the
    // index is 7. Trailing characters, as in "part7x", leave end short of the terminator and the
    // key is refused.
    char* end = nullptr;
    const long index = std::strtol(key + 4, &end, 10);
    // The upper limit keeps the later cast to i32 in range where long has 64 bits.
    if (*end || index < 0 || index > 0x7fffffff) return;
    const char* side_key = side_keys[list_view == left_part_view ? 0 : 1];
    def_obj_t* side = bound->find(side_key);
    // Starting values are set only when the side is created. Picking another part later changes
    // just the beam index and keeps the antler's seed, scale and shape.
    if (!side) {
        side = bound->find(side_key, -1, true);
        if (!side) return;
        const f32 one[3] = {1.0f, 1.0f, 1.0f};
        const f32 zero[3] = {0.0f, 0.0f, 0.0f};
        (void)side->set_int("seed", static_cast<i32>(host->sys_rand() * seed_range));
        (void)side->set_real("typicality", 1.0f);
        (void)side->set_real("atypicality", 1.0f);
        (void)side->set_point("scale", one);
        (void)side->set_point("rotation", zero);
    }
    (void)side->set_int("main_beam_index", static_cast<i32>(index));
}

// ---- Hand-overs -----------------------------------------------------------------------------------

bool eanimalhdl_t::open_factor_popup(u32 row)
{
    // The pop-up works on a whole group, so the row is first taken back to its perception row: 4
    // or 5 becomes 3.
    c_item_t* popup = efactfadehdl_t::open(bound, owner, factor_group_row(row));
    if (!popup) return false;
    // The former reference is released only once the new pop-up exists; when opening fails,
    // factor_popup stays as it was.
    item_ref_reset(&factor_popup);
    factor_popup = popup;
    return true;
}

bool eanimalhdl_t::open_script_editor()
{
    game_bridge_t* bridge = game_get_bridge();
    if (!bound || !bridge) {
        // The message names what is missing: with an animal bound it can only be the running
        // world.
        host->error("[eanimalhdl_t::open_script_editor] %s without %s", script_name, bound ? "a running world" : "an animal");
        return false;
    }
    c_item_t* item = bridge->find_window(dialog_group, script_name);
    // The window is inserted once and found by name afterwards, so later openings reuse it.
    if (!item) item = bridge->insert_window(dialog_group, script_name, dialog_layer, script_layout, 0);
    const ui_window_t* script_window = ui_window_of(item);
    // The general property handler type is enough here, because all that is asked of the editor is
    // to bind the record.
    auto* editor = script_window ? dynamic_cast<eprophdl_t*>(script_window->get_handler()) : nullptr;
    if (!editor) {
        host->error("[eanimalhdl_t::open_script_editor] %s gives no script editor", script_layout);
        // A window with the wrong handler is hidden again so that it does not stay on screen with
        // no record bound.
        if (item) (void)ui_whide(item);
        return false;
    }
    // A window inserted now was shown before it was bound: shown again, it reads its animal.
    (void)ui_whide(item);
    editor->bind(bound, owner);
    // Must be set before this dialog is hidden: on_whide reads it to decide whether to run the
    // base class's hide, and on_wshow reads it to skip refilling on the return.
    script_open = 1;
    (void)ui_whide(window_item);
    (void)ui_wshow(item, 0);
    // Told last, when the script window is already bound and showing.
    if (auto* main = owner ? dynamic_cast<emainhdl_t*>(entity_of(owner)) : nullptr) main->hand_over_dialog(item);
    return true;
}

bool eanimalhdl_t::return_from_script(c_item_t* owner_item)
{
    game_bridge_t* bridge = game_get_bridge();
    // Needs no handler object from the caller: the dialog is looked up by its group and name, and
    // a missing world or window ends as null.
    c_item_t* item = bridge ? bridge->find_window(dialog_group, dialog_name) : nullptr;
    const eanimalhdl_t* dialog = of(item);
    // Only a dialog that handed over comes back: a closed one stays closed.
    if (!dialog || !dialog->script_open) return false;
    (void)ui_wshow(item, 0);
    if (auto* main = owner_item ? dynamic_cast<emainhdl_t*>(entity_of(owner_item)) : nullptr)
        main->hand_over_dialog(item);
    // Showing the dialog lets on_wshow clear script_open, so a second call without a new hand-over
    // answers false.
    return true;
}
