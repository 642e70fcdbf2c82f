// libFuzzer target of the animation reader: the bytes are read as one .psa file; an animation it
// accepts is sampled on every track before, inside and after its length.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "fuzz/fuzz_host.h"
#include "platform/psm/psa_anim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_bind_host();
    psa_anim_t anim;
    if (anim.read(data, size, "fuzz.psa")) {
        fuzz_accept();
        for (u32 t = 0; t < anim.track_count; ++t)
            for (float time : {-1.0f, 0.0f, anim.length * 0.5f, anim.length, anim.length + 1.0f}) {
                vec3 p;
                quat_t q;
                anim.sample(t, time, &p, &q);
                if (!std::isfinite(p.x) || !std::isfinite(q.w)) __builtin_trap();
            }
    }
    fuzz_forget_messages();
    return 0;
}
