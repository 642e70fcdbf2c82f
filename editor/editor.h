// Face of the mission editor: its window and property dialog handlers, which the registry
// creates. Everything else in editor/ is its own.
#pragma once

#include "editor/eambienthdl.h"
#include "editor/eanimalhdl.h"
#include "editor/echpointhdl.h"
#include "editor/econtainerhdl.h"
#include "editor/efactfadehdl.h"
#include "editor/egearhdl.h"
#include "editor/egeneralhdl.h"
#include "editor/egoalhdl.h"
#include "editor/emainhdl.h"
#include "editor/eplayerstarthdl.h"
#include "editor/escripthdl.h"
#include "editor/escriptpointhdl.h"
#include "editor/eselecthdl.h"
#include "editor/etrailhdl.h"
#include "editor/eweaponscopehdl.h"
