// The UI window registry: a fixed table of inserted window items, searched by group and name.
//
// A window item is an anonymous cache item whose owner word is set, so the unlock rule never
// hands it to the cache's most-recently-used list; its remove hook destroys the window, which
// drops the window's references on its layout script and its handler.
#include "tolv/ui_window.h"

#include <strings.h>

#include <new>

#include "engine_mem.h"
#include "tolv/c_item.h"
#include "tolv/entity_base.h"
#include "tolv/entity_item.h"
#include "tolv/esc_block.h"
#include "tolv/vtext.h"

namespace {

c_item_t* windows[ui_max_windows];   // inserted windows in insertion order; one reference each
i32 window_count = 0;
c_item_t* splash = nullptr;          // borrowed from the table while set

// The window stays where it is for as long as the item exists.
i32 window_load(c_item_t* item)
{
    return item->data != nullptr;
}

void window_keep(c_item_t*) {}

void drop(c_item_t** field)
{
    const host_api_t* host = tolv_host();
    if (*field && host->ci_dec_refs) host->ci_dec_refs(*field);
    *field = nullptr;
}

void destroy_window(ui_window_t* window)
{
    drop(&window->handler);
    drop(&window->layout);
    window->~ui_window_t();
    engine_free(window);
}

// The last reference is gone: the window follows its item.
void window_remove(c_item_t* item)
{
    ui_window_t* window = static_cast<ui_window_t*>(item->data);
    item->data = nullptr;
    item->owner = 0;
    if (splash == item) splash = nullptr;
    if (window) destroy_window(window);
}

ci_ops_t window_ops = {&window_load, nullptr, &window_keep, nullptr, nullptr, nullptr, &window_remove, 0, 0};
bool ops_made_up = false;

i32 index_of(const c_item_t* item)
{
    for (i32 i = 0; i < window_count; ++i)
        if (windows[i] == item) return i;
    return -1;
}

// Makes the handler from the layout's first entity: its class, name and exposed values. The
// layout's further entities are the window's components, which this registry does not build.
bool make_handler(ui_window_t* window, const char* path)
{
    const esc_block_t* block = esc_block_lock(window->layout);
    if (!block) {
        engine_error("[ui] cannot load window layout %s", path);
        return false;
    }
    bool ok = true;
    if (!block->entities.empty()) {
        const esc_node_t& node = block->entities.front();
        window->handler = entity_item_create(node.class_name.c_str());
        entity_base_t* handler = entity_of(window->handler);
        if (!handler) {
            engine_error("[ui] window layout %s has no handler of class %s", path, node.class_name.c_str());
            ok = false;
        } else {
            if (!node.name.empty()) handler->set_name(node.name.c_str());
            for (const esc_value_t& value : node.values)
                if (!handler->set_value(value.key.c_str(), value.value.c_str()))
                    engine_error("[ui] %s:%d: value %s refused", path, value.line, value.key.c_str());
        }
    }
    esc_block_unlock(window->layout);
    return ok;
}

void hide_menu_others(const c_item_t* shown)
{
    for (i32 i = 0; i < window_count; ++i) {
        ui_window_t* other = ui_window_of(windows[i]);
        if (windows[i] != shown && other && strcasecmp(other->group, "menu") == 0) other->visible = false;
    }
}

}  // namespace

c_item_t* ui_winsert(const char* group, const char* name, i32 layer, const char* path, bool visible)
{
    const host_api_t* host = tolv_host();
    if (!group || !name || !path || !*path) {
        engine_error("[ui] cannot insert a window without group, name or layout");
        return nullptr;
    }
    if (ui_wget(group, name)) {
        engine_error("[ui] window %s/%s already inserted", group, name);
        return nullptr;
    }
    if (window_count == ui_max_windows) {
        engine_error("[ui] cannot insert window %s/%s (%d windows)", group, name, ui_max_windows);
        return nullptr;
    }
    if (!host->mm_precache || !host->mm_sys_get_new_anitem || !host->ci_dec_refs) return nullptr;
    void* memory = engine_alloc(sizeof(ui_window_t));
    if (!memory) {
        engine_error("[ui] no memory for window %s/%s", group, name);
        return nullptr;
    }
    ui_window_t* window = new (memory) ui_window_t();
    *v_stpncpy(window->group, group, ui_name_size - 1) = '\0';
    *v_stpncpy(window->name, name, ui_name_size - 1) = '\0';
    window->layer = layer;
    window->layout = host->mm_precache(path);
    if (!window->layout || !make_handler(window, path)) {
        destroy_window(window);
        return nullptr;
    }
    if (!ops_made_up && host->ci_makeup_ops) {
        host->ci_makeup_ops(&window_ops);
        ops_made_up = true;
    }
    c_item_t* item = host->mm_sys_get_new_anitem(&window_ops, window);
    if (!item) {
        engine_error("[ui] no cache item for window %s/%s", group, name);
        destroy_window(window);
        return nullptr;
    }
    item->flags |= ci_resident;
    item->owner = reinterpret_cast<uintptr_t>(window);
    window->item = item;
    windows[window_count++] = item;   // the item's first reference is the registry's
    if (visible) (void)ui_wshow(item, 0);
    return item;
}

bool ui_wremove(c_item_t* window)
{
    const i32 at = index_of(window);
    if (at < 0) return false;
    for (i32 i = at + 1; i < window_count; ++i) windows[i - 1] = windows[i];
    --window_count;
    if (splash == window) splash = nullptr;
    drop(&window);
    return true;
}

bool ui_wshow(c_item_t* window, u32 flags)
{
    ui_window_t* w = index_of(window) >= 0 ? ui_window_of(window) : nullptr;
    if (!w) return false;
    if (strcasecmp(w->group, "menu") == 0) hide_menu_others(window);
    w->visible = true;
    w->show_flags = flags;
    return true;
}

bool ui_whide(c_item_t* window)
{
    ui_window_t* w = index_of(window) >= 0 ? ui_window_of(window) : nullptr;
    if (!w) return false;
    w->visible = false;
    return true;
}

c_item_t* ui_wget(const char* group, const char* name)
{
    if (!group || !name) return nullptr;
    for (i32 i = 0; i < window_count; ++i) {
        const ui_window_t* w = ui_window_of(windows[i]);
        if (w && strcasecmp(w->group, group) == 0 && strcasecmp(w->name, name) == 0) return windows[i];
    }
    return nullptr;
}

ui_window_t* ui_window_of(const c_item_t* item)
{
    return item && item->ops == &window_ops ? static_cast<ui_window_t*>(item->data) : nullptr;
}

i32 ui_window_count()
{
    return window_count;
}

void ui_wremove_all()
{
    while (window_count > 0) (void)ui_wremove(windows[window_count - 1]);
    splash = nullptr;
}

void ui_set_splash(c_item_t* window)
{
    splash = window && index_of(window) >= 0 ? window : nullptr;
}

c_item_t* ui_get_splash()
{
    return splash;
}
