// The checked formatter over untrusted translations: whatever conversions a text holds and
// whatever values the caller supplies, it reads no value of another kind, writes within the
// buffer and terminates it. The first byte gives the number of values (0-4), the next bytes
// their kinds (int, real, text); the rest is the format. An input is taken when a value or a
// "%%" was filled in.
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "module/base/checked_format.h"
#include "tests/support/module_host.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    fuzz_bind_host();
    static bool module_bound = false;
    if (!module_bound) {
        module_bind_host_for_tests();
        module_bound = true;
    }
    if (size < 1) return 0;
    const size_t count = data[0] % 5;
    if (size < 1 + count) return 0;
    static const std::string long_text(700, 'w');
    const fmt_value_t ints[] = {-2147483647ll - 1, 9000000000ll};
    const fmt_value_t reals[] = {-1.5e300, 0.125};
    const fmt_value_t texts[] = {"elk", long_text.c_str()};
    fmt_value_t values[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        const u8 b = data[1 + i];
        values[i] = b % 3 == 0 ? ints[b / 3 % 2] : b % 3 == 1 ? reals[b / 3 % 2] : texts[b / 3 % 2];
    }
    const std::string format(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);   // cut at a zero byte
    char out[96];
    std::memset(out, 0x7f, sizeof out);
    const size_t room = 1 + data[0] / 5 % sizeof out;
    size_t written = 0;
    switch (count) {
    case 0: written = checked_format(out, room, format.c_str(), {}); break;
    case 1: written = checked_format(out, room, format.c_str(), {values[0]}); break;
    case 2: written = checked_format(out, room, format.c_str(), {values[0], values[1]}); break;
    case 3: written = checked_format(out, room, format.c_str(), {values[0], values[1], values[2]}); break;
    default: written = checked_format(out, room, format.c_str(), {values[0], values[1], values[2], values[3]}); break;
    }
    if (written >= room || out[written] != '\0' || std::strlen(out) != written) __builtin_trap();
    for (size_t i = room; i < sizeof out; ++i)
        if (out[i] != 0x7f) __builtin_trap();
    const std::string raw = format.c_str();
    if (std::strncmp(out, raw.c_str(), written) != 0 || (written < raw.size() && written + 4 < room)) fuzz_accept();
    fuzz_forget_messages();
    return 0;
}
