// libFuzzer target of "/defs/containers.def": the bytes take the place of the shipped container
// kinds, from which a level places the mission's hunting tower as a hunt starts
// (fuzz/fuzz_level.h; level_ctrl_t::load_containers: the kind's script cloned, the container
// built from the kind by edit_container_t::set_container, as the editor builds its containers),
// and the editor's container dialog ("/ui/econtainer.esc") lists the kinds by their names
// (econtainerhdl_t). The shipped file is the seed.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_level.h"
#include "tolv/ui_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)fuzz_level_input("/defs/containers.def", data, size,
                           {"cannot load /defs/containers.def", "unknown container type"});
    c_item_t* dialog = ui_winsert("fuzz", "containers", 1, "/ui/econtainer.esc", false);
    if (!dialog) __builtin_trap();   // the shipped dialog, whatever the kinds
    (void)ui_wshow(dialog, 0);
    (void)ui_wremove(dialog);
    fuzz_forget_messages();
    return 0;
}
