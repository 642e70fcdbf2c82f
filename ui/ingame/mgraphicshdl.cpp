/*
 * Keeps the graphics choices in members between their sources, the console variables and the
 * selected device's settings, and the views that show them. load_options builds the devices first,
 * since modes, paths and device settings are all looked up through the selected device; a choice
 * below 0 counts as not loaded. handle and step change the members, refresh_views shows them, and
 * apply_options writes them back. Gamma is different: it takes effect while its slider moves, so
 * revert_options has to restore it. Two questions last over several frames: handler polls the
 * answer to a device change, while confirm_options and resolution_step carry a new resolution
 * through its trial.
 */
#include "ui/ingame/mgraphicshdl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "environment/environment.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/c_item.h"
#include "tolv/console.h"
#include "tolv/ui_window.h"
#include "ui/ingame/option_vars.h"
#include "ui/ingame/locked_entity.h"
#include "ui/ingame/mconfirmhdl.h"

namespace {

constexpr u32 text_size = 256;          // a list entry's mark-up or a variable's text
constexpr u32 setting_text_size = 64;   // a device setting's text
constexpr u32 show_on_top = 0x20000000; // ui_wshow flag of the pop-ups: shown above the menus
constexpr i32 confirm_layer = 1;        // the confirmation pop-up lies above the options (layer 0)

// The label tables are indexed by the choice's value, so their order has to match the stored
// values, and their lengths the counts given to options_wrap in load_options, step and
// refresh_views.
const char* const yes_no[] = {"@@mm_no@@", "@@mm_yes@@"};
const char* const depth_labels[] = {"@@mm_default@@", "@@g_og_16bit@@", "@@g_og_32bit@@"};
const char* const filter_labels[] = {"@@g_og_unfiltered@@", "@@g_og_bilinear@@", "@@g_og_trilinear@@"};
// Runs from low to high, whereas the device setting behind it runs the other way: load_options and
// apply_options both convert with 2 minus the value.
const char* const detail_labels[] = {"@@mm_low@@", "@@mm_normal@@", "@@mm_high@@"};
const char* const shadow_labels[] = {"@@g_og_shnone@@", "@@g_og_shtrees@@", "@@g_og_shanimals@@", "@@g_og_shall@@"};
const char* const grass_labels[] = {"@@mm_off@@", "@@mm_low@@", "@@mm_normal@@", "@@mm_high@@"};
const char* const bullet_time_labels[] = {"@@g_og_btnever@@", "@@g_og_btpromising@@", "@@g_og_btalways@@"};

// The settings' names in the device record, by mgraphics_setting_t.
const char* const setting_names[mgraphics_set_count] = {
    "device_switch", "tex_depth", "tex_detail", "tex_filter_min", "tex_filter_mag", "tex_filter_mip", "anisotropy",
};

// The three filter settings' values of each filter choice: unfiltered, bilinear, trilinear.
const char* const filter_values[3][3] = {{"0", "0", "0"}, {"0", "1", "1"}, {"1", "1", "1"}};

// Reads a device setting as a number, either its default or its current text. A setting the device
// lacks reads as 0, so load_options can pass the result of setting() without testing it.
i32 setting_int(const gfx_device_setting_t* s, bool defaults)
{
    if (!s) return 0;
    char text[setting_text_size] = "";
    if (defaults && s->get_default_text) (void)s->get_default_text(s, text, sizeof text);
    else if (!defaults && s->get_text) (void)s->get_text(s, text, sizeof text, 0);
    // The getter is told the size, but the end is set here too, so atoi cannot run past the buffer
    // whatever was written.
    text[sizeof text - 1] = '\0';
    return std::atoi(text);
}

// Reads the lower or upper limit of a setting. Without the setting or its getter both limits are
// 0, which leaves the slider a range of a single value.
i32 setting_bound(const gfx_device_setting_t* s, bool maximum)
{
    auto get = maximum ? (s ? s->get_max_text : nullptr) : (s ? s->get_min_text : nullptr);
    if (!get) return 0;
    char text[setting_text_size] = "";
    (void)get(s, text, sizeof text);
    text[sizeof text - 1] = '\0';
    return std::atoi(text);
}

// Does nothing for a null setting or one without a writer, so apply_options can write depth and
// detail without first asking whether the device has them.
void setting_write(gfx_device_setting_t* s, const char* text)
{
    if (s && s->set_text) (void)s->set_text(s, text);
}

void setting_write_int(gfx_device_setting_t* s, i32 value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    setting_write(s, text);
}

// The id a list's action belongs to: a drop-down's list reports for its drop-down.
u32 owner_id(const ui_view_t* view)
{
    if (!view) return 0;
    // Only a drop-down group hands over its id; a view in another kind of group keeps its own, so
    // handle still tells it apart.
    if (view->group && dynamic_cast<const ui_dropdown_t*>(view->group)) return view->group->id;
    return view->id;
}

// Sorting order of the kept modes: width, height, bits, refresh rate.
bool mode_less(const gfx_mode_t& a, const gfx_mode_t& b)
{
    // The order matters to build_modes: modes of one size end up side by side with the lowest
    // refresh rate first among equal depths, and the last fitting row is the largest one.
    if (a.width != b.width) return a.width < b.width;
    if (a.height != b.height) return a.height < b.height;
    if (a.bits != b.bits) return a.bits < b.bits;
    return a.refresh < b.refresh;
}

}  // namespace

mgraphicshdl_t::mgraphicshdl_t() = default;

// Also covers a handler destroyed without on_wdestroy. After on_wdestroy both calls find null
// pointers and release nothing twice.
mgraphicshdl_t::~mgraphicshdl_t()
{
    release_confirm();
    free_modes();
}

