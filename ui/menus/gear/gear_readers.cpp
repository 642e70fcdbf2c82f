#include "ui/menus/gear/gear_readers.h"

void preselect_gear_weapons() {}

void preselect_gear_items() {}

bool take_file_gear(const def_pool_t*) { return false; }
