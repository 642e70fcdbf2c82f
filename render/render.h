// The face of the rendering runtime: what other folders may use of it.
#pragma once

#include "render/decals_wrap.h"
#include "render/dyn_texture.h"
#include "render/particle_system.h"
#include "render/proc_textures.h"
#include "render/shader_fog_light.h"
#include "render/shader_gfx.h"
#include "render/shader_library.h"
#include "render/shader_passes.h"
#include "render/shader_streams.h"
#include "render/water_noise.h"