// Null before the window exists or when the layout lacks the view; callers test the result or a
// dynamic_cast of it, so a missing view is skipped.
ui_view_t* mgraphicshdl_t::view_of(u32 id) const
{
    return window ? window->find_view(id) : nullptr;
}

// The range test covers both the unset value -1 and an empty device list, for which build_devices
// leaves the selection at 0.
gfx_device_t* mgraphicshdl_t::selected_record() const
{
    if (selected_device < 0 || selected_device >= device_count) return nullptr;
    return devices[selected_device].device;
}

// Walks the selected device's linked list of settings and compares names exactly, case included.
// Null means the device has no such setting; refresh_views then greys its view. The result belongs
// to the selected device, so it must be looked up again after selected_device changes.
gfx_device_setting_t* mgraphicshdl_t::setting(mgraphics_setting_t role) const
{
    gfx_device_t* device = selected_record();
    if (!device || role < 0 || role >= mgraphics_set_count) return nullptr;
    for (gfx_device_setting_t* s = host->gfx_device_get_hw_state(device); s; s = s->next)
        if (s->name && std::strcmp(s->name, setting_names[role]) == 0) return s;
    return nullptr;
}

// Turns a row of the shown mode list into the device's own mode number. The two differ because
// build_modes filters, sorts and merges modes; gfx_mode_get needs the number, while selected_mode
// holds the row.
i32 mgraphicshdl_t::mode_index_of(i32 row) const
{
    if (!mode_rows || row < 0 || row >= mode_row_count) return -1;
    return mode_rows[row];
}

void mgraphicshdl_t::free_modes()
{
    if (mode_rows) host->mem_sys_free(mode_rows);
    mode_rows = nullptr;
    // The capacity falls to 0 together with the array, so the next build_modes allocates again
    // instead of writing through a null pointer.
    mode_capacity = 0;
    mode_row_count = 0;
    kept_modes = 0;
}

// Gives up the reference confirm_options took with ci_inc_refs. Clearing the pointer and
// confirm_shown puts the trial back to its first stage, and a second call does nothing.
void mgraphicshdl_t::release_confirm()
{
    if (confirm_window) host->ci_dec_refs(confirm_window);
    confirm_window = nullptr;
    confirm_shown = 0;
}

// ---- Window -----------------------------------------------------------------------------------

void mgraphicshdl_t::on_wcreate()
{
    optionstabhdl_t::on_wcreate();
    (void)set_silent_id(mgraphics_gamma_view);
    if (auto* slider = dynamic_cast<ui_slider_t*>(view_of(mgraphics_gamma_view))) slider->tick = 10;
    // From here to menu_map, -1 marks a choice as not loaded. load_options fills such members in
    // any mode, refresh_views shows a negative choice as its first entry, and apply_options does
    // not write it.
    selected_device = -1;
    selected_mode = -1;
    fullscreen = -1;
    device_switch = -1;
    gamma = -1;
    selected_path = -1;
    tex_depth = -1;
    tex_detail = -1;
    tex_filter = -1;
    ranged = -1;
    grass = shadows = zclip = tree_switch = bullet_time = gore = menu_map = -1;
    flush_needed = 0;
    resolution_pending = 0;
}

void mgraphicshdl_t::on_wdestroy()
{
    // The mode array and the pop-up's reference are returned while the host is still there to take
    // them, before the base class finishes its own part.
    release_confirm();
    free_modes();
    optionstabhdl_t::on_wdestroy();
}

void mgraphicshdl_t::on_wshow()
{
    optionstabhdl_t::on_wshow();
    // Forgets a mode remembered by a full-screen toggle, so a list built after the tab is shown
    // pre-selects from r_mode.
    target = gfx_mode_t{};
}

// ---- Loading ----------------------------------------------------------------------------------

// The mode a new list pre-selects: r_mode's text (current in mode 1; in the other modes the
// remembered mode of a full-screen toggle, else the default), "WxH[xB[xR]]" over 800x600x16x-1.
void mgraphicshdl_t::take_target(i32 mode)
{
    // Starts from a complete fallback, because the text may give fewer than four numbers. A
    // refresh rate of -1 sets no limit when build_modes looks for a fitting row.
    wanted = gfx_mode_t{800, 600, 16, -1};
    // A remembered mode counts only if its width, height and refresh rate are all non-zero. It is
    // used once and then cleared, so the next load does not find it again.
    if (mode != options_load_current && target.width && target.height && target.refresh) {
        wanted = target;
        target = gfx_mode_t{};
        return;
    }
    // Works on a copy, since the parsing below replaces each 'x' with a terminator.
    char text[text_size];
    std::snprintf(text, sizeof text, "%s", options_var_text("r_mode", mode != options_load_current));
    i32* parts[4] = {&wanted.width, &wanted.height, &wanted.bits, &wanted.refresh};
    i32 values[4] = {};
    i32 count = 0;
    // Cuts the text at each 'x' and stops after four numbers or at the last piece. "1024x768x32"
    // gives 1024, 768 and 32 with a count of 3, so the refresh rate keeps its -1.
    for (char* at = text; count < 4;) {
        char* x = std::strchr(at, 'x');
        if (x) *x = '\0';
        values[count++] = std::atoi(at);
        if (!x) break;
        at = x + 1;
    }
    // A single number is no size: the whole fallback stays, rather than a new width beside the old
    // height.
    if (count < 2) return;
    for (i32 i = 0; i < count; ++i) *parts[i] = values[i];
}

