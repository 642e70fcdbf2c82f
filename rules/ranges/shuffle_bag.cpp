/*
 * Deals the indices 0 to count - 1 in shuffled order. Create fills and shuffles the places, draw
 * walks them with the cursor, and a new round needs both a shuffle and a cursor set back by the
 * caller, since shuffle leaves the cursor alone.
 */
#include "rules/ranges/shuffle_bag.h"

#include "module/base/host_table.h"

shuffle_bag_t::~shuffle_bag_t()
{
    release();
}

bool shuffle_bag_t::create(u32 n, u32 seed)
{
    release();
    // An empty bag counts as success and allocates nothing; its draws all answer false.
    if (n == 0) return true;
    auto* block = static_cast<shuffle_entry_t*>(host->mem_sys_alloc(sizeof(shuffle_entry_t) * n));
    if (!block) {
        host->error("[shuffle_bag_t] no memory for %u places", n);
        return false;
    }
    entries = block;
    count = n;
    for (u32 i = 0; i < n; ++i) entries[i] = {i, i};
    random.seed(seed);
    shuffle(0);
    cursor = 0;
    return true;
}

void shuffle_bag_t::release()
{
    if (entries) host->mem_sys_free(entries);
    entries = nullptr;
    count = 0;
    cursor = 0;
}

bool shuffle_bag_t::draw(u32* value)
{
    if (cursor >= count) return false;
    *value = entries[cursor++].value;
    return true;
}

void shuffle_bag_t::shuffle(u32 k)
{
    if (k >= count) return;
    const u32 tail = count - k;
    for (u32 i = k; i < count; ++i) {
        // With count 5 and k = 2 the tail is 3, so j falls in 2 to 4 and places 0 and 1 keep their
        // values.
        const u32 j = k + random.below(tail);
        const u32 held = entries[i].value;
        entries[i].value = entries[j].value;
        entries[j].value = held;
    }
}
