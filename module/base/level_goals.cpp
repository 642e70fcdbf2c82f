/*
 * Holds the bonus rows that level_goal_row_t indexes, so the order must follow that enum:
 * goal_row_timelimit is 3 and picks "timelimit".
 */
#include "module/base/level_goals.h"

// A row left out would still compile and leave null pointers at the end. The "-" rows stay last,
// as level_mission_bonus_rows (8 + 1 = 9) stops before them.
const level_goal_def_t level_goal_table[level_goal_row_count] = {
    {"sniper", "/materials/ui/icon/b_sniper.mat", "@@bn_sniper@@"},
    {"stealth", "/materials/ui/icon/b_stealth.mat", "@@bn_stealth@@"},
    {"sharpshooter", "/materials/ui/icon/b_sharpshoot.mat", "@@bn_sharpshooter@@"},
    {"timelimit", "/materials/ui/icon/b_timelimit.mat", "@@bn_timelimit@@"},
    {"vitalhit", "/materials/ui/icon/b_vitalhit.mat", "@@bn_vitalhit@@"},
    {"vitalhead", "/materials/ui/icon/b_vitalhead.mat", "@@bn_vitalhead@@"},
    {"vitalheart", "/materials/ui/icon/b_vitalheart.mat", "@@bn_vitalheart@@"},
    {"vitallungs", "/materials/ui/icon/b_vitallungs.mat", "@@bn_vitallungs@@"},
    {"vitalspine", "/materials/ui/icon/b_vitalspine.mat", "@@bn_vitalspine@@"},
    {"-", "/materials/ui/icon/b_animal.mat", "@@bn_animal@@"},
    {"-", "/materials/ui/icon/b_checkpoint.mat", "@@bn_checkpoint@@"},
};