// Lists the devices of all drivers as one flat row of entries and finds the one named by r_driver
// and r_device. current_device is the device in use and is set in every mode; selected_device
// follows it only when the current options are loaded. Both stay 0 when no name matches.
void mgraphicshdl_t::build_devices(i32 mode)
{
    auto* dropdown = dynamic_cast<ui_dropdown_t*>(view_of(mgraphics_device_view));
    if (dropdown) dropdown->clear();
    device_count = 0;
    selected_device = 0;
    current_device = 0;
    const char* want_driver = options_var_text("r_driver", false);
    const char* want_device = options_var_text("r_device", false);
    const i32 drivers = host->gfx_driver_count();
    for (i32 n = 0; n < drivers; ++n) {
        const gfx_driver_t* driver = host->gfx_driver_get(n);
        const char* driver_name = host->gfx_driver_name(driver);
        if (!driver_name) driver_name = "";
        const i32 count = host->gfx_device_count(driver);
        for (i32 k = 0; k < count; ++k) {
            gfx_device_t* device = host->gfx_device_get(driver, k);
            if (!device) continue;
            // Further devices are skipped, not written past the end of the array; the loop goes
            // on, so each of them is reported.
            if (device_count >= mgraphics_max_devices) {
                warning("mgraphicshdl_t::load_options too much devices");
                continue;
            }
            // The entry number is also stored as the list item's data, which is what ask_device
            // receives when the player picks the row.
            const i32 entry = device_count++;
            devices[entry] = mgraphics_device_t{n, device};
            char text[text_size];
            std::snprintf(text, sizeof text, "%s / %.64s", driver_name, device->description);
            if (ui_list_t* list = dropdown ? dropdown->get_list() : nullptr) {
                ui_list_item_t item;
                item.pml = text;
                item.text = text;
                item.data = static_cast<u32>(entry);
                item.mask = ui_item_pml | ui_item_text | ui_item_data | ui_item_active;
                (void)list->insert_item(&item, list->item_count());
            }
            // Both names have to match, without regard to case, since two drivers may offer a
            // device of the same name.
            if (strcasecmp(driver_name, want_driver) == 0 && strcasecmp(device->name, want_device) == 0) {
                current_device = entry;
                if (mode == options_load_current) selected_device = entry;
            }
        }
    }
    // With one device there is nothing to choose, so the drop-down is made inactive.
    if (dropdown) dropdown->activate(device_count > 1);
}

// Three passes at most: the modes of at least 512 x 384 x 16 that suit the chosen use (a window
// takes only modes smaller than the desktop in both directions and of its bits); a pass that keeps
// nothing switches to full screen and runs again. False when the device has no modes at all.
bool mgraphicshdl_t::build_modes()
{
    // The list and its counts are emptied before anything can fail, so an early return leaves no
    // rows of the previous device behind.
    auto* list = dynamic_cast<ui_list_t*>(view_of(mgraphics_mode_view));
    if (list) list->clear();
    mode_row_count = 0;
    kept_modes = 0;
    gfx_device_t* device = selected_record();
    const i32 n = device ? host->gfx_mode_count(device) : 0;
    if (n <= 0) {
        error("No modes found for device %s", device ? device->name : "");
        if (auto* button = dynamic_cast<ui_button_t*>(view_of(mgraphics_device_view))) button->press();
        return false;
    }
    // The array is kept between builds and replaced only when the device lists more modes than it
    // can hold. Room for n indices is enough, because a mode is added at most once: the passes
    // stop as soon as one keeps anything.
    if (n > mode_capacity) {
        free_modes();
        mode_rows = static_cast<i32*>(host->mem_sys_alloc(sizeof(i32) * static_cast<size_t>(n)));
        if (!mode_rows) {
            error("cannot allocate enough space for rendering modes");
            // Returning true lets load_options carry on with the other settings; with no rows,
            // mode_index_of gives -1 and r_mode is left alone.
            return true;
        }
        mode_capacity = n;
    }
    i32 desktop_width = 0, desktop_height = 0, desktop_bits = 0;
    // If the desktop cannot be read, 800x600 at 16 bits stands in, so a window is then offered
    // only smaller 16-bit modes.
    if (!host->gfx_desktop_res(&desktop_width, &desktop_height, &desktop_bits)) {
        desktop_width = 800;
        desktop_height = 600;
        desktop_bits = 16;
    }
    i32 kept = 0;
    for (i32 pass = 0; pass < 3 && kept == 0; ++pass) {
        selected_mode = 0;
        for (i32 i = 0; i < n; ++i) {
            gfx_mode_t m{};
            if (!host->gfx_mode_get(device, i, &m)) continue;
            if (m.width < 512 || m.height < 384 || m.bits < 16) continue;
            // On a 1024x768 desktop with 32 bits, 800x600x32 suits a window, while 1024x768x32 is
            // too large and 800x600x16 has the wrong depth.
            if (fullscreen == 0 &&
                (m.width >= desktop_width || m.height >= desktop_height || m.bits != desktop_bits))
                continue;
            mode_rows[kept++] = i;
        }
        // Changes the choice itself, not just this search: the full-screen view will show yes and
        // the rows below are laid out for full screen.
        if (kept == 0) fullscreen = 1;
    }
    if (kept == 0) {
        error("No modes found for device %s", device->name);
        return true;
    }
    kept_modes = kept;
    // Insertion sort of the indices by their modes: a device lists a few dozen.
    for (i32 i = 1; i < kept; ++i) {
        // The index is lifted out, larger modes move up one place, and it drops into the gap.
        // Equal modes are not moved past each other, so they keep the device's order.
        const i32 index = mode_rows[i];
        gfx_mode_t m{};
        (void)host->gfx_mode_get(device, index, &m);
        i32 j = i - 1;
        for (; j >= 0; --j) {
            gfx_mode_t o{};
            (void)host->gfx_mode_get(device, mode_rows[j], &o);
            if (!mode_less(m, o)) break;
            mode_rows[j + 1] = mode_rows[j];
        }
        mode_rows[j + 1] = index;
    }
    // The rows: in a window one for each size (its lowest rate), in full screen one for each mode.
    gfx_mode_t last{};
    i32 rows = 0;
    // Row 0 is the choice when nothing fits the wanted mode.
    selected_mode = 0;
    for (i32 i = 0; i < kept; ++i) {
        const i32 index = mode_rows[i];
        gfx_mode_t m{};
        (void)host->gfx_mode_get(device, index, &m);
        char text[text_size];
        bool fits = false;
        if (fullscreen == 0) {
            // The sort has put equal sizes next to each other, so comparing with the last row is
            // enough to merge them. The rows > 0 test keeps the first mode from being compared
            // with the still empty last.
            if (rows > 0 && m.width == last.width && m.height == last.height) continue;
            std::snprintf(text, sizeof text, "<align hstyle=center>%dx%d</align>| | ", m.width, m.height);
            fits = m.width <= wanted.width && m.height <= wanted.height;
        } else {
            // Full screen also weighs depth and rate. Wanted 1024x768x32 without a rate, with rows
            // 800x600x32 at 60, 1024x768x32 at 60 and 1024x768x32 at 75, ends on the 75 Hz row;
            // with a wanted rate of 60 it ends on the one before.
            std::snprintf(text, sizeof text, "%dx%d|%d@@g_og_bits@@|%d@@g_og_hz@@", m.width, m.height, m.bits, m.refresh);
            fits = m.width <= wanted.width && m.height <= wanted.height && m.bits <= wanted.bits &&
                   (wanted.refresh <= 0 || m.refresh <= wanted.refresh);
        }
        last = m;
        // Packs the rows into the front of the same array. rows is never greater than i, so no
        // index is overwritten before it has been read.
        mode_rows[rows] = index;
        // Later fitting rows replace earlier ones, and since the rows ascend, the last one is the
        // closest from below.
        if (fits) selected_mode = rows;
        if (list) {
            ui_list_item_t item;
            item.pml = text;
            item.text = text;
            item.data = static_cast<u32>(index);
            item.mask = ui_item_pml | ui_item_text | ui_item_data | ui_item_active;
            (void)list->insert_item(&item, list->item_count());
        }
        ++rows;
    }
    // From here mode_rows is valid up to rows only; in a window that can be fewer than kept_modes,
    // because sizes were merged.
    mode_row_count = rows;
    if (list) list->activate(kept >= 2);
    return true;
}

