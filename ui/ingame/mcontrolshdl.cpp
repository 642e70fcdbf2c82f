/*
 * Edits the key bindings and mouse settings of the options menu. load_options() copies the host's
 * bindings and variables into the shared control_set and the tab's fields, the views change those
 * copies, and apply_options() writes them back or revert_options() restores what loading took
 * away. Rebinding spans several frames: start_capture() opens a pop-up, handler() polls it and a
 * possible conflict question, and finish_capture() stores or drops the input. The fields
 * rebinding, captured and capture_window hold that state, and refresh_views() redraws from the
 * copies after a change.
 */
#include "ui/ingame/mcontrolshdl.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/base/checked_format.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/console.h"
#include "tolv/inp_types.h"
#include "tolv/ui_window.h"
#include "ui/ingame/minformerhdl.h"

namespace {

// A row whose current triggers start as its defaults.
constexpr ctrl_binding_t row(i32 category, const char* label, i32 action, i32 trigger1, i32 trigger2)
{
    return {category, label, action, "", trigger1, trigger2, trigger1, trigger2, -1, -1};
}

// One table, edited in place and reachable through mcontrols_set(); a row's index in it serves as
// its id in the list views. A row's first number picks its category label and hint, so row(3, ...)
// stands under "@@mm_catother@@". A trigger of -1 means none.
ctrl_set_t control_set = {
    "default",
    ctrl_row_count,
    ctrl_category_count,
    {"@@mm_catmovement@@", "@@mm_cathunt@@", "@@mm_cat3rdcam@@", "@@mm_catother@@", ""},
    {"@@mt_oc_catmovement@@", "@@mt_oc_cathunt@@", "@@mt_oc_cat3rdcam@@", "@@mt_oc_catother@@", ""},
    {
        row(0, "@@g_oc_forward@@", 100, 17, 200),
        row(0, "@@g_oc_backward@@", 101, 31, 208),
        row(0, "@@g_oc_strafeleft@@", 105, 30, -1),
        row(0, "@@g_oc_straferight@@", 106, 32, -1),
        row(0, "@@g_oc_run@@", 104, 42, 54),
        row(0, "@@g_oc_runtoggle@@", 109, 58, -1),
        row(0, "@@g_oc_turnleft@@", 102, 203, -1),
        row(0, "@@g_oc_turnright@@", 103, 205, -1),
        row(0, "@@g_oc_lookup@@", 107, 201, -1),
        row(0, "@@g_oc_lookdown@@", 108, 209, -1),
        row(0, "@@g_oc_stand@@", 120, 59, -1),
        row(0, "@@g_oc_crouch@@", 121, 60, -1),
        row(0, "@@g_oc_prone@@", 122, 61, -1),
        row(1, "@@g_oc_weapfire@@", 130, 33, 262),
        row(1, "@@g_oc_weapload@@", 131, 19, -1),
        row(1, "@@g_oc_weapuse@@", 132, 57, -1),
        row(1, "@@g_oc_weapcycle@@", 133, 34, -1),
        row(1, "@@g_oc_weapirons@@", 134, 23, 264),
        row(1, "@@g_oc_zoomin@@", 135, 78, 270),
        row(1, "@@g_oc_zoomout@@", 136, 74, 271),
        row(1, "@@g_oc_incelevation@@", 137, 51, -1),
        row(1, "@@g_oc_decelevation@@", 138, 52, -1),
        row(1, "@@g_oc_rstelevation@@", 139, 53, -1),
        row(1, "@@g_oc_itemuse@@", 140, 45, -1),
        row(1, "@@g_oc_itemprev@@", 141, 44, -1),
        row(1, "@@g_oc_itemnext@@", 142, 46, -1),
        row(1, "@@g_oc_activate@@", 143, 28, -1),
        row(1, "@@g_oc_photopose@@", 156, 20, -1),
        row(2, "@@g_oc_3rdperson@@", 124, 156, -1),
        row(2, "@@g_oc_vrotleft@@", 150, 75, -1),
        row(2, "@@g_oc_vrotright@@", 151, 77, -1),
        row(2, "@@g_oc_vzoomin@@", 154, 55, -1),
        row(2, "@@g_oc_vzoomout@@", 155, 181, -1),
        row(3, "@@g_oc_ingamemenu@@", ctrl_action_fixed, 1, -1),
        row(3, "@@g_oc_ingamescore@@", ctrl_action_fixed, 63, -1),
        row(3, "@@g_oc_gamepause@@", ctrl_action_fixed, 69, -1),
        row(3, "@@g_oc_mapmark@@", ctrl_action_fixed, 65, -1),
        row(3, "@@g_oc_mapclear@@", ctrl_action_fixed, 66, -1),
        row(3, "@@g_oc_screenshot@@", ctrl_action_fixed, 88, -1),
    },
};

// The two factors are close inverses, not exact ones: step 10 is stored as 0.330033, which times
// 30.3 gives 9.9999999, and load_options() rounds that back to 10.
constexpr f32 sensitivity_to_slider = 30.3f;       // m_sensitivity to slider steps
constexpr f32 slider_to_sensitivity = 0.0330033f;  // and back
constexpr i32 joystick_code = inp_joystick_code;   // joystick n's device is this + n
constexpr i32 capture_layer = 2;                    // above the options menu
constexpr const char* yes_no[2] = {"@@mm_no@@", "@@mm_yes@@"};
constexpr i32 choice_count = 2;

bool command_row(const ctrl_binding_t& r)
{
    return r.action == ctrl_action_command || r.action == ctrl_action_privileged_command;
}

// A variable's text: its value, or with defaults its default; null when the host lacks it.
const char* var_text(const char* name, bool defaults)
{
    const cvar_t* var = host->cvar_get(name);
    if (!var) return nullptr;
    if (!defaults) return cvar_t::get_value(var);
    while (var->link && var->link != var) var = var->link;
    // The link chain is followed to its end first, a self-link counting as the end, so a linked
    // name yields the default of the variable it stands for.
    return var->default_value;
}

i32 var_int(const char* name, bool defaults = false)
{
    const char* text = var_text(name, defaults);
    return text ? static_cast<i32>(std::strtol(text, nullptr, 10)) : 0;
}

void set_var(const char* name, const char* value)
{
    if (cvar_t* var = host->cvar_get(name)) (void)cvar_t::set(var, value);
}

// The trigger as a player reads it ("Up arrow", not its binding name "UARROW"); null for none.
const char* trigger_name(i32 code)
{
    if (code < 0) return nullptr;
    const inp_trigger_t* trigger = host->_inp_get_trigger_code(code);
    return trigger ? trigger->label : nullptr;
}

void set_text(ui_view_t* view, const char* text)
{
    if (view && !view->set_value("value", text)) (void)view->set_value("text", text);
}

}  // namespace

