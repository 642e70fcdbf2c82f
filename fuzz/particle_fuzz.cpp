// The particle definition reader over untrusted definition text: whatever the counts, times and
// palette keys, the system then updates and draws within the storage it allocated.
#include "fuzz/fuzz_host.h"
#include "render/render_internal.h"
#include "tests/support/module_host.h"
#include "tolv/def_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    fuzz_bind_host();
    static bool module_bound = false;
    if (!module_bound) {
        module_bind_host_for_tests();
        module_bound = true;
    }
    def_pool_t pool;
    if (pool.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "fuzz.def")) {
        particle_system_t ps;
        if (ps.read_def(&pool, "fuzz.def")) fuzz_accept();
        for (int i = 0; i < 8; ++i) {
            ps.update(0.25f);
            r_proto_t* proto = ps.draw();
            if (ps.vertex_count > static_cast<u32>(6 * ps.max_count)) __builtin_trap();
            if (proto && proto->vertices != static_cast<i32>(ps.vertex_count)) __builtin_trap();
            (void)gfx_proto_release(proto);
            if (static_cast<i32>(ps.particles.get_count()) > ps.max_count) __builtin_trap();
        }
    }
    fuzz_forget_messages();
    return 0;
}
