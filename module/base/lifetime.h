// The module's lifetime process: every instance of the module's classes and every cache item of
// its types holds one reference (an engine process lock) on it, so that the host does not unload
// the module under them. The module's start sets it; it clears itself when it ends.
#pragma once

class vprocess_t;

extern vprocess_t* game_lifetime;   // counted by the host's process list; null before start and after the end

// One reference on the lifetime process, taken or dropped; without one (tests without a module)
// both do nothing.
void lifetime_ref_take();
void lifetime_ref_drop();
