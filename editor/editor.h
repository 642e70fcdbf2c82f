// Face of the mission editor: its window and property dialog handlers, which the registry
// creates. Everything else in editor/ is its own.
#pragma once

#include "editor/eambienthdl.h"
#include "editor/eanimalprophdl.h"
#include "editor/eanimalscripthdl.h"
#include "editor/echeckpointprophdl.h"
#include "editor/econtainerhdl.h"
#include "editor/efact2fadeprophdl.h"
#include "editor/egearhdl.h"
#include "editor/egeneralprophdl.h"
#include "editor/egoalprophdl.h"
#include "editor/emainhdl.h"
#include "editor/eplayerstartprophdl.h"
#include "editor/escriptpointprophdl.h"
#include "editor/eselecthdl.h"
#include "editor/etrailhdl.h"
#include "editor/eweaponscopehdl.h"
