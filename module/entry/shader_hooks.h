// The render hooks of the shader library, filled from the engine's render objects (shader
// registry, prototypes, view and camera, texture objects) and the host's graphics calls. Set at
// start-up before the library registers, cleared at the lifetime process's end.
#pragma once

struct shader_gfx_hooks_t;

// The filled record; borrowed, lives as long as the module.
const shader_gfx_hooks_t* shader_hooks();
// Sets the hooks and registers the library's shaders with the engine; false unless all of them
// are registered (a refusal is reported where it happens).
bool shader_hooks_install();
// Shuts down and forgets the registered shaders, then clears the hooks.
void shader_hooks_remove();