// Lists the device's render paths that game_render_path_valid accepts, up to the size of the paths
// array. A row number indexes paths, while the list item's data carries the path itself.
void mgraphicshdl_t::build_paths(i32 mode)
{
    auto* dropdown = dynamic_cast<ui_dropdown_t*>(view_of(mgraphics_path_view));
    if (dropdown) dropdown->clear();
    path_count = 0;
    selected_path = 0;
    gfx_device_t* device = selected_record();
    const i32 offered = device ? host->gfx_available_path_count(device) : 0;
    for (i32 i = 0; i < offered && path_count < mgraphics_max_paths; ++i) {
        const i32 path = host->gfx_available_path(device, i);
        if (!game_render_path_valid(path)) continue;
        const i32 row = path_count++;
        paths[row] = path;
        if (ui_list_t* list = dropdown ? dropdown->get_list() : nullptr) {
            ui_list_item_t item;
            item.pml = shd_path_description(path);
            item.text = item.pml;
            item.data = static_cast<u32>(path);
            item.mask = ui_item_pml | ui_item_text | ui_item_data | ui_item_active;
            (void)list->insert_item(&item, list->item_count());
        }
    }
    if (path_count == 0) {
        error("No supported rendering path found! (from %u paths)", static_cast<u32>(offered < 0 ? 0 : offered));
        return;
    }
    // Defaults stay on row 0, the first accepted path the device offers. Otherwise the running
    // path is looked up, and row 0 remains if it is not in the list.
    if (mode == options_load_defaults) return;
    const i32 running = game_get_render_path();
    for (i32 row = 0; row < path_count; ++row)
        if (paths[row] == running) selected_path = row;
}

