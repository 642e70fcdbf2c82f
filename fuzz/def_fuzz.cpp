// The definition-file reader over untrusted text: it either reads the text or refuses it with
// a message; a text it reads writes back to one it reads again, and look-ups over it end.
#include <string>

#include "fuzz/fuzz_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    fuzz_bind_host();
    def_pool_t pool;
    if (pool.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "fuzz.def")) {
        fuzz_accept();
        const i32 length = pool.write_to_mem(nullptr, 0);
        std::string text(static_cast<size_t>(length) + 1, '\0');
        pool.write_to_mem(text.data(), length + 1);
        def_pool_t again;
        if (!again.read_from(text.data(), length, "again.def")) __builtin_trap();
        // Look-ups and class listings follow the bases the text names, which may branch and loop.
        if (const def_obj_t* first = pool.get(0)) {
            (void)first->get_value("key");
            def_pool_t listed;
            (void)pool.list_by_class(first->get_name(), &listed);
        }
    }
    fuzz_forget_messages();
    return 0;
}
