// What the level controller's score screens are made of: the component ids it fills, the trophy
// points of an animal, and the order of a mini game's best five (module/minigame_score.h) in the
// score profile.
#pragma once

#include <cmath>

#include "module/module.h"
#include "tolv/types.h"

class ui_list_t;

// Score window components the level controller fills.
constexpr u32 score_bonus_list_view = 10;        // bonus rows "icon|+value"
constexpr u32 score_shots_view = 50;
constexpr u32 score_accuracy_view = 60;
constexpr u32 score_final_view = 70;
constexpr u32 score_penalty_view = 80;
constexpr u32 score_penalty_label_view = 81;
constexpr u32 score_goal_group_view = 100;       // 100 x (k + 1): the group of goal k
constexpr u32 score_goal_icons_view = 110;       // 100 x k + 110: the icons of goal k
constexpr u32 score_goal_text_view = 120;        // 100 x k + 120: the text of goal k
constexpr u32 miniscore_list_view = 10;          // the best five
constexpr u32 miniscore_accuracy_view = 60;
constexpr u32 miniscore_result_view = 70;

// Trophy points of an animal of that points factor: ceil(factor x 75 + 25).
inline f32 level_trophy_points(f32 points_factor)
{
    return std::ceil(points_factor * 75.0f + 25.0f);
}

// Best first: the higher score, on equal scores the higher accuracy. qsort's convention.
int minigame_score_compare(const void* a, const void* b);
// Open goal rows before filled ones: the marked flag of a minus that of b.
i32 goal_row_compare(const ui_list_t* list, u32 a, u32 b);
