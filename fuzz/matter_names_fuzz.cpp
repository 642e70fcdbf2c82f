// libFuzzer target of the matter names, "/materials/matters.txt": the bytes are the file, which
// the engine's matter database reads at its first hold (matter_db_request, as the physics
// processor and the grass take it). Whatever the file holds, the database is either the file's
// names or "default" alone, within its 256 names of at most 31 bytes, "default" at index 0, and
// every index names a matter that maps back to it. The shipped file is the seed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "tolv/matter_db.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_bind_host();
    static const std::string home = [] {
        std::string folder = fuzz_temp_folder("matters");
        if (tw__vfs_mount_device("/", folder.c_str(), 0, 0) < 0) std::abort();
        return folder;
    }();
    fuzz_write_at(home, matter_names_path, data, size);
    fuzz_forget_messages();
    if (matter_db_request() != 1) __builtin_trap();
    const i32 count = matter_db_count();
    if (count < 1 || count > matter_max_count || std::strcmp(matter_idx2name(0), "default") != 0) __builtin_trap();
    for (i32 i = 0; i < count; ++i) {
        const char* name = matter_idx2name(i);
        if (!name || std::strlen(name) >= static_cast<size_t>(matter_name_max) || matter_name2idx(name) != i)
            __builtin_trap();
    }
    if (matter_idx2name(count) || matter_idx2name(-1)) __builtin_trap();
    if (count > 1 || !fuzz_said("[matter_db]")) fuzz_accept();
    if (matter_db_release() != 0) __builtin_trap();
    fuzz_forget_messages();
    return 0;
}
