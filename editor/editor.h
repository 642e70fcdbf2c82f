// Face of the mission editor: its window and property dialog handlers, which the registry
// creates. Everything else in editor/ is its own.
#pragma once

#include "editor/eambientprophdl.h"
#include "editor/eanimalhdl.h"
#include "editor/eanimalscripthdl.h"
#include "editor/echpointhdl.h"
#include "editor/econtainerprophdl.h"
#include "editor/efactfadehdl.h"
#include "editor/egearprophdl.h"
#include "editor/egeneralhdl.h"
#include "editor/egoalhdl.h"
#include "editor/emainhdl.h"
#include "editor/eplayerstarthdl.h"
#include "editor/escriptpointhdl.h"
#include "editor/eselecthdl.h"
#include "editor/etrailprophdl.h"
#include "editor/eweaponscopehdl.h"
