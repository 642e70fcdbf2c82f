// The render subsystem's one door to the graphics back end, as the default shader_gfx_hooks_t
// record: the engine's render objects (shader registry, prototypes, view and camera, texture
// objects, packets) and the host's graphics calls. Start-up installs it and registers the
// material shaders through it; the lifetime process's end takes both down. Tests plug their
// recording records in through shader_gfx_set instead.
#pragma once

struct shader_gfx_hooks_t;

// The back end's record; borrowed, lives as long as the module.
const shader_gfx_hooks_t* shader_backend();
// Makes the back end's record the one in use and registers the library's shaders with the
// engine; false unless all of them are registered (a refusal is reported where it happens).
bool shader_backend_install();
// Shuts down and forgets the registered shaders, then clears the record in use.
void shader_backend_remove();
