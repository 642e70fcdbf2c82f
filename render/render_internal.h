// Every header of the render subsystem, for render's own sources and its tests: the face
// (render/render.h) and what stays behind it (the behaviour code and its virtual machine, the
// model information, the shader library, its streams and the back end record, the water
// noise).
#pragma once

#include "render/pba_code.h"
#include "render/pba_info.h"
#include "render/pba_vm.h"
#include "render/psm_info.h"
#include "render/render.h"
#include "render/shader_gfx.h"
#include "render/shader_library.h"
#include "render/shader_streams.h"
#include "render/water_noise.h"
