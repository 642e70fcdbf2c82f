// The texture object reader over untrusted definition text: it reads 25 descriptor words with
// power-of-two sides, or refuses the file with a message and leaves the record zeroed.
#include <cstring>

#include "fuzz/fuzz_host.h"
#include "tolv/def_pool.h"
#include "tolv/tobj_file.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    fuzz_bind_host();
    def_pool_t pool;
    if (pool.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "fuzz.tobj")) {
        tobj_file_t t;
        if (tobj_file_read(&pool, "fuzz.tobj", &t)) {
            fuzz_accept();
            if (std::strlen(t.image) >= sizeof t.image) __builtin_trap();
            for (i32 w : {tobj_word_width, tobj_word_height, tobj_word_depth}) {
                const u32 side = t.descriptor[w];
                if (side > tobj_side_max || (side & (side - 1)) != 0) __builtin_trap();
            }
        } else {
            for (u32 word : t.descriptor)
                if (word) __builtin_trap();
        }
    }
    fuzz_forget_messages();
    return 0;
}
