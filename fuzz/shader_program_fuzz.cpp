// libFuzzer target of the shader programs: the bytes take the place of the shipped
// "/shaders/arb/lit.fgl", which the shader library maps for the lit passes and a frame binds as a
// pass binds its program; the device compiles it at that first use in each fog mode
// (gl_programs_t: a file that is no ARB fragment program leaves the fixed-function stage in
// charge, one the driver does not compile is named). The shipped programs are the seeds.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_gl.h"

// Mesa's ARB program parser keeps a copy of each unknown name of a program it refuses and never
// frees it (four 3-byte copies for the four fog variants of "PM Taslor;"): the driver's leak, not
// ours. The leak check passes over the driver's library only, through fuzz/driver_leaks.supp,
// which CTest and CI's fuzz step hand it in LSAN_OPTIONS; run by hand, give it the same:
// LSAN_OPTIONS=suppressions=fuzz/driver_leaks.supp.

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_gl_write("/shaders/arb/lit.fgl", data, size);
    fuzz_forget_messages();
    c_item_t* program = tw_mm_map("/shaders/arb/lit.fgl", 0xa00);
    if (!program) __builtin_trap();   // the shipped program's path
    if (!fuzz_gl_draw(program, nullptr)) __builtin_trap();
    (void)tw_ci_dec_refs(program);
    if (!fuzz_said("does not compile")) fuzz_accept();
    fuzz_forget_messages();
    return 0;
}