// The two full modes read every choice again; in any other mode only members below 0 are filled,
// which is how toggle_fullscreen has just the mode list rebuilt. The order is fixed: the wanted
// mode, the device and the full-screen choice must be known before build_modes runs.
void mgraphicshdl_t::load_options(i32 mode)
{
    const bool all = mode == options_load_current || mode == options_load_defaults;
    const bool defaults = mode == options_load_defaults;
    take_target(mode);
    // Defaults may change the resolution and the texture settings, so accepting them goes through
    // the confirmation and a device flush.
    if (defaults) {
        flush_needed = 1;
        resolution_pending = 1;
    }
    if (mode == options_load_current || selected_device < 0) build_devices(mode);
    if (all || fullscreen < 0) {
        if (ui_view_t* v = view_of(mgraphics_fullscreen_view)) v->activate(true);
        fullscreen = std::atoi(options_var_text("r_fullscreen", defaults)) != 0 ? 1 : 0;
    }
    if (all || selected_mode < 0) {
        // For a device without modes the load ends here, and the choices below keep the values
        // they had.
        if (!build_modes()) return;
    }
    if (all || selected_path < 0) build_paths(mode);
    if (all || device_switch < 0) device_switch = setting_int(setting(mgraphics_set_switch), defaults) != 0 ? 1 : 0;
    if (all || gamma < 0) {
        gamma_min = mgraphics_gamma_min;
        gamma_max = mgraphics_gamma_max;
        const f64 g = std::atof(options_var_text("r_gamma", defaults));
        const i32 v = static_cast<i32>(std::lround(g * 100.0));
        // The slider is mirrored about its range of 40 to 250: a gamma of 1.0 is 100, and 40 + 250
        // - 100 puts the slider at 190. Values beyond either end are held at it.
        gamma = std::clamp(mgraphics_gamma_min + mgraphics_gamma_max - v, mgraphics_gamma_min, mgraphics_gamma_max);
        // Remembers the gamma before the player moves the slider, which writes r_gamma at once;
        // revert_options depends on this copy.
        if (mode == options_load_current) saved_gamma = static_cast<f32>(std::atof(options_var_text("r_gamma", false)));
    }
    if (all || tex_depth < 0) tex_depth = options_wrap(setting_int(setting(mgraphics_set_depth), defaults), 3);
    // Turns the device's scale around: its 0 becomes 2, shown as high, and its 2 becomes 0, shown
    // as low.
    if (all || tex_detail < 0) tex_detail = 3 - options_wrap(setting_int(setting(mgraphics_set_detail), defaults), 3) - 1;
    if (all || tex_filter < 0) {
        const i32 a = setting_int(setting(mgraphics_set_filter_min), defaults);
        const i32 b = setting_int(setting(mgraphics_set_filter_mag), defaults);
        const i32 c = setting_int(setting(mgraphics_set_filter_mip), defaults);
        // Reads the three settings back into the choices of filter_values: all non-zero is
        // trilinear, only the first one zero is bilinear, and any other mix shows as unfiltered.
        tex_filter = (a && b && c) ? 2 : (!a && b && c) ? 1 : 0;
    }
    if (all || ranged < 0) {
        const gfx_device_setting_t* s = setting(mgraphics_set_ranged);
        ranged_min = setting_bound(s, false);
        ranged_max = setting_bound(s, true);
        // The count is one more than the maximum because the maximum itself is allowed: 16 gives
        // 17 values. The test keeps a count of 0 or less away from options_wrap.
        ranged = ranged_max + 1 > 0 ? options_wrap(setting_int(s, defaults), ranged_max + 1) : 0;
    }
    if (all || bullet_time < 0) bullet_time = options_wrap(std::atoi(options_var_text("g_bullet_time", defaults)), 3);
    if (all || gore < 0) gore = options_wrap(std::atoi(options_var_text("g_gore", defaults)), 2);
    // The choice is the opposite of the variable: g_ui_map 0 shows as yes and 1 as no.
    // apply_options turns it back.
    if (all || menu_map < 0) menu_map = options_wrap(1 - std::atoi(options_var_text("g_ui_map", defaults)), 2);
    if (all || shadows < 0) shadows = options_wrap(std::atoi(options_var_text("g_shadows", defaults)), 4);
    if (all || grass < 0) grass = options_wrap(std::atoi(options_var_text("g_grass_density", defaults)), 4);
    if (all || tree_switch < 0)
        tree_switch = options_wrap(static_cast<i32>(std::lround(std::atof(options_var_text("g_tree_lodswitch", defaults)) * 100.0)), 101);
    // Rounded to the nearest hundredth: the value written is the slider's times 0.01, and 0.29,
    // 0.57 and 0.58 read back just below their hundredths.
    if (all || zclip < 0) zclip = options_wrap(static_cast<i32>(std::lround(std::atof(options_var_text("g_zclip", defaults)) * 100.0)), 101);
    refresh_views();
}

// ---- Views ------------------------------------------------------------------------------------

void mgraphicshdl_t::refresh_views()
{
    if (!window) return;
    // An unset choice shows the first label, and options_wrap is applied so that the index stays
    // within the table.
    auto label = [this](u32 id, const char* const* labels, i32 count, i32 choice) {
        if (ui_view_t* v = view_of(id)) (void)v->set_value("value", labels[options_wrap(choice < 0 ? 0 : choice, count)]);
    };
    auto slider = [this](u32 id, i32 low, i32 high, i32 value) {
        auto* s = dynamic_cast<ui_slider_t*>(view_of(id));
        if (!s) return;
        // The limits are set ahead of the value, so the value is judged by the new range. A
        // maximum below the minimum is raised to it, because std::clamp is undefined for a
        // reversed range.
        s->min_value = low;
        s->max_value = high;
        (void)s->set_value(std::clamp(value, low, high < low ? low : high), false);
    };
    auto enable = [this](u32 id, bool on) {
        if (ui_view_t* v = view_of(id)) v->activate(on);
    };
    if (auto* d = dynamic_cast<ui_dropdown_t*>(view_of(mgraphics_device_view)); d && selected_device >= 0)
        (void)d->select_item(static_cast<u32>(selected_device));
    // Selecting scrolls the list only when the row lies outside the rows in view: a list that
    // holds the chosen mode on its first page shows that page from its top.
    if (auto* l = dynamic_cast<ui_list_t*>(view_of(mgraphics_mode_view)); l && selected_mode >= 0 && selected_mode < mode_row_count)
        (void)l->select_item(selected_mode, false);
    if (auto* d = dynamic_cast<ui_dropdown_t*>(view_of(mgraphics_path_view)); d && selected_path >= 0 && selected_path < path_count)
        (void)d->select_item(static_cast<u32>(selected_path));

    label(mgraphics_fullscreen_view, yes_no, 2, fullscreen);
    label(mgraphics_switch_view, yes_no, 2, device_switch);
    label(mgraphics_depth_view, depth_labels, 3, tex_depth);
    label(mgraphics_filter_view, filter_labels, 3, tex_filter);
    label(mgraphics_detail_view, detail_labels, 3, tex_detail);
    slider(mgraphics_gamma_view, gamma_min, gamma_max, gamma);
    slider(mgraphics_ranged_view, ranged_min, ranged_max, ranged);

    const gfx_device_setting_t* switch_setting = setting(mgraphics_set_switch);
    const gfx_device_setting_t* ranged_setting = setting(mgraphics_set_ranged);
    const bool filters = setting(mgraphics_set_filter_min) && setting(mgraphics_set_filter_mag) &&
                         setting(mgraphics_set_filter_mip);
    // While the device question is open, selected_device already names the new device, so the
    // views tied to device and mode are locked until the player has answered.
    const bool free = !device_question;
    // Settings marked not_stored stay greyed out; apply_options skips them by the same test.
    enable(mgraphics_switch_view, free && switch_setting && !switch_setting->not_stored);
    // Gamma can be moved only in full screen, and apply_options likewise writes it only then.
    enable(mgraphics_gamma_view, free && fullscreen == 1);
    enable(mgraphics_fullscreen_view, free);
    enable(mgraphics_mode_view, free && kept_modes >= 2);
    enable(mgraphics_depth_view, free && setting(mgraphics_set_depth));
    enable(mgraphics_detail_view, free && setting(mgraphics_set_detail));
    enable(mgraphics_filter_view, free && filters);
    enable(mgraphics_ranged_view, free && ranged_setting && !ranged_setting->not_stored);

    label(mgraphics_bullet_time_view, bullet_time_labels, 3, bullet_time);
    label(mgraphics_gore_view, yes_no, 2, gore);
    label(mgraphics_menu_map_view, yes_no, 2, menu_map);
    label(mgraphics_shadows_view, shadow_labels, 4, shadows);
    label(mgraphics_grass_view, grass_labels, 4, grass);
    slider(mgraphics_tree_view, 0, 100, tree_switch);
    slider(mgraphics_zclip_view, 0, 100, zclip);
}