ctrl_set_t* mcontrols_set()
{
    return &control_set;
}

mcontrolshdl_t::mcontrolshdl_t()
{
    set_name[0] = '\0';
}

void mcontrolshdl_t::on_wcreate()
{
    optionstabhdl_t::on_wcreate();
    set_count = 0;
    current_set = -1;
    set_name[0] = '\0';
    // For this setting and the two below, -1 means not loaded yet; load_options() then fetches it
    // in whatever mode it is called.
    sensitivity = -1;
    invert = -1;
    filter = -1;
    joy_choice = joy_count = joy_steer_axis = joy_accelerate_axis = joy_brake_axis = -1;
    joy_direction1 = joy_direction2 = -2;
    for (i32& v : joy_dead_zones) v = -1;
    for (i32& v : joy_toggles) v = -1;
    for (i32& v : joy_sliders) v = -1;
    loaded_joystick = 0;
    close_capture_window();
    rebinding = -1;
    captured = -1;
    conflict = 0;
    for (u32 id : {mcontrols_sensitivity_view, 702u, 503u, 513u, 523u}) (void)set_silent_id(id);
    if (ui_view_t* panel = window ? window->find_view(mcontrols_joystick_view) : nullptr) panel->show(false);
}

void mcontrolshdl_t::on_wdestroy()
{
    // The tab holds a counted reference on an open pop-up, which would stay behind if it were not
    // dropped here.
    close_capture_window();
    optionstabhdl_t::on_wdestroy();
}

