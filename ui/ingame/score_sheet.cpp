/*
 * Passes each score window's request on to the entity in the bridge's level-controller slot, held
 * through a locked_entity_t for the length of the call. True means only that the controller was
 * asked, not that it had anything to show.
 */
#include "ui/ingame/score_sheet.h"

#include "ui/ingame/locked_entity.h"

bool score_sheet_fill_final(ui_window_t* window)
{
    locked_entity_t<score_sheet_t> level(game_get_bridge(), slot_level_ctrl);
    if (!level.entity) return false;
    level.entity->fill_final_score(window);
    return true;
}

bool score_sheet_fill_minigame(ui_window_t* window)
{
    locked_entity_t<score_sheet_t> level(game_get_bridge(), slot_level_ctrl);
    if (!level.entity) return false;
    level.entity->fill_minigame_score(window);
    return true;
}

bool score_sheet_show_summary(c_item_t* window_item)
{
    locked_entity_t<score_sheet_t> level(game_get_bridge(), slot_level_ctrl);
    if (!level.entity) return false;
    level.entity->show_mission_summary(window_item);
    return true;
}