// ---- Player's changes -------------------------------------------------------------------------

// The slider runs against the gamma: its minimum 40 is gamma 2.5, its maximum 250 gamma 0.4.
void mgraphicshdl_t::set_live_gamma(i32 value)
{
    // Writes the variable and sets the device at once, so the player sees the change. Slider value
    // 190 gives (40 + 250 - 190) * 0.01, a gamma of 1.0.
    gamma = value;
    const f64 g = (mgraphics_gamma_min + mgraphics_gamma_max - value) * 0.01;
    options_var_set_float("r_gamma", g);
    if (gfx_device_t* device = selected_record()) (void)host->gfx_set_gamma(device, static_cast<f32>(g));
}

// Full screen on or off: the mode list is built again for the new use and pre-selects the size
// chosen so far (a window keeps the desktop's depth).
void mgraphicshdl_t::toggle_fullscreen()
{
    // An unset choice of -1 turns into full screen.
    fullscreen = fullscreen == 1 ? 0 : 1;
    resolution_pending = 1;
    gfx_mode_t m{};
    // The chosen mode has to be read before selected_mode is cleared and the list rebuilt, because
    // afterwards the row would point to a different mode.
    const i32 index = mode_index_of(selected_mode < 0 ? 0 : selected_mode);
    if (gfx_device_t* device = selected_record(); device && index >= 0) (void)host->gfx_mode_get(device, index, &m);
    i32 dw = 0, dh = 0, bits = 0;
    if (!host->gfx_desktop_res(&dw, &dh, &bits)) bits = 16;
    // Full screen keeps the mode's own depth. For a window the desktop's depth is rounded to 16 or
    // 32, so a 24-bit desktop asks for 32.
    target = gfx_mode_t{m.width, m.height, fullscreen == 1 ? m.bits : (bits <= 16 ? 16 : 32), m.refresh};
    // Makes load_options build the mode list again although nothing else is unset; take_target
    // then picks up the target set above.
    selected_mode = -1;
    load_options(options_load_unset);
}

void mgraphicshdl_t::step(u32 id, bool backward)
{
    // An unset choice steps from 0. Stepping back from there passes -1 to options_wrap, which has
    // to bring it back into the range.
    auto stepped = [backward](i32 value, i32 count) { return options_wrap((value < 0 ? 0 : value) + (backward ? -1 : 1), count); };
    switch (id) {
    // Returns at once, as load_options has already refreshed the views.
    case mgraphics_fullscreen_view: toggle_fullscreen(); return;
    case mgraphics_switch_view: device_switch = device_switch == 1 ? 0 : 1; break;
    case mgraphics_depth_view:
        tex_depth = stepped(tex_depth, 3);
        // custom_detail makes apply_options set g_quality to -1, and flush_needed makes it flush
        // the device once the settings are written.
        custom_detail = flush_needed = 1;
        break;
    case mgraphics_detail_view:
        tex_detail = stepped(tex_detail, 3);
        custom_detail = flush_needed = 1;
        break;
    case mgraphics_filter_view:
        tex_filter = stepped(tex_filter, 3);
        custom_detail = flush_needed = 1;
        break;
    case mgraphics_bullet_time_view: bullet_time = stepped(bullet_time, 3); break;
    case mgraphics_shadows_view:
        shadows = stepped(shadows, 4);
        custom_detail = 1;
        break;
    case mgraphics_gore_view: gore = gore == 1 ? 0 : 1; break;
    case mgraphics_menu_map_view:
        menu_map = menu_map == 1 ? 0 : 1;
        custom_detail = 1;
        break;
    case mgraphics_grass_view:
        grass = stepped(grass, 4);
        custom_detail = 1;
        break;
    default: return;
    }
    refresh_views();
}

