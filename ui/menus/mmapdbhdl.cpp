/*
 * Copies the areas marked public from the game definitions into the handler's own pool when the
 * window is created, then shows them one at a time. The previous and next buttons go through step,
 * which picks an index and leaves the drawing to show_area. What they share is the pool and
 * current, the index shown. The pool is filled before the first show_area and is not changed
 * afterwards.
 */
#include "ui/menus/mmapdbhdl.h"

#include <cstdio>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "tolv/def_obj.h"

namespace {

constexpr u32 def_flags = 0xa00;   // resource flags of a definition file
constexpr const char* game_def_path = "/defs/game.def";

constexpr i32 picture_text_size = 512;   // mark-up of a picture drawn by a plain text view

// The view's picture: a common text view takes the material as its value (its look frames it);
// a plain text view draws it as an image filling its rectangle.
void set_picture(ui_view_t* view, const char* material)
{
    // A view that takes "value" is finished here; only one that refuses it gets the image tag, so
    // a view of 200 by 150 receives "width=200 height=150".
    if (!view || view->set_value("value", material)) return;
    char text[picture_text_size];
    std::snprintf(text, sizeof text, "<img src=%s width=%d height=%d>", material,
                  static_cast<int>(view->rect.width()), static_cast<int>(view->rect.height()));
    (void)view->set_value("text", text);
}

}  // namespace

mmapdbhdl_t::mmapdbhdl_t() = default;

void mmapdbhdl_t::on_wcreate()
{
    mbrowserhdl_t::on_wcreate();
    (void)set_accept_id(mbrowser_back_view);
    defs.clear();
    {
        // The lock lives only in this block, while paging goes on for as long as the window does,
        // so the areas are cloned instead of pointed at.
        res_lock_t game(game_def_path, def_flags);
        const auto* pool = game.get<def_pool_t>();
        const def_obj_t* areas = pool ? pool->find("map_areas") : nullptr;
        if (!pool) host->error("[mmapdbhdl_t::on_wcreate] cannot load %s", game_def_path);
        for (i32 i = 0; areas && i < areas->count(); ++i) {
            const def_obj_t* area = areas->get(i);
            if (!area->get_bool("public", false)) continue;
            def_obj_t* copy = def_pool_t::new_object(area->get_name());
            if (!copy) break;
            // The pool has the copy only once add_object succeeds; until then it belongs to this
            // loop, which deletes it on failure and keeps the areas already added.
            if (!copy->clone(area) || !defs.add_object(copy)) {
                delete copy;
                host->error("[mmapdbhdl_t::on_wcreate] no memory for area %s", area->get_name());
                break;
            }
        }
    }
    show_area(defs.count() > 0 ? 0 : -1);
}

void mmapdbhdl_t::show_area(i32 index)
{
    const def_obj_t* area = defs.get(index);
    current = area ? index : -1;
    if (!area) {
        set_view_text(mmapdb_desc_view, " ");
        for (i32 i = 0; i < mmapdb_picture_count; ++i)
            set_picture(view_of(mmapdb_first_picture + static_cast<u32>(i)), mmapdb_blank_picture);
        return;
    }
    set_view_text(mmapdb_name_view, area->get_dvalue("name", ""));
    set_view_text(mmapdb_desc_view, area->get_dvalue("desc", ""));
    // View 100 + i takes the i-th "img" value, so view 102 takes index 2; a missing value gives an
    // empty material name.
    for (i32 i = 0; i < mmapdb_picture_count; ++i)
        set_picture(view_of(mmapdb_first_picture + static_cast<u32>(i)), area->get_dvalue("img", "", i));
}

void mmapdbhdl_t::step(i32 direction)
{
    // With 5 areas, next from 4 gives 0 and previous from 0 gives 4. With none shown (-1), next
    // gives the first and previous the last.
    const i32 count = defs.count();
    if (count == 0) return;
    if (direction < 0) show_area(current <= 0 ? count - 1 : current - 1);
    else show_area(current < 0 || current >= count - 1 ? 0 : current + 1);
}

bool mmapdbhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    // Tested before the view is, so Escape works even when the event names no view.
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape) {
        press_back();
        return true;
    }
    if (!view || view->id == 0) return base;
    if (code != ui_act_activate) return base;
    switch (view->id) {
    case mbrowser_back_view: go_back(); return true;
    case mmapdb_previous_view: step(-1); return true;
    case mmapdb_next_view: step(1); return true;
    default: return false;
    }
}
