/*
 * Keeps 25 hourly rows of three sun colours, filled from the sun data file, and runs their editing
 * in a modal window. An edit maps the file, hands its pool to the window's handler to copy, and
 * shows the window; the handler later calls back with the edited copy, which is written out and
 * loaded again before the listener hears of it. A hidden window stays referenced until the next
 * edit or the destructor closes it.
 */
#include "environment/weather/sun_color_table.h"

#include "environment/weather/sun_colors_hdl.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "tolv/c_item.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/vfs.h"
#include "tolv/ui_window.h"

namespace {

constexpr const char* window_group = "editor";
constexpr const char* window_name = "sun_colors";
constexpr const char* window_layout = "/ui/sun_colors.esc";
constexpr i32 window_layer = 90;                             // above the game's screens
constexpr i32 write_flags = vfs_wronly | vfs_creat | vfs_trunc;
constexpr i32 write_mode = 0x1b6;                            // rw for everyone, less the umask

sun_colors_hdl_t* handler_of(const c_item_t* window)
{
    const ui_window_t* w = ui_window_of(window);
    return w ? dynamic_cast<sun_colors_hdl_t*>(w->get_handler()) : nullptr;
}

}  // namespace

sun_color_table_t::~sun_color_table_t()
{
    close_window();
}

bool sun_color_table_t::editing() const
{
    const ui_window_t* w = ui_window_of(window);
    return w && w->visible;
}

bool sun_color_table_t::load(const char* path)
{
    res_lock_t lock(path, sun_data_map_flags);
    strncpy_term(file, path, sun_table_path_size);
    const auto* pool = lock.get<const def_pool_t>();
    if (!pool) {
        host->error("failed to read sun data '%s'", path ? path : "");
        file[0] = '\0';
        return false;
    }
    const def_obj_t* data = pool->find("sun_data");
    if (!data) return true;
    for (i32 i = 0; i < sun_table_hours; ++i) {
        f32 v[3];
        v[0] = v[1] = v[2] = 0.0f;
        ambient_colors[i] = data->get_point("amb", v, i) ? vec3(v[0], v[1], v[2]) : vec3();
        v[0] = v[1] = v[2] = 0.0f;
        diffuse_colors[i] = data->get_point("diff", v, i) ? vec3(v[0], v[1], v[2]) : vec3();
        v[0] = v[1] = v[2] = 0.0f;
        specular_colors[i] = data->get_point("spec", v, i) ? vec3(v[0], v[1], v[2]) : vec3();
    }
    return true;
}

bool sun_color_table_t::edit(f32 sun_hour, sun_table_listener_t* owner)
{
    if (!file[0] || editing()) return false;
    res_lock_t lock(file, sun_data_map_flags);
    const auto* pool = lock.get<const def_pool_t>();
    if (!pool) {
        host->error("failed to read sun data '%s'", file);
        return false;
    }
    // A window hidden by an earlier answer is still held here; it has to go before a new one of
    // the same group and name is made.
    close_window();
    c_item_t* made = ui_winsert(window_group, window_name, window_layer, window_layout, false);
    sun_colors_hdl_t* handler = handler_of(made);
    if (!handler) {
        host->error("[sun_color_table_t] cannot open the sun colour window %s", window_layout);
        if (made) (void)ui_wremove(made);
        return false;
    }
    // The reference is taken before setup so that close_window, which drops one, balances on the
    // failure path below as well.
    host->ci_inc_refs(made);
    window = made;
    if (!handler->setup(this, pool, file, sun_hour)) {
        host->error("[sun_color_table_t] cannot copy %s for editing (no memory)", file);
        close_window();
        return false;
    }
    // Set only now, since close_window above clears the listener.
    listener = owner;
    (void)ui_wshow(window, ui_show_modal);
    return true;
}

bool sun_color_table_t::finish_edit(const def_pool_t* edited, bool ok)
{
    if (!ok || !edited) return false;
    const i32 out = host->_vfs_open(file, write_flags, write_mode);
    if (out < 0) {
        host->error("[sun_color_table_t] cannot write sun data '%s' (%s)", file, last_error_text());
        return false;
    }
    const bool written = edited->write_to(out);
    (void)host->vfs_close(out);
    if (!written) {
        host->error("[sun_color_table_t] cannot write sun data '%s'", file);
        return false;
    }
    // load copies its argument into file and empties file on failure, so it gets a copy of the
    // path rather than file itself.
    char path_copy[sun_table_path_size];
    strncpy_term(path_copy, file, sun_table_path_size);
    (void)load(path_copy);
    if (listener) listener->sun_table_written();
    return true;
}

void sun_color_table_t::close_window()
{
    if (!window) return;
    // Cuts the handler's way back first: should the removal hide the window, its answer then finds
    // no table to call, which matters when the table is being destroyed.
    if (sun_colors_hdl_t* handler = handler_of(window)) handler->table = nullptr;
    (void)ui_wremove(window);
    host->ci_dec_refs(window);
    window = nullptr;
    listener = nullptr;
}