// The base class sees each action first and may consume it. After that everything returns false,
// so an action handled here is not reported as consumed.
bool mgraphicshdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    if (optionstabhdl_t::handle(view, code, param)) return true;
    if (!view) return false;
    const u32 id = owner_id(view);
    if (code == ui_act_activate) {
        const i32 value = param ? param->value : 0;
        switch (id) {
        case mgraphics_gamma_view: set_live_gamma(value); break;
        case mgraphics_ranged_view:
            ranged = value;
            custom_detail = flush_needed = 1;
            break;
        case mgraphics_tree_view:
            tree_switch = value;
            custom_detail = 1;
            break;
        case mgraphics_zclip_view: zclip = value; break;
        // Views without a slider value are buttons that step forward; step ignores ids it does not
        // know and refreshes by itself.
        default: step(id, false); return false;
        }
        refresh_views();
        return false;
    }
    // A right click steps a choice backward, with the click a press would make.
    if (code == ui_act_mouse_up && param && (param->mouse.buttons & ui_mouse_second)) {
        // The range tests rely on the numeric order of the view ids: a new view numbered inside a
        // range would click on a right click even if step had no case for it.
        if (id == mgraphics_fullscreen_view || id == mgraphics_switch_view || (id >= mgraphics_depth_view && id <= mgraphics_filter_view) ||
            (id >= mgraphics_bullet_time_view && id <= mgraphics_grass_view)) {
            play_click();
            step(id, true);
        }
        return false;
    }
    if (code == ui_act_item_selected && param) {
        if (id == mgraphics_device_view) {
            // The device entry comes from the item's data, while mode and path below use the row
            // index, because selected_mode and selected_path are rows.
            ask_device(static_cast<i32>(param->item.data));
        } else if (id == mgraphics_mode_view) {
            selected_mode = param->item.index;
            resolution_pending = 1;
        } else if (id == mgraphics_path_view) {
            selected_path = param->item.index;
        }
    }
    return false;
}

// ---- The device question ----------------------------------------------------------------------

void mgraphicshdl_t::ask_device(i32 entry)
{
    if (entry < 0 || entry >= device_count || entry == selected_device) return;   // the same device asks nothing
    // The selection moves before the answer is known, so that apply_options can name the new
    // device on Yes. current_device keeps the old one for a No.
    selected_device = entry;
    device_question = 1;
    game_messagebox("@@g_og_devcaption@@", "@@g_og_devtext@@", 4, 1, 0);
    refresh_views();
}

// Yes writes the new device and ends the game, which starts on it next time; No goes back to the
// device in use.
void mgraphicshdl_t::answer_device()
{
    const u32 answer = game_messagebox_result();
    // Called each frame while the question is open; nothing changes until there is an answer.
    if (answer == box_open) return;
    if (answer & box_first) {
        // Must run while device_question is still set, since that makes apply_options write
        // r_driver and r_device instead of the mode and device settings.
        apply_options();
        device_question = 0;
        host->cmd_execute("quit");
        return;
    }
    device_question = 0;
    custom_detail = 0;
    selected_device = current_device;
    refresh_views();
}

// ---- The resolution confirmation --------------------------------------------------------------

void mgraphicshdl_t::handler()
{
    optionstabhdl_t::handler();
    // Both questions read the same game_messagebox_result, so the resolution step must not run
    // while the device question waits, or it could take the other's answer.
    if (device_question) {
        answer_device();
        return;
    }
    resolution_step();
}

// The notice's OK starts the trial: the confirmation pop-up shows and the new mode is set at the
// next frame. Run from the tab's frame and from confirm_options, since the options window asks a
// hidden tab, whose frame does not run.
void mgraphicshdl_t::resolution_step()
{
    // Acts only in the stage between the notice and the trial: the pop-up is held but not yet
    // shown. Setting confirm_shown at the end keeps later frames from starting the trial again.
    if (!confirm_window || confirm_shown) return;
    const u32 answer = game_messagebox_result();
    if (!(answer & box_single)) return;
    (void)ui_wshow(confirm_window, show_on_top);
    const i32 row = selected_mode < 0 ? 0 : selected_mode;
    const i32 index = mode_index_of(row);
    gfx_mode_t m{};
    gfx_device_t* device = selected_record();
    if (device && index >= 0) (void)host->gfx_mode_get(device, index, &m);
    char text[text_size];
    // Width, height, depth and rate joined by 'x', the same form in which apply_options stores
    // r_mode and take_target reads it.
    std::snprintf(text, sizeof text, "%dx%dx%dx%d", m.width, m.height, m.bits, m.refresh);
    const char* driver = selected_device >= 0 && selected_device < device_count
                             ? host->gfx_driver_name(host->gfx_driver_get(devices[selected_device].driver))
                             : "";
    game_set_video_mode(driver ? driver : "", device ? device->name : "", text, fullscreen == 1);
    confirm_shown = 1;
}