i32 mcontrolshdl_t::confirm_options()
{
    return options_confirm_ready;
}

void mcontrolshdl_t::fill_categories()
{
    auto* list = window ? dynamic_cast<ui_list_t*>(window->find_view(mcontrols_categories_view)) : nullptr;
    if (!list) return;
    list->clear();
    for (u32 c = 0; c < control_set.category_count; ++c) {
        ui_list_item_t item;
        item.pml = control_set.category_labels[c];
        item.text = control_set.category_hints[c];
        item.data = c;
        item.mask = ui_item_pml | ui_item_text | ui_item_data;
        (void)list->insert_item(&item, list->item_count());
    }
    const bool was_mute = mute;
    mute = true;   // chosen by the tab, not the player: no click
    (void)list->select_item(0, true);
    mute = was_mute;
}

void mcontrolshdl_t::select_category(i32 index)
{
    category = index;
    auto* labels = window ? dynamic_cast<ui_list_t*>(window->find_view(mcontrols_labels_view)) : nullptr;
    auto* triggers = window ? dynamic_cast<ui_list_t*>(window->find_view(mcontrols_triggers_view)) : nullptr;
    if (labels) labels->clear();
    if (triggers) triggers->clear();
    // Both lists get the category's rows in table order, so line n of one belongs to line n of the
    // other; refresh_views() relies on the same order.
    for (u32 i = 0; i < control_set.row_count; ++i) {
        const ctrl_binding_t& r = control_set.rows[i];
        if (r.category != index) continue;
        if (labels) {
            ui_list_item_t item;
            item.pml = r.label;
            item.text = r.label;
            item.data = i;
            item.mask = ui_item_pml | ui_item_text | ui_item_data;
            (void)labels->insert_item(&item, labels->item_count());
        }
        if (triggers) {
            ui_list_item_t item;
            item.pml = "<will be refreshed>";
            item.text = "<will be refreshed>";
            item.data = i;
            item.active = r.action != ctrl_action_fixed;
            item.mask = ui_item_pml | ui_item_text | ui_item_data | ui_item_active;
            (void)triggers->insert_item(&item, triggers->item_count());
        }
    }
    refresh_views(mcontrols_refresh_triggers);
}

void mcontrolshdl_t::trigger_text(const ctrl_binding_t& r, char* out, size_t size) const
{
    const bool fixed = r.action == ctrl_action_fixed;
    // Fixed rows are named from their defaults, which this tab never writes.
    const char* first = trigger_name(fixed ? r.default_trigger1 : r.trigger1);
    const char* second = trigger_name(fixed ? r.default_trigger2 : r.trigger2);
    // A lone second trigger moves to the front, so triggers (-1, 57) read as one name instead of a
    // pair with a gap.
    if (!first) {
        first = second;
        second = nullptr;
    }
    if (!first) std::snprintf(out, size, "%s", "@@g_oc_notrigger@@");
    else if (!second) std::snprintf(out, size, "%s", first);
    else (void)checked_format(out, size, "@@g_oc_primaryplussecondary@@", {first, second});
}

