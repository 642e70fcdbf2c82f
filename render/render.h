// The face of the rendering and animation runtime: behaviour descriptions (.pba) with their
// loader, compiler and virtual machine, behaviour instances and the events they raise.
#pragma once

#include "render/anim_event_sink.h"
#include "render/pba_code.h"
#include "render/pba_info.h"
#include "render/pba_inst.h"
#include "render/pba_item.h"
#include "render/pba_vm.h"
#include "render/psm_info.h"