// Called repeatedly until it stops returning wait. The first call opens the pop-up hidden and
// posts the notice, later calls wait for its OK and then for the pop-up to close, and the last one
// reports whether the mode was kept.
i32 mgraphicshdl_t::confirm_options()
{
    if (!resolution_pending) return options_confirm_ready;
    if (!confirm_window) {
        game_bridge_t* bridge = game_get_bridge();
        // A pop-up left from an earlier trial is used again; a new one is inserted only if none is
        // found.
        c_item_t* item = bridge ? bridge->find_window(mconfirm_group, mconfirm_name) : nullptr;
        if (!item && bridge) {
            item = bridge->insert_window(mconfirm_group, mconfirm_name, confirm_layer, mconfirm_layout);
            if (item) (void)ui_whide(item);   // it shows once the notice is answered
        }
        if (!item) {
            // Without the pop-up nobody could keep the mode: it is not tried, the rest applies.
            error("cannot open the window %s/%s (%s)", mconfirm_group, mconfirm_name, mconfirm_layout);
            resolution_pending = 0;
            return options_confirm_ready;
        }
        // The handler holds its own reference, so the pop-up's keep flag can still be read after
        // it has closed.
        host->ci_inc_refs(item);
        confirm_window = item;
        confirm_shown = 0;
        game_messagebox("@@g_og_rescaption@@", "@@g_og_restext@@", 2, 1, 0);
        return options_confirm_wait;
    }
    if (!confirm_shown) {
        resolution_step();
        return options_confirm_wait;
    }
    const ui_window_t* confirm = ui_window_of(confirm_window);
    if (confirm && confirm->visible) return options_confirm_wait;
    const mconfirmhdl_t* pop_up = mconfirmhdl_of(confirm_window);
    // Read before release_confirm, which may drop the last reference and the handler with it. A
    // pop-up without a handler counts as declined.
    const bool kept = pop_up && pop_up->keep;
    release_confirm();
    resolution_pending = 0;
    if (!kept) {
        // Goes back to the earlier video mode; with resolution_pending already cleared, another
        // confirm_options call reports ready unless a new change is made.
        game_restore_video_mode();
        return options_confirm_declined;
    }
    // With the new mode kept, apply_options writes the settings but leaves out the separate device
    // flush.
    flush_needed = 0;
    return options_confirm_ready;
}

// ---- Apply and revert -------------------------------------------------------------------------

void mgraphicshdl_t::apply_options()
{
    if (custom_detail) options_var_set("g_quality", "-1");
    gfx_device_t* device = selected_record();
    // After a device change only the driver and device names are stored from this part: the mode
    // rows and the device choices were loaded for the old device and do not describe the new one.
    if (device_question) {
        const char* driver = host->gfx_driver_name(host->gfx_driver_get(devices[selected_device].driver));
        options_var_set("r_driver", driver ? driver : "");
        options_var_set("r_device", device ? device->name : "");
    } else {
        // An unset row gives index -1, and r_mode then keeps its text.
        const i32 index = mode_index_of(selected_mode);
        gfx_mode_t m{};
        if (device && index >= 0 && host->gfx_mode_get(device, index, &m)) {
            char text[text_size];
            std::snprintf(text, sizeof text, "%dx%dx%dx%d", m.width, m.height, m.bits, m.refresh);
            options_var_set("r_mode", text);
        }
        if (fullscreen >= 0) options_var_set_int("r_fullscreen", fullscreen);
        gfx_device_setting_t* switch_setting = setting(mgraphics_set_switch);
        if (switch_setting && !switch_setting->not_stored && device_switch >= 0) setting_write_int(switch_setting, device_switch);
        if (fullscreen == 1 && gamma >= 0) options_var_set_float("r_gamma", (mgraphics_gamma_max - gamma + mgraphics_gamma_min) * 0.01);
        if (tex_depth >= 0) setting_write_int(setting(mgraphics_set_depth), tex_depth);
        // The reverse of the conversion in load_options: high, 2, is written as 0.
        if (tex_detail >= 0) setting_write_int(setting(mgraphics_set_detail), 2 - tex_detail);
        gfx_device_setting_t* filters[3] = {setting(mgraphics_set_filter_min), setting(mgraphics_set_filter_mag),
                                            setting(mgraphics_set_filter_mip)};
        // The filter choice sets all three or none: a device lacking one does not take it.
        if (tex_filter >= 0 && filters[0] && filters[1] && filters[2])
            for (int i = 0; i < 3; ++i) setting_write(filters[i], filter_values[tex_filter][i]);
        gfx_device_setting_t* ranged_setting = setting(mgraphics_set_ranged);
        if (ranged_setting && !ranged_setting->not_stored && ranged >= 0) setting_write_int(ranged_setting, ranged);
        // Comes after all the device settings so that one flush covers them, and clears the mark
        // so a second apply does not repeat it.
        if (flush_needed && device) {
            (void)host->gfx_hw_flush(device);
            flush_needed = 0;
        }
        (void)game_store_hw_caps();
    }
    // r_path is written only if the chosen path differs from the running one; the bounds test also
    // covers a device without any accepted path.
    if (selected_path >= 0 && selected_path < path_count && paths[selected_path] != game_get_render_path())
        options_var_set_int("r_path", paths[selected_path]);
    if (bullet_time >= 0) options_var_set_int("g_bullet_time", bullet_time);
    if (gore >= 0) options_var_set_int("g_gore", gore);
    if (shadows >= 0) options_var_set_int("g_shadows", shadows);
    if (grass >= 0) options_var_set_int("g_grass_density", grass);
    if (menu_map >= 0) options_var_set_int("g_ui_map", 1 - menu_map);
    if (tree_switch >= 0) options_var_set_float("g_tree_lodswitch", tree_switch * 0.01);
    if (zclip >= 0) options_var_set_float("g_zclip", zclip * 0.01);
    // A hunt seen through the scope or the sights keeps their view until they give it back.
    game_bridge_t* bridge = game_get_bridge();
    if (bridge && bridge->mode == bridge_mode_hunt && !bridge->slow) {
        // The environment entity may be missing, so it is tested before the clip distances are
        // applied to the running hunt.
        locked_entity_t<env_processor_t> environment(bridge, slot_environment);
        if (environment.entity) environment.entity->apply_clip_distances();
    }
}

void mgraphicshdl_t::revert_options()
{
    // Undoes what set_live_gamma did, in the variable and on the hardware. It uses current_device,
    // the device in use, because selected_device may name one that is still being asked about.
    options_var_set_float("r_gamma", saved_gamma);
    if (current_device >= 0 && current_device < device_count)
        (void)host->gfx_set_gamma(devices[current_device].device, saved_gamma);
    flush_needed = 0;
    resolution_pending = 0;
    // A confirmation left half-way (Back over the notice) starts afresh with the next change.
    release_confirm();
}
