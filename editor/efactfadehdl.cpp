/*
 * Edits two neighbouring rows of the animal factor table through a pair of sliders, writing the
 * values into whatever object is bound. open is the way in: it finds or creates the window, sets
 * the row, binds the object and only then shows the window, because on_wshow reads both. After
 * that handle converts slider positions into values, stores them and renews the text beside the
 * slider.
 */
#include "editor/efactfadehdl.h"

#include <cstdio>

#include "editor/animal_vocabulary.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr const char* popup_group = "edit_dlg_02";
constexpr const char* popup_name = "animal_fact/fade";
constexpr const char* popup_layout = "/ui/efactfade.esc";
constexpr i32 popup_layer = 2;   // above the dialogs that open it

ui_view_t* view_in(const ui_window_t* window, u32 id)
{
    return window && window->root ? window->root->find_component(id, false) : nullptr;
}

}  // namespace

efactfadehdl_t::efactfadehdl_t() = default;

void efactfadehdl_t::on_wcreate()
{
    eprophdl_t::on_wcreate();
    (void)set_accept_id(close_view);
    (void)set_silent_id(fact_slider_view);
    (void)set_silent_id(fade_slider_view);
}

void efactfadehdl_t::on_wshow()
{
    ui_handler_t::on_wshow();
    show_row(fact_slider_view, fact_text_view, row + 1);
    show_row(fade_slider_view, fade_text_view, row + 2);
}

bool efactfadehdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool handled = basehdl_t::handle(view, code, param);
    // Tested before the view is, so Escape works even when the key arrives without a view.
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape) {
        // Escape is the close button's press, so the same code runs as for a click.
        auto* button = dynamic_cast<ui_button_t*>(view_in(window, close_view));
        if (button)
            button->press();
        else
            (void)ui_whide(window_item);
        return true;
    }
    if (!view || code != ui_act_activate) return handled;
    if (view->id == close_view) {
        (void)ui_whide(window_item);
        return true;
    }
    // Zero can stand for "neither slider" because the two rows are row + 1 and row + 2. With row
    // at 4, the fact slider edits row 5 and the fade slider row 6.
    const u32 table_row = view->id == fact_slider_view ? row + 1 : view->id == fade_slider_view ? row + 2 : 0;
    if (table_row == 0 || !param) return handled;
    const factor_def_t& def = animal_factor_table[table_row];
    const f32 value = position_to_value(def, param->value);
    if (bound) (void)bound->set_real(def.key, value);
    // Relies on a text view's id being its slider's id plus one: 10 and 11, 20 and 21.
    show_value(view->id + 1, value);
    return true;
}

bool efactfadehdl_t::set_row(u32 perception_row)
{
    // The bound is tested first, so the kinds are asked only for rows inside the table. With 30
    // rows, row 28 is refused because its fade would be row 30.
    if (perception_row + 2 >= animal_factor_count || factor_kind_of(perception_row + 1) != factor_kind_t::reaction_factor ||
        factor_kind_of(perception_row + 2) != factor_kind_t::reaction_fade)
        return false;
    row = perception_row;
    return true;
}

c_item_t* efactfadehdl_t::open(def_obj_t* holder, c_item_t* owner_item, u32 perception_row)
{
    game_bridge_t* bridge = game_get_bridge();
    if (!holder || !bridge) {
        // The message names what is lacking: the object if holder is null, otherwise the running
        // world.
        host->error("[efactfadehdl_t::open] %s without %s", popup_name, holder ? "a running world" : "an object");
        return nullptr;
    }
    c_item_t* item = bridge->find_window(popup_group, popup_name);
    if (!item) item = bridge->insert_window(popup_group, popup_name, popup_layer, popup_layout, ui_show_modal);
    // A window found under this name but run by another handler type gives null here and is hidden
    // again below.
    efactfadehdl_t* popup = of(item);
    if (!popup) {
        host->error("[efactfadehdl_t::open] %s gives no fact and fade pop-up", popup_layout);
        if (item) (void)ui_whide(item);
        return nullptr;
    }
    if (!popup->set_row(perception_row)) {
        host->error("[efactfadehdl_t::open] row %u is no stimulus's perception", perception_row);
        return nullptr;
    }
    // A window inserted now was shown before it was bound: shown again, it reads its object.
    (void)ui_whide(item);
    popup->bind(holder, owner_item);
    (void)ui_wshow(item, ui_show_modal);
    // This reference belongs to the caller, who must drop it.
    host->ci_inc_refs(item);
    return item;
}

efactfadehdl_t* efactfadehdl_t::of(const c_item_t* window)
{
    const ui_window_t* w = ui_window_of(window);
    return w ? dynamic_cast<efactfadehdl_t*>(w->get_handler()) : nullptr;
}

void efactfadehdl_t::show_row(u32 slider_view, u32 text_view, u32 table_row)
{
    const factor_def_t& def = animal_factor_table[table_row];
    const i32 position = stored_position(def, bound);
    if (auto* slider = dynamic_cast<ui_slider_t*>(view_in(window, slider_view))) {
        // The limits come from the table row and go in before the position, since the same slider
        // serves a different row when another stimulus is opened.
        slider->min_value = def.min;
        slider->max_value = def.max;
        (void)slider->set_value(position, false);
    }
    // The text tells the stored value as it stands; a missing key is the row's default.
    const bool stored = bound && bound->get_value(def.key);
    show_value(text_view, stored ? bound->get_real(def.key) : position_to_value(def, position));
}

void efactfadehdl_t::show_value(u32 text_view, f32 value)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, "%.02f", static_cast<double>(value));
    // Two decimals are shown, so 0.756 reads "0.76"; the stored value is not rounded by this.
    if (ui_view_t* view = view_in(window, text_view)) (void)view->set_value("value", text);
}
