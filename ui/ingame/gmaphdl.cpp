#include "ui/ingame/gmaphdl.h"

#include <cmath>
#include <cstdio>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/map_window.h"
#include "module/base/object_e.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ghudhdl.h"
#include "ui/ingame/map_markers.h"

namespace {

constexpr u32 def_flags = 0xa00;           // resource flags of a definition file
constexpr const char* game_def_path = "/defs/game.def";
constexpr i32 area_key_size = 96;          // "map_areas.<area>"
constexpr i32 icon_text_size = 256;        // mark-up of one icon
constexpr i32 icon_layer = 2;              // layer of the icons inside the window
constexpr i32 moving_layer = 3;            // layer of the icons that follow their entities

// A visitor made of a callable, so that each walk over the markers reads as one loop.
template <class F>
class marker_walk_t final : public map_marker_visitor_t {
public:
    explicit marker_walk_t(F body) : body(body) {}
    void visit(const map_marker_ref_t& marker) override { body(marker); }

private:
    F body;
};

template <class F>
void walk_markers(map_markers_t* list, F body)
{
    marker_walk_t<F> walk(body);
    list->visit_markers(walk);
}

// The mark-up of a marker's icon: objectives wear a ring.
void icon_text(const map_marker_ref_t& marker, char* out, size_t size)
{
    const int side = static_cast<int>(gmap_icon_size);
    if (marker.kind == map_kind_objective)
        std::snprintf(out, size,
                      "<img src=/materials/ui/ring.mat color=3072ffec width=%d height=%d><ret>"
                      "<img src=%s width=%d height=%d>",
                      side, side, marker.icon, side, side);
    else
        std::snprintf(out, size, "<img src=%s width=%d height=%d>", marker.icon, side, side);
}

// The position of a marker's entity; the stored position when it has none.
vec3 marker_position(const map_marker_ref_t& marker)
{
    if (const auto* thing = dynamic_cast<const object_e*>(entity_of(marker.item))) return thing->position;
    return marker.position;
}

// The animals' icons show only while the bridge says so.
bool animals_shown()
{
    const game_bridge_t* bridge = game_get_bridge();
    return bridge && (bridge->flags & bridge_flag_show_animals) != 0;
}

}  // namespace

gmaphdl_t::gmaphdl_t() = default;

map_markers_t* gmaphdl_t::markers()
{
    const game_bridge_t* bridge = game_get_bridge();
    return bridge ? dynamic_cast<map_markers_t*>(entity_of(bridge->get(slot_level_ctrl))) : nullptr;
}

void gmaphdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    // Without the file, an area it does not list or a window the world cannot hold, the map takes
    // the wide window, north up.
    map_lim[0] = map_lim[3] = -gmap_wide_lim;
    map_lim[1] = map_lim[2] = gmap_wide_lim;
    {
        res_lock_t game(game_def_path, def_flags);
        const auto* pool = game.get<def_pool_t>();
        const def_obj_t* context = game_get_context();
        const char* area = context ? context->get_dvalue("area", gmap_default_area) : gmap_default_area;
        char key[area_key_size];
        std::snprintf(key, sizeof key, "map_areas.%s", area);
        const def_obj_t* entry = pool ? pool->find(key) : nullptr;
        (void)map_window_read(entry, map_lim, "gmaphdl_t");
        show_picture(entry ? entry->get_dvalue("map_shd_ui", "") : "");
    }
    build_icons();
    update_icons();
    update_time = gmap_update_period;
}

// The area's picture fills view 10, the world window the icons are placed over; an area without
// one leaves the view as the layout has it.
void gmaphdl_t::show_picture(const char* material) const
{
    ui_view_t* picture = window && material[0] ? window->find_view(gmap_panel_view) : nullptr;
    if (!picture) return;
    char text[gmap_picture_text_size];
    std::snprintf(text, sizeof text, "<img src=%s xscale=stretch yscale=stretch>", material);
    (void)picture->set_value("text", text);
    picture->changed(ui_changed_content);   // opens the picture's layer before the icons' above it
}

void gmaphdl_t::read_panel()
{
    if (const ui_view_t* picture = window ? window->find_view(gmap_panel_view) : nullptr) {
        const ui_rect_t r = picture->screen_rect();   // top above bottom, measured downward
        panel[0] = r.left;
        panel[1] = r.right;
        panel[2] = r.bottom;
        panel[3] = r.top;
    }
}

void gmaphdl_t::handler()
{
    basehdl_t::handler();
    if (!window || !window->visible) return;
    update_time -= host->sys_get_lastdelta();
    if (update_time < 0.0f) {
        update_icons();
        update_time = gmap_update_period;
    }
}

