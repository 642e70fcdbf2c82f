// PML text service: start, stop and the localisation switch.
#include "tolv/pml.h"

#include "lcl_text.h"
#include "pml_internal.h"

namespace {

bool running = false;     // between pml_init and pml_shutdown
bool localized = false;   // PML text goes through lcl_translate

}  // namespace

bool pml_init()
{
    running = true;
    return true;
}

void pml_shutdown()
{
    running = false;
    pml_release_result();
    localized = false;
}

bool pml_is_running()
{
    return running;
}

bool pml_localized(bool on)
{
    if (!running) return false;
    const bool previous = localized;
    localized = on;
    return previous;
}

bool pml_is_localized()
{
    return localized;
}

i32 pml_prepare_text(const char* text, char* out, i32 size)
{
    return lcl_copy_text(text, out, size, localized);
}
