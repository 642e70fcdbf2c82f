// libFuzzer target of the common components' templates, "/defs/ui/btn.def", "txt.def",
// "sld.def", "frm.def" and "inp.def": the bytes take the place of each of the five shipped
// files, and the editor's trail dialog ("/ui/etrail.esc", which holds every common component:
// buttons, texts, sliders, frames, input lines, a list and drop-downs) is opened and shown, so
// that each component reads its class's set with its first instance (ui_template_set_t: the
// "template" objects, their names for a `look`, their values with the placeholders filled) and
// lets it go with its last. The shipped files are the seeds.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_world.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/ui_template_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* path : {"/defs/ui/btn.def", "/defs/ui/txt.def", "/defs/ui/sld.def", "/defs/ui/frm.def",
                             "/defs/ui/inp.def"})
        fuzz_world_write(path, data, size);
    fuzz_forget_messages();
    c_item_t* window = ui_winsert("fuzz", "templates", 1, "/ui/etrail.esc", false);
    if (window) {
        (void)ui_wshow(window, 0);
        if (ui_templates_button().pool && ui_templates_text().pool) fuzz_accept();
        (void)ui_wremove(window);
    }
    // Every set goes with its last component.
    for (ui_template_set_t* set : {&ui_templates_button(), &ui_templates_text(), &ui_templates_slider(),
                                   &ui_templates_frame(), &ui_templates_inputline()})
        if (set->live != 0 || set->pool) __builtin_trap();
    fuzz_forget_messages();
    return 0;
}
