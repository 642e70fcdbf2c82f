// libFuzzer target of the model reader. An input beginning with a zero byte is the model's parts
// rather than its file: a header, then the variant, bone, material and part records, then the
// vertex and index data, each taken from the input as far as it goes (zeros after its end). The
// target writes a header whose magic and version the reader takes, keeps each count that lies
// within the reader's limits (another is folded into a small one), and sizes the vertex and index
// data by the part records, so that the data matches the file's size: mutations then reach the
// checks of the records and the indices instead of stopping at the size. A valid file after the
// zero byte comes out unchanged. Any other input is read as one .psx file as it stands. A
// model the reader accepts has every index inside its part and every variant inside the part
// table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "platform/psm/psx_format.h"
#include "platform/psm/psx_model.h"

namespace {

constexpr uint32_t kept_vertices = 4096;   // a part's vertex count up to this is kept
constexpr uint32_t folded_counts = 62;     // other counts become small ones below this

// A count within [low, high] as it is; another folded into [low, low + folded_counts).
uint32_t fitted(uint32_t count, uint32_t low, uint32_t high)
{
    return count >= low && count <= high ? count : low + count % folded_counts;
}

// The input as a stream that gives zeros past its end.
struct input_t {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    void take(void* out, size_t n)
    {
        std::memset(out, 0, n);
        const size_t have = at < size ? (size - at < n ? size - at : n) : 0;
        if (have) std::memcpy(out, data + at, have);
        at += n;
    }
};

// A .psx file from the parts the input gives, with a header and part sizes that fit it.
std::vector<uint8_t> built_file(const uint8_t* data, size_t size)
{
    input_t in{data, size};
    psx::model_header_t h;
    in.take(&h, sizeof h);
    std::memcpy(h.magic, psx::model_magic, 4);
    h.version = psx::format_version;
    h.variant_count = fitted(h.variant_count, 1, psx::max_variants);
    h.bone_count = fitted(h.bone_count, 0, psx::max_bones);
    h.material_count = fitted(h.material_count, 0, psx::max_materials);
    h.part_count = fitted(h.part_count, 1, psx::max_parts);
    std::vector<uint8_t> out(reinterpret_cast<const uint8_t*>(&h), reinterpret_cast<const uint8_t*>(&h) + sizeof h);
    const auto append = [&out, &in](size_t n) {
        const size_t from = out.size();
        out.resize(from + n);
        in.take(out.data() + from, n);
    };
    append(sizeof(psx::variant_t) * h.variant_count);
    append(sizeof(psx::bone_t) * h.bone_count);
    append(sizeof(psx::material_t) * h.material_count);
    size_t data_bytes = 0;
    for (uint32_t i = 0; i < h.part_count; ++i) {
        psx::part_t p;
        in.take(&p, sizeof p);
        p.vertex_count = fitted(p.vertex_count, 3, kept_vertices);
        p.index_count = 3 * fitted(p.index_count % 3 == 0 ? p.index_count / 3 : 0, 1, kept_vertices);
        data_bytes += sizeof(psx::vertex_t) * p.vertex_count + 2u * p.index_count;
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(&p), reinterpret_cast<const uint8_t*>(&p) + sizeof p);
    }
    append(data_bytes);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_bind_host();
    std::vector<uint8_t> built;
    if (size > 0 && data[0] == 0) {
        built = built_file(data + 1, size - 1);
        data = built.data();
        size = built.size();
    }
    psx_model_t model;
    if (model.read(data, size, "fuzz.psx")) {
        fuzz_accept();
        for (u32 p = 0; p < model.part_count; ++p) {
            const psm_part_t& part = model.parts[p].info;
            for (u32 i = 0; i < part.index_count; ++i)
                if (part.indices[i] >= part.vertex_count) __builtin_trap();
        }
        for (u32 v = 0; v < model.variant_count; ++v)
            if (model.variants[v].first_part + model.variants[v].part_count > model.part_count) __builtin_trap();
    }
    fuzz_forget_messages();
    return 0;
}
