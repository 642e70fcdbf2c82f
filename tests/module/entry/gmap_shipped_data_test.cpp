// The area map on the data the build ships: in the demo valley ("map demo_hunt") the hunter
// raises his map and the map window shows his own icon on the valley's picture, where he stands.
#include <string>

#include "actors/actors.h"
#include "module/module.h"
#include "rules/level/level_ctrl.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/entity_item.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"

namespace {

class gmap_shipped_data_t : public game_client_test_t {};

TEST_F(gmap_shipped_data_t, the_demo_hunts_map_item_shows_the_hunters_icon)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    auto* hunter = dynamic_cast<hunter_t*>(entity_of(w->bridge->get(slot_avatar)));
    ASSERT_NE(hunter, nullptr);
    equip_imap_t* map = nullptr;
    for (i32 i = 0; i < hunter->item_count && !map; ++i) map = dynamic_cast<equip_imap_t*>(entity_of(hunter->items[i]));
    ASSERT_NE(map, nullptr) << "the demo hunter carries no map";
    ui_window_t* window = ui_window_of(map->window);
    ASSERT_NE(window, nullptr);

    // Up once the hands may move, then until the window shows (at most ten seconds).
    bool raised = false;
    for (int frame = 0; frame < 600 && !window->visible; ++frame) {
        if (!raised) raised = map->toggle();
        run_frames(1);
    }
    ASSERT_TRUE(window->visible);
    run_frames(4);   // an update of the moving icons

    auto* level = dynamic_cast<level_ctrl_t*>(entity_of(w->bridge->get(slot_level_ctrl)));
    ASSERT_NE(level, nullptr);
    const level_marker_t* own = nullptr;
    for (void* at = level->markers.first(); at && !own; at = level->markers.next(at)) {
        const auto* m = static_cast<const level_marker_t*>(at);
        if (m->item == hunter->item) own = m;
    }
    ASSERT_NE(own, nullptr) << "the hunter has no marker";
    ASSERT_GE(own->view_id, static_cast<i32>(gmap_first_icon));
    ui_view_t* icon = window->find_view(static_cast<u32>(own->view_id));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->is_visible());
    char text[256] = {};
    (void)icon->get_value("text", text, sizeof text);
    EXPECT_NE(std::string(text).find("src=/materials/ui/icon/m_hunter.mat"), std::string::npos) << text;

    // Centred on his place on the picture of the valley's 5120 x 5120 units.
    const ui_view_t* picture = window->find_view(gmap_panel_view);
    ASSERT_NE(picture, nullptr);
    const ui_rect_t panel = picture->screen_rect();
    const ui_rect_t at = icon->screen_rect();
    const f32 x = panel.left + hunter->position.x / 5120.0f * (panel.right - panel.left);
    const f32 y = panel.top + (5120.0f - hunter->position.z) / 5120.0f * (panel.bottom - panel.top);
    EXPECT_NEAR((at.left + at.right) * 0.5f, x, 2.0f);
    EXPECT_NEAR((at.top + at.bottom) * 0.5f, y, 2.0f);
}

}  // namespace
