// libFuzzer target of the plant data converter: the bytes are read as "plants.pos" text; what
// converts is a data file whose counts agree with its kinds, so that the plant server's checks
// take it whole.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "tools/plant_data.h"

namespace {

u32 read_u32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<u32>(b[at]) | static_cast<u32>(b[at + 1]) << 8 | static_cast<u32>(b[at + 2]) << 16 |
           static_cast<u32>(b[at + 3]) << 24;
}

// The file's own walk: D kinds of a terminated path, a count and its records; the counts sum
// to N and the walk ends at the last byte.
void check_file(const std::vector<uint8_t>& b)
{
    if (b.size() < 8) __builtin_trap();
    const u32 n = read_u32(b, 0), kinds = read_u32(b, 4);
    if (kinds > 256) __builtin_trap();
    size_t at = 8;
    u64 sum = 0;
    for (u32 k = 0; k < kinds; ++k) {
        const void* end = at < b.size() ? std::memchr(b.data() + at, 0, b.size() - at) : nullptr;
        if (!end) __builtin_trap();
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (b.data() + at));
        if (length == 0 || length > 63) __builtin_trap();
        at += length + 1;
        if (at + 4 > b.size()) __builtin_trap();
        const u32 count = read_u32(b, at);
        at += 4 + size_t{count} * 36;
        sum += count;
    }
    if (sum != n || at != b.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_bind_host();
    std::vector<uint8_t> out;
    std::string why;
    if (plant_pos_convert(std::string(reinterpret_cast<const char*>(data), size), &out, &why)) {
        fuzz_accept();
        check_file(out);
    } else if (why.empty()) {
        __builtin_trap();
    } else {
        // The converter leaves its reason to the caller, which reports it as the tool does.
        tw_error("plant_convert: plants.pos: %s", why.c_str());
    }
    fuzz_forget_messages();
    return 0;
}
