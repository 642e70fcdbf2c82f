// Face of the front-end menus: the menu screen handlers, which the registry creates, the
// equipment screens (gear/) and the game-mode screens (modes/). Everything else in ui/menus/
// is its own.
#pragma once

#include "ui/menus/manimaldbhdl.h"
#include "ui/menus/mcreditshdl.h"
#include "ui/menus/mhelphdl.h"
#include "ui/menus/mhunterhdl.h"
#include "ui/menus/minfohdl.h"
#include "ui/menus/mmainhdl.h"
#include "ui/menus/mmapdbhdl.h"
#include "ui/menus/mnewhunterhdl.h"
#include "ui/menus/moptionshdl.h"
#include "ui/menus/mteaserhdl.h"
#include "ui/menus/mtroomhdl.h"

#include "ui/menus/gear/gear_readers.h"
#include "ui/menus/gear/meq_camoshdl.h"
#include "ui/menus/gear/meq_itemshdl.h"
#include "ui/menus/gear/meq_weaponshdl.h"
#include "ui/menus/gear/mweaponhdl.h"

#include "ui/menus/modes/mchallengeshdl.h"
#include "ui/menus/modes/mfreehunthdl.h"
#include "ui/menus/modes/mminigameshdl.h"
#include "ui/menus/modes/mmissionshdl.h"
#include "ui/menus/modes/muserwarnhdl.h"
#include "ui/menus/modes/mtournamentshdl.h"
