// Face of the mission editor: its window and property dialog handlers, which the registry
// creates. Everything else in editor/ is its own.
#pragma once

#include "editor/eambientprophdl.h"
#include "editor/eanimalhdl.h"
#include "editor/echeckpointprophdl.h"
#include "editor/econtainerprophdl.h"
#include "editor/efactfadehdl.h"
#include "editor/egearprophdl.h"
#include "editor/egeneralprophdl.h"
#include "editor/egoalprophdl.h"
#include "editor/emainhdl.h"
#include "editor/eplayerstartprophdl.h"
#include "editor/escripthdl.h"
#include "editor/escriptpointprophdl.h"
#include "editor/eselecthdl.h"
#include "editor/etrailprophdl.h"
#include "editor/eweaponscopehdl.h"