void mcontrolshdl_t::refresh_views(i32 parts)
{
    if (!window) return;
    if (parts & mcontrols_refresh_mouse) {
        if (auto* slider = dynamic_cast<ui_slider_t*>(window->find_view(mcontrols_sensitivity_view))) {
            slider->min_value = sensitivity_min;
            slider->max_value = sensitivity_max;
            (void)slider->set_value(sensitivity, false);
        }
        set_text(window->find_view(mcontrols_invert_view), yes_no[invert == 1 ? 1 : 0]);
        set_text(window->find_view(mcontrols_filter_view), yes_no[filter == 1 ? 1 : 0]);
    }
    if (parts & mcontrols_refresh_triggers) {
        auto* triggers = dynamic_cast<ui_list_t*>(window->find_view(mcontrols_triggers_view));
        if (!triggers) return;
        u32 n = 0;
        for (u32 i = 0; i < control_set.row_count && n < triggers->item_count(); ++i) {
            const ctrl_binding_t& r = control_set.rows[i];
            if (r.category != category) continue;
            char text[256];
            trigger_text(r, text, sizeof text);
            ui_list_item_t item;
            item.pml = text;
            item.text = text;
            // Data and active state are left out of the mask, so the row index and the fixed mark
            // set by select_category() stay.
            item.mask = ui_item_pml | ui_item_text;
            (void)triggers->set_item(n++, &item);
        }
    }
}

void mcontrolshdl_t::load_joystick()
{
    loaded_joystick = var_int("i_joystick1");
    // Without a joystick the axes and dead zones are not read; revert_options() stops at the same
    // test and so does not use them.
    if (loaded_joystick <= 0) return;
    // Registered by no part of the game yet: missing, they read as 0.
    loaded_steer_axis = var_int("g_steer_axis");
    loaded_accelerate_axis = var_int("g_accelerate_axis");
    loaded_brake_axis = var_int("g_brake_axis");
    const i32 device = joystick_code + loaded_joystick;
    auto zone = [device](i32 axis) {
        // Dead zones are kept as whole hundredths, 0.25 as 25, and an axis outside 0 to 15 counts
        // as zone 0 without asking the host.
        return axis >= 0 && axis <= 15 ? static_cast<i32>(std::lround(host->inp_joy_get_dead_zone(device, axis) * 100.0f)) : 0;
    };
    loaded_accelerate_zone = zone(loaded_accelerate_axis);
    loaded_brake_zone = zone(loaded_brake_axis);
    loaded_steer_zone = zone(loaded_steer_axis);
}

