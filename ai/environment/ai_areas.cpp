/*
 * Reads a map's areas from a byte image and rates them for animals looking for food or water. load
 * fetches the whole file and hands the bytes to read, which checks the stated count against the
 * image size before it allocates the table. The table and its count change together, so the
 * lookups see either a complete table or none. find_best_area runs rate_area over the table and
 * keeps the highest score.
 */
#include "ai/environment/ai_areas.h"

#include <cstdio>
#include <cstring>

#include "ai/navigation/ai_area_editor.h"
#include "module/base/host_table.h"
#include "tolv/vfs.h"

namespace {

constexpr i32 read_mode = 0666;

// Puts the number together byte by byte, lowest byte first, so neither the host's byte order nor
// the alignment of the data matters: 10 01 00 00 in hex gives 0x110. The casts come before the
// shifts because a promoted byte shifted by 24 could overflow a signed int.
u32 read_u32(const u8* at)
{
    return static_cast<u32>(at[0]) | static_cast<u32>(at[1]) << 8 | static_cast<u32>(at[2]) << 16 |
           static_cast<u32>(at[3]) << 24;
}

}  // namespace

void ai_areas_t::clear()
{
    // The pointer and the count are reset with the memory, so a second clear, as from load and
    // then read, finds nothing to free.
    if (areas) host->mem_sys_free(areas);
    areas = nullptr;
    count = 0;
}

bool ai_areas_t::load(const char* path, char* reason, u32 reason_size)
{
    clear();
    const i32 file = host->_vfs_open(path, vfs_rdonly, read_mode);
    if (file < 0) {
        std::snprintf(reason, reason_size, "no such file");
        return false;
    }
    const i64 size = host->vfs_fstat(file);
    // vfs_read takes the size as i32, so a larger file gets no buffer and is refused as out of
    // memory. A negative size gets none either and ends in the header check below.
    u8* image = size > 0 && size <= INT32_MAX ? static_cast<u8*>(host->mem_sys_alloc(static_cast<size_t>(size))) : nullptr;
    bool ok = false;
    if (size < static_cast<i64>(ai_area_header_size)) {
        std::snprintf(reason, reason_size, "%lld bytes, shorter than the header", static_cast<long long>(size));
    } else if (!image) {
        std::snprintf(reason, reason_size, "no memory for %lld bytes", static_cast<long long>(size));
    } else if (host->vfs_read(file, image, static_cast<i32>(size)) != static_cast<i32>(size)) {
        std::snprintf(reason, reason_size, "short read");
    } else {
        ok = read(image, static_cast<u32>(size), reason, reason_size);
    }
    // Every path after a successful open comes through here, so the buffer and the file are
    // released on failure too. The areas hold decoded copies and do not need the image.
    if (image) host->mem_sys_free(image);
    host->vfs_close(file);
    return ok;
}

// The header's table size counts the bytes another layout of the records held in memory; the
// table here is sized by the count alone, so a small stated size cannot be written past.
bool ai_areas_t::read(const u8* data, u32 size, char* reason, u32 reason_size)
{
    clear();
    if (!data || size < ai_area_header_size) {
        std::snprintf(reason, reason_size, "%u bytes, shorter than the header", size);
        return false;
    }
    const u32 n = read_u32(data);
    // The sum is made in 64 bits because a large count would wrap in 32: 119304648 records of 36
    // bytes would come out as 32, and with the header a 40-byte file would pass. Bytes beyond the
    // needed size are ignored.
    const u64 needed = ai_area_header_size + static_cast<u64>(ai_area_record_size) * n;
    if (needed > size) {
        std::snprintf(reason, reason_size, "%u areas need %llu bytes, the file has %u", n,
                      static_cast<unsigned long long>(needed), size);
        return false;
    }
    if (n == 0) return true;
    areas = static_cast<ai_area_t*>(host->mem_sys_alloc(sizeof(ai_area_t) * n));
    if (!areas) {
        std::snprintf(reason, reason_size, "no memory for %u areas", n);
        return false;
    }
    count = n;
    for (u32 i = 0; i < n; ++i) ai_area_decode(data + ai_area_header_size + ai_area_record_size * i, &areas[i]);
    return true;
}

bool ai_areas_t::get_area(u32 index, vec3* centre, f32* radius) const
{
    if (index >= count) return false;
    *centre = areas[index].centre;
    *radius = areas[index].radius;
    return true;
}

// Food and water count where both are asked for and found; the sum is divided by the distance
// to the area's edge, taken as no less than ai_area_near.
bool ai_areas_t::rate_area(const ai_area_t& area, const ai_area_request_t& request, f32* score) const
{
    if (area.type != 0 && area.type != request.type) return false;
    const bool food = (request.wanted & ai_area_food) && (area.flags & ai_area_food);
    const bool water = (request.wanted & ai_area_water) && (area.flags & ai_area_water);
    if (!food && !water) return false;
    f32 sum = 0.0f;
    if (food) sum += area.food * request.food_weight;
    if (water) sum += area.water * request.water_weight;
    // The edge distance is negative inside the disc, and the floor of 500 covers that as well. A
    // food value of 10 with weight 0.5 scores 0.005 at 1000 units from the edge, and 0.01 at 500
    // units or anywhere inside.
    const f32 edge = (request.position - area.centre).length() - area.radius;
    *score = sum / (edge < ai_area_near ? ai_area_near : edge);
    return true;
}

bool ai_areas_t::find_best_area(ai_area_request_t* request) const
{
    bool found = false;
    f32 best = 0.0f;
    for (u32 i = 0; i < count; ++i) {
        f32 score = 0.0f;
        // The first area that qualifies is taken whatever its score, even 0; later ones must score
        // strictly higher. When none qualifies, request->chosen keeps the value it came with.
        if (!rate_area(areas[i], *request, &score) || (found && !(score > best))) continue;
        found = true;
        best = score;
        request->chosen = i;
    }
    return found;
}
