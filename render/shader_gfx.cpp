// The render back end's hooks as start-up set them.
#include "render/shader_gfx.h"

namespace {
const shader_gfx_hooks_t no_hooks{};
}

const shader_gfx_hooks_t* shader_gfx = &no_hooks;

void shader_gfx_set(const shader_gfx_hooks_t* hooks)
{
    shader_gfx = hooks ? hooks : &no_hooks;
}
