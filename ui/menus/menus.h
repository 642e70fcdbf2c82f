// Face of the front-end menus: the menu screen handlers, which the registry creates.
// Everything else in ui/menus/ is its own.
#pragma once

#include "ui/menus/manimaldbhdl.h"
#include "ui/menus/mchallengeshdl.h"
#include "ui/menus/mcreditshdl.h"
#include "ui/menus/meqcamoshdl.h"
#include "ui/menus/meqitemshdl.h"
#include "ui/menus/meqweaponshdl.h"
#include "ui/menus/mfreehunthdl.h"
#include "ui/menus/mhelphdl.h"
#include "ui/menus/mhunterhdl.h"
#include "ui/menus/minfohdl.h"
#include "ui/menus/mmainhdl.h"
#include "ui/menus/mmapdbhdl.h"
#include "ui/menus/mminigameshdl.h"
#include "ui/menus/mmissionshdl.h"
#include "ui/menus/mnewhunterhdl.h"
#include "ui/menus/moptionshdl.h"
#include "ui/menus/mteaserhdl.h"
#include "ui/menus/mtournamentshdl.h"
#include "ui/menus/mtrophyroomhdl.h"
#include "ui/menus/mweaponhdl.h"
