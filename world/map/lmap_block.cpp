/*
 * Expands a file of RGB light maps into one block of linked records with RGBA texels. The file has
 * no header or total count: groups follow each other until the bytes run out, so lmap_measure must
 * accept it before lmap_lay_out walks it unchecked. record_bytes is the common stride of
 * measuring, writing, stepping and moving, which is why a record's width and height must not
 * change once it is laid out.
 */
#include "world/map/lmap_block.h"

#include <cstring>

#include "world/map/map_reader.h"

namespace {

// The block holds 4 bytes per texel against 3 in the file: a 16 x 16 map takes 768 bytes there and
// 1024 here, plus the record. The 4ull makes the product 64-bit before w and h enter it.
u64 record_bytes(u32 w, u32 h) { return map_align(sizeof(lmap_rec_t)) + map_align(4ull * w * h); }

}  // namespace

bool lmap_measure(const void* file, size_t size, const char* name, u32 ref_count, u64* bytes)
{
    *bytes = 0;
    map_reader_t in(file, size);
    u64 total = 0;
    // An empty file is accepted with a size of 0, which lmap_move allows for.
    for (u32 group = 0; in.left() > 0; ++group) {
        const u16 ref = in.read_u16();
        const u16 n = in.read_u16();
        if (!in.ok) {
            host->error("[lmap_block] %s: group %u is truncated (%zu bytes)", name, group, size);
            return false;
        }
        if (ref >= ref_count) {
            host->error("[lmap_block] %s: group %u names mesh reference %u of %u", name, group, ref, ref_count);
            return false;
        }
        for (u32 i = 0; i < n; ++i) {
            const u16 w = in.read_u16();
            const u16 h = in.read_u16();
            // Skips the two u16 values and the u32 controller id that lmap_lay_out reads at this
            // point.
            in.bytes(8);
            in.bytes(3ull * w * h);
            if (!in.ok) {
                host->error("[lmap_block] %s: light map %u of group %u is truncated (%zu bytes)", name, i, group,
                            size);
                return false;
            }
            total += record_bytes(w, h);
        }
        if (total > map_block_limit) {
            host->error("[lmap_block] %s is too large to load", name);
            return false;
        }
    }
    *bytes = total;
    return true;
}

void lmap_lay_out(void* block, const void* file, size_t size)
{
    map_reader_t in(file, size);
    u8* cursor = static_cast<u8*>(block);
    while (in.left() > 0) {
        const u16 ref = in.read_u16();
        const u16 n = in.read_u16();
        // Starts afresh for each group, so a next chain ends with its group.
        lmap_rec_t* prev = nullptr;
        for (u32 i = 0; i < n; ++i) {
            auto* rec = reinterpret_cast<lmap_rec_t*>(cursor);
            *rec = lmap_rec_t{};
            rec->width = in.read_u16();
            rec->height = in.read_u16();
            rec->mesh_ref = ref;
            rec->a = in.read_u16();
            rec->b = in.read_u16();
            rec->one = 1;
            rec->five = 5;
            rec->two = 2;
            const u32 controller = in.read_u32();
            if (controller != lmap_no_controller)
                host->error("can't map light controller %ld", static_cast<long>(static_cast<i32>(controller)));
            // The other records of the group keep the zeros from the initialisation.
            if (i == 0) {
                rec->group_width = rec->width;
                rec->group_height = rec->height;
                rec->group_count = n;
            }
            rec->texels = cursor + map_align(sizeof(lmap_rec_t));
            const u64 texels = u64{rec->width} * rec->height;
            const u8* rgb = in.bytes(3 * texels);
            for (u64 t = 0; t < texels; ++t) {
                rec->texels[4 * t + 0] = rgb[3 * t + 0];
                rec->texels[4 * t + 1] = rgb[3 * t + 1];
                rec->texels[4 * t + 2] = rgb[3 * t + 2];
                rec->texels[4 * t + 3] = 0xFF;
            }
            if (prev) prev->next = rec;
            prev = rec;
            cursor += record_bytes(rec->width, rec->height);
        }
    }
}

const lmap_rec_t* lmap_next_record(const void* block, size_t size, const lmap_rec_t* rec)
{
    // Steps by address, not by next, and so crosses from one group into the following one.
    const u8* next = reinterpret_cast<const u8*>(rec) + record_bytes(rec->width, rec->height);
    return next < static_cast<const u8*>(block) + size ? reinterpret_cast<const lmap_rec_t*>(next) : nullptr;
}

void lmap_move(void* block, void* new_place, size_t size)
{
    const std::ptrdiff_t d = static_cast<u8*>(new_place) - static_cast<u8*>(block);
    auto* rec = static_cast<lmap_rec_t*>(size ? block : nullptr);
    while (rec) {
        rec->texels += d;
        if (rec->next) rec->next = reinterpret_cast<lmap_rec_t*>(reinterpret_cast<u8*>(rec->next) + d);
        // Steps through the old block by address, because rec->next already refers to the new
        // place and would not reach other groups.
        rec = const_cast<lmap_rec_t*>(lmap_next_record(block, size, rec));
    }
    std::memmove(new_place, block, size);
}
