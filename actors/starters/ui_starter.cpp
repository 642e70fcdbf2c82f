#include "actors/starters/ui_starter.h"

#include "actors/starters/starter_links.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/ui_frame.h"

namespace {

constexpr const char* loading_text = "@@sp_loading7@@";

}  // namespace

const entity_stages_t ui_starter_t::init_stages = {2, {-10, 0}};

ui_starter_t::ui_starter_t() = default;

i32 ui_starter_t::init(i32 stage)
{
    const i32 r = object_e::init(stage);
    if (r != 0 || stage != 0) return r;
    game_bridge_t* bridge = starter_bridge(this);
    world_frozen = false;
    // A hunt on the front end's map has its own camera, HUD and level start: the starter stands
    // aside there.
    if (bridge && bridge->mode == bridge_mode_hunt) return 0;
    (void)ui_pshow(0);
    (void)starter_open_window(bridge, "menu", "main", 0, "/ui/mmain.esc");
    // Listed after the menu's first show, which finds no starter and so leaves the start of the
    // scene to the loading below; every later show and hide of the menu reaches it.
    if (bridge && item) (void)bridge->register_slot(slot_ui_starter, item);
    if (bridge) bridge->menu_scene = true;
    freeze(false);
    loading = 0;
    (void)game_show_splash(true);
    game_splash_text(loading_text, false);
    starter_take_camera(bridge, this);
    return 0;
}

void ui_starter_t::destroy(i32 stage)
{
    if (stage == 0) {
        game_bridge_t* bridge = starter_bridge(this);
        if (bridge && item) (void)bridge->release_slot(slot_ui_starter, item);
        starter_release_camera(bridge, this);
        freeze(false);
    }
    actor_t::destroy(stage);
}

void ui_starter_t::draw()
{
    if (loading == ui_starter_idle) return;
    game_bridge_t* bridge = starter_bridge(this);
    if (loading == 0) {
        if (bridge) bridge->draw_enabled = true;
        take_player_start(bridge);
        freeze(true);
        if (bridge) (void)bridge->ready_flash();   // the fade in after the loading reads no layout
    }
    const f32 width = static_cast<f32>(loading) * static_cast<f32>(starter_bar_width) * ui_starter_bar_part;
    starter_splash_bar(ui_starter_bar, static_cast<i32>(width), false);
    if (++loading < ui_starter_loading_frames) return;
    loading = ui_starter_idle;
    freeze(false);
    game_hide_splash();
    starter_fade_in(bridge);
}

void ui_starter_t::set_world_running(bool running)
{
    if (!running) {
        freeze(true);
        return;
    }
    freeze(false);
    loading = 0;
    (void)game_show_splash(true);
    game_splash_text(loading_text, true);
}

void ui_starter_t::freeze(bool on)
{
    if (on == world_frozen) return;
    game_freeze_world(on);
    world_frozen = on;
}

void ui_starter_t::take_player_start(game_bridge_t* bridge)
{
    const u32 count = bridge ? bridge->player_starts.get_count() : 0;
    if (count == 0) return;
    u32 pick = static_cast<u32>(host->sys_rand() * static_cast<f32>(count));
    const vptrlist_node_t* node = bridge->player_starts.first();
    for (; node && pick > 0; --pick) node = node->next;
    if (!node) node = bridge->player_starts.first();
    auto* start_item = static_cast<c_item_t*>(node->data);
    void* data = cache_item_lock(start_item);
    if (!data) return;
    if (const auto* start = dynamic_cast<const object_e*>(static_cast<entity_base_t*>(data))) {
        position = start->position;
        angles = start->angles;
    }
    cache_item_unlock(start_item);
}
