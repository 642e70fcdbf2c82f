// The localisation service's text copy, shared with the PML service inside the engine library.
#pragma once

#include "tolv/types.h"

// lcl_translate's copy; with translate false every "@@key@@" stays as it is.
i32 lcl_copy_text(const char* text, char* out, i32 size, bool translate);