void mcontrolshdl_t::load_options(i32 mode)
{
    // Loading the current state reads everything from the host, loading the defaults touches the
    // chosen category and the mouse settings, and a further mode fills in just what has not been
    // loaded yet.
    const bool current = mode == options_load_current;
    const bool defaults = mode == options_load_defaults;
    if (current) {
        for (u32 i = 0; i < control_set.row_count; ++i) {
            ctrl_binding_t& r = control_set.rows[i];
            if (r.action >= 0) {
                // Cleared first, so a row whose impulse or triggers are not found ends up unbound
                // rather than with old values.
                r.trigger1 = r.trigger2 = -1;
                const inp_impulse_t* impulse = host->_inp_get_impulse_code(r.action, 0);
                if (!impulse) continue;
                // The second search resumes after the first hit, so at most two triggers are kept
                // for an action.
                const inp_trigger_t* first = host->_inp_search_trigger_impulse(impulse, nullptr);
                const inp_trigger_t* second = first ? host->_inp_search_trigger_impulse(impulse, first) : nullptr;
                if (first) r.trigger1 = first->code;
                if (second) r.trigger2 = second->code;
            } else if (command_row(r)) {
                // The loaded pair is a copy for revert_options(). It has to be taken before the
                // unbind below, after which the host no longer knows these triggers.
                r.trigger1 = r.trigger2 = r.loaded_trigger1 = r.loaded_trigger2 = -1;
                const inp_trigger_t* first = host->_inp_search_trigger_command(r.command, nullptr);
                const inp_trigger_t* second = first ? host->_inp_search_trigger_command(r.command, first) : nullptr;
                if (first) r.trigger1 = r.loaded_trigger1 = first->code;
                if (second) r.trigger2 = r.loaded_trigger2 = second->code;
                // Unbound while the tab works on it; apply or revert binds it again.
                (void)host->inp_unbind_command(r.command);
            }
        }
        load_joystick();
    }
    // Runs before the defaults are applied, because filling the categories also selects the first
    // one and the code below filters by category.
    if (current || current_set < 0) {
        set_count = 1;
        current_set = 0;
        std::snprintf(set_name, sizeof set_name, "%s", control_set.name);
        fill_categories();
    }
    if (defaults) {
        for (u32 i = 0; i < control_set.row_count; ++i) {
            ctrl_binding_t& r = control_set.rows[i];
            // Rows of other categories keep their edits. Nothing reaches the host until
            // apply_options().
            if (r.category != category) continue;
            r.trigger1 = r.default_trigger1;
            r.trigger2 = r.default_trigger2;
        }
    }
    if (current || defaults || sensitivity == -1) {
        sensitivity_min = mcontrols_sensitivity_min;
        sensitivity_max = mcontrols_sensitivity_max;
        const char* text = var_text("m_sensitivity", defaults);
        // A value of 0.5 becomes 15.15 and rounds to step 15, provided the range allows it; a
        // missing variable starts from 0 and is lifted to the minimum if that is higher.
        const f32 value = text ? std::strtof(text, nullptr) : 0.0f;
        // Rounded to the nearest step, then held in the slider's range: the value OK wrote is
        // a step times 0.0330033, which times 30.3 lies just below the step; truncated, 20 of
        // the 46 steps would each lose one at every OK.
        i32 steps = static_cast<i32>(std::lround(value * sensitivity_to_slider));
        if (steps < sensitivity_min) steps = sensitivity_min;
        if (steps > sensitivity_max) steps = sensitivity_max;
        sensitivity = steps;
    }
    if (current || defaults || invert == -1) invert = var_int("m_invert", defaults);
    if (current || defaults || filter == -1) filter = var_int("m_filter", defaults);
    refresh_views(mcontrols_refresh_all);
}

void mcontrolshdl_t::apply_options()
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(static_cast<f32>(sensitivity) * slider_to_sensitivity));
    set_var("m_sensitivity", text);
    std::snprintf(text, sizeof text, "%d", invert);
    set_var("m_invert", text);
    std::snprintf(text, sizeof text, "%d", filter);
    set_var("m_filter", text);
    for (u32 i = 0; i < control_set.row_count; ++i) {
        const ctrl_binding_t& r = control_set.rows[i];
        if (!r.label || !r.label[0]) continue;
        if (r.action >= 0) {
            // The old triggers have to go first: binding adds to what the impulse has, so a row
            // moved from 17 to 18 would otherwise still answer to 17.
            const inp_impulse_t* impulse = host->_inp_get_impulse_code(r.action, 0);
            (void)host->_inp_unbind_impulse(impulse);
            (void)host->_inp_bind_impulse(host->_inp_get_trigger_code(r.trigger1), impulse);
            (void)host->_inp_bind_impulse(host->_inp_get_trigger_code(r.trigger2), impulse);
        } else if (command_row(r)) {
            // No unbind is needed for commands, since load_options() already took them off their
            // triggers. Fixed rows match neither branch and are left alone.
            const bool privileged = r.action == ctrl_action_privileged_command;
            (void)host->_inp_bind_command(host->_inp_get_trigger_code(r.trigger1), r.command, privileged);
            (void)host->_inp_bind_command(host->_inp_get_trigger_code(r.trigger2), r.command, privileged);
        }
    }
}

