#include "tools/areas_writer.h"

#include <algorithm>
#include <cstring>

namespace {

void put_u32(std::string* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void put_f32(std::string* out, float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    put_u32(out, bits);
}

}  // namespace

std::string areas_ai_bytes(const std::vector<area_record_t>& areas)
{
    std::string out;
    const auto count = static_cast<uint32_t>(areas.size());
    put_u32(&out, count);
    put_u32(&out, count * areas_ai_record_bytes);
    for (const area_record_t& a : areas) {
        for (float c : a.centre) put_f32(&out, c);
        put_f32(&out, a.radius);
        put_f32(&out, a.extra[0]);
        put_f32(&out, a.extra[1]);
        put_u32(&out, a.type);
        put_f32(&out, a.food);
        put_f32(&out, a.water);
    }
    return out;
}

std::string areas_ai_for_map(const map_source_t& s)
{
    struct quarter_t {
        uint32_t i, j;   // the quarter along x and z
        float food, water;
    };
    const quarter_t quarters[] = {{0, 0, 1.0f, 0.0f}, {1, 0, 0.0f, 1.0f}, {0, 1, 0.5f, 0.5f}, {1, 1, 1.0f, 0.0f}};
    std::vector<area_record_t> areas;
    if (s.width < 2 || s.depth < 2 || s.heights.size() != size_t{s.width} * s.depth) return areas_ai_bytes(areas);
    for (const quarter_t& q : quarters) {
        const uint32_t si = (s.width - 1) * (1 + 2 * q.i) / 4, sj = (s.depth - 1) * (1 + 2 * q.j) / 4;
        area_record_t a;
        a.centre[0] = static_cast<float>(si) * s.spacing;
        a.centre[1] = s.heights[size_t{sj} * s.width + si];
        a.centre[2] = static_cast<float>(sj) * s.spacing;
        a.radius = static_cast<float>(std::min(s.width, s.depth) - 1) * s.spacing / 4;
        a.food = q.food;
        a.water = q.water;
        areas.push_back(a);
    }
    return areas_ai_bytes(areas);
}
