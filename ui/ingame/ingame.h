// Face of the in-game interface, options and system windows: the screen handlers other
// subsystems open and call. Everything else in ui/ingame/ is its own.
#pragma once

#include "ui/ingame/bugreporthdl.h"
#include "ui/ingame/consolehdl.h"
#include "ui/ingame/gdemohudhdl.h"
#include "ui/ingame/ghudhdl.h"
#include "ui/ingame/gironshdl.h"
#include "ui/ingame/gmaphdl.h"
#include "ui/ingame/gminiscorehdl.h"
#include "ui/ingame/gpausehdl.h"
#include "ui/ingame/gscopehdl.h"
#include "ui/ingame/gscorehdl.h"
#include "ui/ingame/inpboxhdl.h"
#include "ui/ingame/mconfirmhdl.h"
#include "ui/ingame/mcontrolshdl.h"
#include "ui/ingame/mgraphicshdl.h"
#include "ui/ingame/minformerhdl.h"
#include "ui/ingame/msgboxhdl.h"
#include "ui/ingame/msoundhdl.h"
#include "ui/ingame/shortcut_managerhdl.h"
#include "ui/ingame/sight_view.h"
