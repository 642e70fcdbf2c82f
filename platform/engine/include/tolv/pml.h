// The engine's PML text service as far as the game needs it now: started and stopped with the
// module, and whether PML text is localised (its "@@key@@" keys translated) before it is laid out.
#pragma once

#include "tolv/types.h"

// Starts the service; a second call while running changes nothing. Always succeeds headless.
TOLV_API bool pml_init();
// Stops the service and turns localisation off.
TOLV_API void pml_shutdown();
TOLV_API bool pml_is_running();

// Turns localisation of PML text on or off and returns the previous setting (so a caller can
// switch it off for one rendering and back). Ignored, answering false, while not running.
TOLV_API bool pml_localized(bool on);
TOLV_API bool pml_is_localized();

// The text as the layout reads it: translated through lcl_translate while localisation is on,
// copied unchanged otherwise. Same output and result rules as lcl_translate.
TOLV_API i32 pml_prepare_text(const char* text, char* out, i32 size);
