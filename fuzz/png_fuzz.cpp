// libFuzzer target of the GL device's PNG pictures: the bytes take the place of the shipped
// "/textures/effects/dust.png", the image of the texture object "/textures/effects/dust.tobj",
// which a frame binds as a pass binds its texture; the device reads the picture at that first
// use (gl_textures_t's load of a ".png" image with libpng: a picture it cannot read, or one
// larger than a texture may be, shows white and is named). The shipped pictures are the seeds.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_gl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_gl_write("/textures/effects/dust.png", data, size);
    fuzz_forget_messages();
    c_item_t* texture = tw_mm_precache("/textures/effects/dust.tobj");
    if (!texture) __builtin_trap();   // the shipped texture object
    if (!fuzz_gl_draw(nullptr, texture)) __builtin_trap();
    (void)tw_ci_dec_refs(texture);
    if (!fuzz_said("[gl] cannot read image") && !fuzz_said("is no PNG image")) fuzz_accept();
    fuzz_forget_messages();
    return 0;
}
