// The material reader over untrusted definition text: it reads a material or refuses it with a
// message, and a material it reads holds terminated names and values within their ranges.
#include <cmath>
#include <cstring>

#include "fuzz/fuzz_host.h"
#include "tolv/def_pool.h"
#include "tolv/material.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    fuzz_bind_host();
    def_pool_t pool;
    if (pool.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "fuzz.mat")) {
        material_t m;
        if (material_read(&pool, "fuzz.mat", &m)) {
            fuzz_accept();
            if (!m.shader[0] || std::strlen(m.shader) >= sizeof m.shader) __builtin_trap();
            for (const auto& name : m.texture_names)
                if (std::strlen(name) >= sizeof name) __builtin_trap();
            if (!(m.alpha_ref >= 0.0f && m.alpha_ref <= 1.0f)) __builtin_trap();
            if (!(m.colors.shininess >= 0.0f && m.colors.shininess <= 128.0f)) __builtin_trap();
            for (f32 c : m.constants)
                if (!std::isfinite(c)) __builtin_trap();
        }
    }
    fuzz_forget_messages();
    return 0;
}
