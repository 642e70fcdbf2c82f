// The console word "g_digest": the state of the running hunt at this frame, the hunter and each
// animal on a line of its own and one digest of them all, so that two builds given the same input
// can be compared at the same frame.
#pragma once

#include "tolv/types.h"

// Folds the bytes into a 64-bit FNV-1a digest.
u64 hunt_digest_fold(u64 digest, const void* bytes, u32 size);
// Handler of "g_digest": prints "digest hunter ..." and "digest animal ..." lines, then
// "digest N animals: <16 hex digits>". Without a running level it prints that none runs.
void hunt_digest_command();