void mcontrolshdl_t::revert_options()
{
    for (u32 i = 0; i < control_set.row_count; ++i) {
        const ctrl_binding_t& r = control_set.rows[i];
        // Impulse rows are skipped because the host's impulse bindings do not change until
        // apply_options(); commands were unbound by loading and have to be bound again.
        if (!command_row(r) || !r.label || !r.label[0]) continue;
        const bool privileged = r.action == ctrl_action_privileged_command;
        (void)host->_inp_bind_command(host->_inp_get_trigger_code(r.loaded_trigger1), r.command, privileged);
        (void)host->_inp_bind_command(host->_inp_get_trigger_code(r.loaded_trigger2), r.command, privileged);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", loaded_joystick);
    set_var("i_joystick1", text);
    if (loaded_joystick <= 0) return;
    const i32 device = joystick_code + loaded_joystick;
    // The two arrays run in the same order, and the loop turns hundredths back into a fraction, 25
    // into 0.25. An axis outside 0 to 15 is passed over, as in load_joystick().
    const i32 axes[3] = {loaded_accelerate_axis, loaded_brake_axis, loaded_steer_axis};
    const i32 zones[3] = {loaded_accelerate_zone, loaded_brake_zone, loaded_steer_zone};
    for (i32 k = 0; k < 3; ++k)
        if (axes[k] >= 0 && axes[k] <= 15) (void)host->_inp_joy_set_dead_zone(device, static_cast<f32>(zones[k]) * 0.01f, axes[k]);
}

void mcontrolshdl_t::start_capture(i32 row_index)
{
    if (capture_window || captured != -1) return;   // one question at a time
    if (row_index < 0 || row_index >= static_cast<i32>(control_set.row_count)) return;
    if (control_set.rows[row_index].action == ctrl_action_fixed) return;
    // Set before the window opens, and reset by finish_capture() if opening fails, so handler()
    // knows which row an input belongs to.
    rebinding = row_index;
    game_bridge_t* bridge = game_get_bridge();
    // With a bridge the window goes through it, without one straight to the UI;
    // close_capture_window() mirrors this choice.
    c_item_t* item = bridge ? bridge->insert_window(minformer_group, minformer_name, capture_layer, minformer_layout)
                            : ui_winsert(minformer_group, minformer_name, capture_layer, minformer_layout, true);
    minformerhdl_t* informer = minformerhdl_of(item);
    if (!informer) {
        host->error("[mcontrolshdl_t] cannot open the capture window %s", minformer_layout);
        // The item may exist without the expected handler. It is removed here, since
        // capture_window was not set and close_capture_window() would not find it.
        if (item && (!bridge || !bridge->remove_window(item))) (void)ui_wremove(item);
        finish_capture(false);
        return;
    }
    host->ci_inc_refs(item);   // dropped when the capture window goes
    capture_window = item;
    informer->start_key_capture();
    (void)ui_wshow(item, ui_show_modal);
}

void mcontrolshdl_t::close_capture_window()
{
    if (!capture_window) return;
    c_item_t* item = capture_window;
    capture_window = nullptr;
    game_bridge_t* bridge = game_get_bridge();
    // A window the bridge did not insert is reported by the bridge and still released.
    if (!bridge || !bridge->remove_window(item)) {
        if (ui_window_of(item)) (void)ui_wremove(item);
    }
    // Dropped last: the reference taken in start_capture() keeps the item valid through the calls
    // above.
    host->ci_dec_refs(item);
}

void mcontrolshdl_t::finish_capture(bool accept)
{
    if (accept && rebinding >= 0 && captured >= 0) {
        for (u32 i = 0; i < control_set.row_count; ++i) {
            // An input drives one row at most, so each other row that has it loses it, even those
            // the conflict question did not name.
            if (static_cast<i32>(i) == rebinding) continue;
            ctrl_binding_t& r = control_set.rows[i];
            if (r.trigger1 == captured) r.trigger1 = -1;
            if (r.trigger2 == captured) r.trigger2 = -1;
        }
        ctrl_binding_t& r = control_set.rows[rebinding];
        // A row with both places taken starts over with the new input alone. From (17, 200),
        // capturing 30 gives (30, -1), and capturing 17 next gives (30, 17).
        if (r.trigger1 != -1 && r.trigger2 != -1) r.trigger1 = r.trigger2 = -1;
        if (r.trigger1 == -1) r.trigger1 = captured;
        else if (captured != r.trigger1) r.trigger2 = captured;
    }
    // Deselected so that the same row can be picked again for its second trigger.
    if (auto* triggers = window ? dynamic_cast<ui_list_t*>(window->find_view(mcontrols_triggers_view)) : nullptr)
        (void)triggers->select_item(-1, false);
    captured = -1;
    rebinding = -1;
    conflict = 0;
    refresh_views(mcontrols_refresh_all);
}

void mcontrolshdl_t::handler()
{
    optionstabhdl_t::handler();
    if (capture_window) {
        const ui_window_t* w = ui_window_of(capture_window);
        // While the pop-up shows there is nothing to read; its hiding is the sign that the capture
        // ended, with or without an input.
        if (w && w->visible) return;
        const minformerhdl_t* informer = minformerhdl_of(capture_window);
        captured = informer ? informer->get_key() : -1;
        conflict = 0;
        if (captured >= 0) {
            for (u32 i = 0; i < control_set.row_count; ++i) {
                const ctrl_binding_t& r = control_set.rows[i];
                // The row being rebound is no conflict with itself: pressing one of its own
                // triggers raises no question on its account.
                if (static_cast<i32>(i) == rebinding || (r.trigger1 != captured && r.trigger2 != captured)) continue;
                conflict = 1;
                // The translation takes the trigger's name and the row's label key.
                char text[512];
                (void)checked_format(text, sizeof text, "@@g_oc_ctlconflict@@", {trigger_name(captured), r.label});
                game_messagebox("@@g_oc_ctlconflictcap@@", text, 4, 1, 0);
                break;
            }
        }
        // Comes after get_key(), because the informer belongs to the window that is removed here.
        close_capture_window();
        if (captured < 0) {
            finish_capture(false);   // the pop-up went without an input
            return;
        }
    }
    if (captured < 0) return;
    if (!conflict) {
        finish_capture(true);
        return;
    }
    // The answer is polled once a frame. The first button takes the input over; any other final
    // result leaves the bindings untouched.
    const u32 answer = game_messagebox_result();
    if (answer == 1) return;   // still open
    finish_capture(answer == box_first);
}

bool mcontrolshdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    // Both this exit and the end return false, so the caller never learns from the result that the
    // tab acted.
    if (optionstabhdl_t::handle(view, code, param) || !view) return false;
    const u32 id = view->id;
    const bool step_back = code == ui_act_mouse_up && param && (param->mouse.buttons & ui_mouse_second);
    if (code == ui_act_activate) {
        if (id == mcontrols_sensitivity_view && param) sensitivity = param->value;
        else if (id == mcontrols_invert_view) invert = (invert + 1) % choice_count;
        else if (id == mcontrols_filter_view) filter = (filter + 1) % choice_count;
    } else if (step_back && (id == mcontrols_invert_view || id == mcontrols_filter_view)) {
        i32& choice = id == mcontrols_invert_view ? invert : filter;
        // Adding choice_count - 1 instead of subtracting 1 keeps the left side of % from going
        // negative: 0 becomes (0 + 2 - 1) % 2 = 1.
        choice = (choice + choice_count - 1) % choice_count;
        play_click();
    } else if (id == mcontrols_categories_view && code == ui_act_item_enter && param) {
        show_hint(param->item.text);
    } else if (id == mcontrols_categories_view && code == ui_act_item_leave) {
        show_hint(" ");
    } else if (id == mcontrols_categories_view && code == ui_act_item_selected && param) {
        select_category(static_cast<i32>(param->item.data));
    } else if (id == mcontrols_triggers_view && code == ui_act_item_selected && param) {
        start_capture(static_cast<i32>(param->item.data));
    }
    if (code == ui_act_activate || step_back) refresh_views(mcontrols_refresh_all);
    return false;
}
