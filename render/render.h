// The face of the rendering and animation runtime, as other folders use it: behaviour instances
// (.pba) with the events they raise and the loader of their descriptions; particles and decals;
// the procedural and dynamic textures; the fog and light records the scene hands the shaders; the
// slider draw of the render queues; and the back end's installation at start-up. The rest
// (behaviour code and its virtual machine, model information, the shader library, its streams
// and the back end record) is the subsystem's own (render/render_internal.h).
#pragma once

// What a model part, decal or particle box draws with when its data names no material: plain
// magenta, easy to spot.
constexpr const char* missing_material_path = "/materials/builtin/notfound.mat";

#include "tolv/types.h"

// The player's name of a rendering path (the graphics options list it), from the shader library's
// table of paths; "unknown rendering path" for a number the library has no row for.
const char* shd_path_description(i32 path);

#include "render/anim_event_sink.h"
#include "render/decals_wrap.h"
#include "render/dyn_texture.h"
#include "render/particle_system.h"
#include "render/pba_inst.h"
#include "render/pba_item.h"
#include "render/proc_textures.h"
#include "render/shader_backend.h"
#include "render/shader_fog_light.h"
#include "render/shader_passes.h"
