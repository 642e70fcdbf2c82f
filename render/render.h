// The face of the rendering and animation runtime: materials and shaders for every rendering
// path, fog and lights, procedural textures, particles and decals; behaviour descriptions (.pba)
// with their loader, compiler and virtual machine, behaviour instances and the events they raise.
#pragma once

#include "render/anim_event_sink.h"
#include "render/decals_wrap.h"
#include "render/dyn_texture.h"
#include "render/particle_system.h"
#include "render/pba_code.h"
#include "render/pba_info.h"
#include "render/pba_inst.h"
#include "render/pba_item.h"
#include "render/pba_vm.h"
#include "render/proc_textures.h"
#include "render/psm_info.h"
#include "render/shader_fog_light.h"
#include "render/shader_gfx.h"
#include "render/shader_library.h"
#include "render/shader_passes.h"
#include "render/shader_streams.h"
#include "render/water_noise.h"
