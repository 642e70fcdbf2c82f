#include "module/draw_profile.h"

void draw_profile_t::clear()
{
    count = 0;
    longest = 0;
    total = 0;
}

void draw_profile_t::add(c_item_t* item, u64 cycles, f64 usec, bool is_draw)
{
    total += cycles;
    if (usec < draw_profile_min_usec) return;
    if (count < draw_profile_top) {
        records[count++] = {item, cycles, is_draw};
    } else if (cycles > longest) {
        i32 shortest = 0;
        for (i32 i = 1; i < count; ++i)
            if (records[i].cycles < records[shortest].cycles) shortest = i;
        records[shortest] = {item, cycles, is_draw};
    }
    if (cycles > longest) longest = cycles;
}

// Insertion sort over ten records, comparing the whole 64-bit counts: calls over 2^32 cycles
// (about a second on a 4 GHz timer) must not sort as short ones.
void draw_profile_t::sort()
{
    for (i32 i = 1; i < count; ++i) {
        const draw_record_t r = records[i];
        i32 j = i - 1;
        while (j >= 0 && records[j].cycles < r.cycles) {
            records[j + 1] = records[j];
            --j;
        }
        records[j + 1] = r;
    }
}