// The window's edges lie on the panel's: x map_lim[0] on its left edge and map_lim[1] on its
// right, z map_lim[3] on its top edge and map_lim[2] on its bottom. The ratios keep their signs,
// so the window alone says which way is up: the shipped areas put their north edge (the smaller
// z) at the top.
bool gmaphdl_t::place_icon(ui_view_t* icon, const vec3& p) const
{
    const f32 wide = map_lim[1] - map_lim[0];
    const f32 deep = map_lim[2] - map_lim[3];
    if (!icon || !(std::fabs(wide) > 0.0f) || !(std::fabs(deep) > 0.0f)) return false;
    const f32 x = (p.x - map_lim[0]) * (panel[1] - panel[0]) / wide + panel[0] - gmap_icon_half;
    const f32 y = (p.z - map_lim[3]) * (panel[2] - panel[3]) / deep + panel[3] - gmap_icon_half;
    icon->move_to(x, y);
    return true;
}

void gmaphdl_t::build_icons()
{
    auto* group = window ? dynamic_cast<ui_group_t*>(window->find_view(gmap_icon_group)) : nullptr;
    map_markers_t* list = markers();
    if (!group || !list) return;
    read_panel();
    u32 count = 0;
    walk_markers(list, [&count](const map_marker_ref_t&) { ++count; });
    while (group->child_count < count) {
        c_item_t* item = ui_spawn_ci("ui.comp.text");
        ui_view_t* icon = ui_view_of(item);
        if (!icon || !ui_init_ci(item) || !icon->set_value("layer", "2") || !window->insert_view(item, group, nullptr)) {
            if (item) host->ci_dec_refs(item);
            host->error("[gmaphdl_t::build_icons] cannot make icon view %u", group->child_count);
            break;
        }
        host->ci_dec_refs(item);   // the window holds it now
        icon->ui_setup();
        icon->rect.left = 0.0f;
        icon->rect.right = gmap_icon_size;
        icon->rect.top = ui_screen_y(0.0f);
        icon->rect.bottom = ui_screen_y(gmap_icon_size);
        icon->changed(ui_changed_rect);
    }
    for (u32 i = 0; i < group->child_count; ++i) group->children[i]->show(false);
    u32 index = 0;
    walk_markers(list, [&](const map_marker_ref_t& marker) {
        const u32 at = index++;
        if (at >= group->child_count) {
            *marker.view_id = 0;
            return;
        }
        ui_view_t* icon = group->children[at];
        icon->id = gmap_first_icon + at;
        window->reorder_view(icon);
        *marker.view_id = static_cast<i32>(icon->id);
        char text[icon_text_size];
        icon_text(marker, text, sizeof text);
        (void)icon->set_value("text", text);
        const i32 layer = marker.kind == map_kind_moving ? moving_layer : icon_layer;
        if (icon->layer != layer) window->layer_change(icon, layer);
        if (marker.kind == map_kind_objective || marker.kind == map_kind_mark)
            icon->show(place_icon(icon, marker.position));
    });
}

void gmaphdl_t::update_icons()
{
    map_markers_t* list = markers();
    if (!window || !list) return;
    read_panel();
    const bool animals = animals_shown();
    walk_markers(list, [&](const map_marker_ref_t& marker) {
        if (*marker.view_id == 0 || (marker.kind != map_kind_moving && marker.kind != map_kind_animal)) return;
        ui_view_t* icon = window->find_view(static_cast<u32>(*marker.view_id));
        if (!icon) return;
        const bool placed = place_icon(icon, marker_position(marker));
        icon->show(placed && (marker.kind == map_kind_moving || animals));
    });
}

bool gmaphdl_t::add_player_mark()
{
    map_markers_t* list = markers();
    const game_bridge_t* bridge = game_get_bridge();
    const auto* avatar = bridge ? dynamic_cast<const object_e*>(entity_of(bridge->get(slot_avatar))) : nullptr;
    if (!list || !avatar) return false;
    const vec3 at = avatar->position;
    bool near = false;
    walk_markers(list, [&](const map_marker_ref_t& marker) {
        if (marker.kind != map_kind_mark) return;
        const f32 dx = marker.position.x - at.x;
        const f32 dy = marker.position.y - at.y;
        const f32 dz = marker.position.z - at.z;
        if (dx * dx + dy * dy + dz * dz < gmap_mark_near_sq) near = true;
    });
    if (near) {
        if (ghudhdl_t* hud = ghudhdl_of(game_get_bridge())) hud->message(gmap_too_near, 0.0f);
        return false;
    }
    return list->add_mark(at, gmap_mark_icon, map_kind_mark);
}

bool gmaphdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    if (code != ui_act_key_up || !param) return base;
    if (param->key.key == gmap_key_mark) {
        if (add_player_mark()) {
            build_icons();
            update_icons();
        }
        return true;
    }
    if (param->key.key == gmap_key_clear) {
        if (map_markers_t* list = markers()) list->remove_marks(map_kind_mark);
        build_icons();
        update_icons();
        return true;
    }
    return base;
}
