// The PML layout over untrusted mark-up (layout scripts, translations, history lines): it lays
// out anything without reading past the text, and every quad it makes lies in the buffer.
#include <string>

#include "fuzz/fuzz_host.h"
#include "tolv/pml.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    fuzz_bind_host();
    const std::string text(reinterpret_cast<const char*>(data), size);   // cut at a zero byte
    const ui_rect_t area{10.0f, 210.0f, 120.0f, 20.0f};
    pml_set_bounds(ui_ref_width, ui_ref_height, &area, 0);
    if (pml_render(text.c_str())) fuzz_accept();
    pml_buffer_t buffer;
    (void)pml_buffer_get(&buffer, false);
    char out[256];
    (void)buffer.text(out, sizeof out);
    for (u32 i = 0; i < buffer.count; ++i)
        if (buffer.quads[i].image >= static_cast<i32>(buffer.image_count)) __builtin_trap();
    fuzz_forget_messages();
    return 0;
}
