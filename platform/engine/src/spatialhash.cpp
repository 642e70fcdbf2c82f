#include "tolv/spatialhash.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine_mem.h"

// A registered box: its pointer, its box and the cells it covers on its level.
struct spatialhash_t::entry_t {
    void* data;          // the registered pointer; borrowed
    f32 min[3];          // the box queries test: as last inserted or updated, or as held
    f32 max[3];
    f32 cell_min[3];     // the box whose cells it is filed in (holds min and max)
    f32 cell_max[3];
    i32 lo[3];           // first and last cell on each axis (level coordinates)
    i32 hi[3];
    i32 level;           // 0 .. levels - 1, or levels for an oversized box without cells
    bool placed;         // filed in its cells (or some of them, while placing)
    bool listed;         // on its level's list
    u32 touching;        // other registered boxes that overlap min..max
    entry_t* prev;       // neighbours among the boxes of the same level
    entry_t* next;
};

// A box of a cell as a reader hands it out: a copy of its bounds and its entry.
struct spatialhash_t::item_t {
    f32 min[3];          // the entry's box
    f32 max[3];
    entry_t* entry;      // owned by the hash
};

// Four boxes side by side, a row per coordinate with the four boxes' values in it, so that a
// query meets four boxes with one vector comparison per row. An unused slot holds an empty box.
struct spatialhash_t::box4_t {
    static constexpr u32 slots = 4;
    f32 lo[3][slots];    // minima: x of the four boxes, then y, then z
    f32 hi[3][slots];    // maxima

    void clear(u32 k)
    {
        for (int a = 0; a < 3; ++a) {
            lo[a][k] = INFINITY;
            hi[a][k] = -INFINITY;
        }
    }
};

// Four boxes of a cell and their entries. Slots past the cell's count hold an empty box and no
// entry.
struct spatialhash_t::pack_t : box4_t {
    entry_t* entry[slots];

    void set(u32 k, const entry_t* e);
    void clear(u32 k)
    {
        box4_t::clear(k);
        entry[k] = nullptr;
    }
    void clear_all()
    {
        for (u32 k = 0; k < slots; ++k) clear(k);
    }
};

// One occupied cell of one level and the boxes in it, in packs of four so that a query reads
// them without chasing a pointer per box: the first pack in the record, the rest in overflow
// blocks. Box i of the cell is slot i % 4 of pack i / 4.
struct spatialhash_t::cell_t {
    static constexpr u32 inline_packs = 1;
    cell_t* next;                   // bucket chain
    i32 cell[3];                    // cell coordinates
    i32 level;                      // level of the cell
    u32 count;                      // boxes in the cell
    more_t* more;                   // overflow blocks in order, or null
    pack_t pack[inline_packs];      // the first boxes
};

// Boxes of a cell beyond its record's own: four packs and the bounds of each, side by side, so
// that a query in a crowded cell passes sixteen boxes that lie elsewhere with one test.
struct spatialhash_t::more_t {
    static constexpr u32 packs = 4;
    more_t* next;                   // next overflow block, or null
    box4_t bounds;                  // slot k: the bounds of pack k's boxes (empty for an empty pack)
    pack_t pack[packs];

    // Bounds of pack k again, from its four boxes.
    void refit(u32 k)
    {
        for (int a = 0; a < 3; ++a) {
            const f32* l = pack[k].lo[a];
            const f32* h = pack[k].hi[a];
            bounds.lo[a][k] = std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
            bounds.hi[a][k] = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
        }
    }
};

void spatialhash_t::pack_t::set(u32 k, const entry_t* e)
{
    for (int a = 0; a < 3; ++a) {
        lo[a][k] = e->min[a];
        hi[a][k] = e->max[a];
    }
    entry[k] = const_cast<entry_t*>(e);
}

// Hands out the packs of a cell in order.
struct spatialhash_t::pack_walk_t {
    const cell_t* cell;
    const more_t* block = nullptr;   // overflow block of the pack handed out last, or null
    u32 at = 0;                      // packs handed out

    explicit pack_walk_t(const cell_t* c) : cell(c) {}
    // The next pack (the caller knows from the count how many there are).
    pack_t* next()
    {
        if (at < cell_t::inline_packs) return const_cast<pack_t*>(&cell->pack[at++]);
        const u32 k = slot();
        if (k == 0) block = block ? block->next : cell->more;
        ++at;
        return const_cast<pack_t*>(&block->pack[k]);
    }
    // After next(): the pack's place in its overflow block (its bounds must follow its boxes).
    more_t* last_block() const { return at > cell_t::inline_packs ? const_cast<more_t*>(block) : nullptr; }
    u32 last_slot() const { return (at - 1 - cell_t::inline_packs) % more_t::packs; }

private:
    u32 slot() const { return (at - cell_t::inline_packs) % more_t::packs; }
};

// Reads the boxes of a cell in order.
struct spatialhash_t::cell_reader_t {
    pack_walk_t packs;
    const pack_t* pack = nullptr;    // the pack of the box read last
    u32 at = 0;                      // boxes read
    item_t item{};                   // the box read last

    explicit cell_reader_t(const cell_t* c) : packs(c) {}
    // The next box, or null after the last.
    const item_t* next()
    {
        if (at >= packs.cell->count) return nullptr;
        const u32 k = at % pack_t::slots;
        if (k == 0) pack = packs.next();
        ++at;
        for (int a = 0; a < 3; ++a) {
            item.min[a] = pack->lo[a][k];
            item.max[a] = pack->hi[a][k];
        }
        item.entry = pack->entry[k];
        return &item;
    }
};

namespace {

constexpr f32 default_cell = 200.0f;
constexpr f32 default_ratio = 8.0f;
constexpr i32 default_levels = 4;
constexpr f32 default_span = 3.0f;
constexpr u32 first_buckets = 256;
constexpr double cell_limit = 1073741824.0;   // cell coordinates are clamped to +-2^30

constexpr u32 name_text_size = 160;   // a pointer's name in a message, terminated

// The name of a registered pointer for a message: the namer's, or a word saying it has none.
void name_of(const spatialhash_namer_t* namer, const void* data, char (&out)[name_text_size])
{
    out[0] = '\0';
    if (namer) namer->describe(data, out, name_text_size);
    out[name_text_size - 1] = '\0';
    if (!out[0]) std::strcpy(out, "an unnamed pointer");
}

// Ordered and finite on every axis: a box with a NaN or an infinity meets nothing and is filed
// nowhere (an infinite corner has no cell, and its bounds no finite overlap to test).
bool box_ok(const f32* min, const f32* max)
{
    for (int a = 0; a < 3; ++a) {
        if (!(min[a] <= max[a]) || !std::isfinite(min[a]) || !std::isfinite(max[a])) return false;
    }
    return true;
}

// Six comparisons joined without branches: a query rejects most boxes it reads, on any axis,
// and a branch per axis would be mispredicted as often as not.
bool overlaps(const f32* amin, const f32* amax, const f32* bmin, const f32* bmax)
{
    const bool x = (amin[0] <= bmax[0]) & (amax[0] >= bmin[0]);
    const bool y = (amin[1] <= bmax[1]) & (amax[1] >= bmin[1]);
    const bool z = (amin[2] <= bmax[2]) & (amax[2] >= bmin[2]);
    return x & y & z;
}

}  // namespace

// The overlap test of a query's box against the four boxes of a pack: a query reads every box
// of a cell it visits, and most of them lie elsewhere. Bit k of the answer is set when box k
// overlaps (empty slots never do, unless the query spans everything).
struct spatialhash_t::box_test_t {
#if defined(__SSE2__)
    __m128 lo[3];   // the query's minimum, one coordinate per register
    __m128 hi[3];   // its maximum
    box_test_t(const f32* min, const f32* max)
    {
        for (int a = 0; a < 3; ++a) {
            lo[a] = _mm_set1_ps(min[a]);
            hi[a] = _mm_set1_ps(max[a]);
        }
    }
    u32 overlaps(const box4_t* p) const
    {
        __m128 in = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(p->lo[0]), hi[0]), _mm_cmple_ps(lo[0], _mm_loadu_ps(p->hi[0])));
        for (int a = 1; a < 3; ++a)
            in = _mm_and_ps(in, _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(p->lo[a]), hi[a]),
                                           _mm_cmple_ps(lo[a], _mm_loadu_ps(p->hi[a]))));
        return static_cast<u32>(_mm_movemask_ps(in));
    }
#else
    const f32* lo;
    const f32* hi;
    box_test_t(const f32* min, const f32* max) : lo(min), hi(max) {}
    u32 overlaps(const box4_t* p) const
    {
        u32 bits = 0;
        for (u32 k = 0; k < box4_t::slots; ++k) {
            const f32 bmin[3] = {p->lo[0][k], p->lo[1][k], p->lo[2][k]}, bmax[3] = {p->hi[0][k], p->hi[1][k], p->hi[2][k]};
            if (::overlaps(bmin, bmax, lo, hi)) bits |= 1u << k;
        }
        return bits;
    }
#endif
};

namespace {

// The cell of coordinate v: floor(v * inv), clamped. The floor is taken by truncation within
// the clamped range, where it is exact, so that a query's six cell bounds cost no library call.
i32 cell_of(f32 v, f32 inv)
{
    const double c = static_cast<double>(v) * inv;
    if (c < -cell_limit) return static_cast<i32>(-cell_limit);
    if (c > cell_limit) return static_cast<i32>(cell_limit);
    const i32 t = static_cast<i32>(c);   // toward zero
    return static_cast<double>(t) > c ? t - 1 : t;
}

u32 hash_cell(const i32* cell, i32 level)
{
    return (static_cast<u32>(cell[0]) * 73856093u) ^ (static_cast<u32>(cell[1]) * 19349663u) ^
           (static_cast<u32>(cell[2]) * 83492791u) ^ (static_cast<u32>(level) * 2654435761u);
}

double cells_in(const i32* lo, const i32* hi)
{
    return (double(hi[0]) - lo[0] + 1) * (double(hi[1]) - lo[1] + 1) * (double(hi[2]) - lo[2] + 1);
}

// The boxes a segment walk has handed over, so that a box met again in a later cell is not
// handed over twice: a short list, then an open-addressed table on the caller's stack, cleared
// only when the list overflows.
struct seen_set_t {
    static constexpr u32 few = 16;               // boxes kept in a plain list before the table
    static constexpr u32 slots = 512;            // a power of two
    static constexpr u32 most = slots / 2;       // kept below half full
    const void* first[few];
    const void* slot[slots];
    u32 looked = 0;
    bool ready = false;                          // the table is in use (and the list is in it)

    // 1 for a box not looked at before (now recorded), 0 for one seen already, -1 when full.
    int add(const void* p)
    {
        if (!ready) {
            for (u32 i = 0; i < looked; ++i)
                if (first[i] == p) return 0;
            if (looked < few) {
                first[looked++] = p;
                return 1;
            }
            std::memset(slot, 0, sizeof slot);
            ready = true;
            looked = 0;
            for (const void* q : first) (void)add(q);
        }
        u32 h = start(p);
        while (slot[h]) {
            if (slot[h] == p) return 0;
            h = (h + 1) & (slots - 1);
        }
        if (looked == most) return -1;
        slot[h] = p;
        ++looked;
        return 1;
    }
    bool contains(const void* p) const
    {
        if (!ready) {
            for (u32 i = 0; i < looked; ++i)
                if (first[i] == p) return true;
            return false;
        }
        for (u32 h = start(p); slot[h]; h = (h + 1) & (slots - 1))
            if (slot[h] == p) return true;
        return false;
    }
    static u32 start(const void* p)
    {
        return static_cast<u32>((reinterpret_cast<uintptr_t>(p) >> 4) * 2654435761u) & (slots - 1);
    }
};

// The segment o + t d, t in [0, 1], ready for slab tests.
struct seg_slabs_t {
    double o[3];
    double d[3];
    double inv[3];   // 1 / d; where d is 0, a number so large that every product overflows

    // Whether the segment meets the closed box grown by pad on every side at a fraction no
    // larger than reach, without branches, for the many boxes a walk rejects.
    bool reaches(const f32* min, const f32* max, double pad, double reach) const
    {
        double a = 0.0, b = reach < 1.0 ? reach : 1.0;
        for (int k = 0; k < 3; ++k) {
            const double u = (double(min[k]) - pad - o[k]) * inv[k], v = (double(max[k]) + pad - o[k]) * inv[k];
            a = std::max(a, std::min(u, v));
            b = std::min(b, std::max(u, v));
        }
        return a <= b;
    }
};

// Passes a query's pointers into the caller's buffer.
struct buffer_fill_t {
    void** out;      // caller's buffer
    i32 capacity;    // its size
    i32 found;       // pointers seen so far
};

bool fill_buffer(void* data, void* user)
{
    auto* fill = static_cast<buffer_fill_t*>(user);
    if (fill->found < fill->capacity) fill->out[fill->found] = data;
    ++fill->found;
    return true;
}

}  // namespace

spatialhash_t::spatialhash_t(f32 cell, f32 ratio, i32 level_count_in, f32 span)
    : cell_size(cell), level_ratio(ratio), levels(level_count_in), max_span(span)
{
    if (!(cell_size > 0.0f) || !std::isfinite(cell_size)) {
        engine_error("[spatialhash_t] cell size %g out of range, using %g", double(cell), double(default_cell));
        cell_size = default_cell;
    }
    if (!(level_ratio >= 2.0f) || !std::isfinite(level_ratio)) {
        engine_error("[spatialhash_t] level ratio %g out of range, using %g", double(ratio), double(default_ratio));
        level_ratio = default_ratio;
    }
    if (levels < 1 || levels > max_levels) {
        engine_error("[spatialhash_t] %d levels out of range, using %d", level_count_in, default_levels);
        levels = default_levels;
    }
    if (!(max_span >= 1.0f) || !std::isfinite(max_span)) {
        engine_error("[spatialhash_t] span %g out of range, using %g", double(span), double(default_span));
        max_span = default_span;
    }
    double edge = cell_size;
    for (i32 l = 0; l < max_levels; ++l) {
        inv_edge[l] = static_cast<f32>(1.0 / edge);
        edge *= level_ratio;
    }
    for (i32 l = 0; l <= max_levels; ++l) {
        level_first[l] = nullptr;
        level_count[l] = 0;
    }
    (void)entry_pool.set_pars(sizeof(entry_t), 64);
    (void)cell_pool.set_pars(sizeof(cell_t), 128);
    (void)more_pool.set_pars(sizeof(more_t), 32);
}

spatialhash_t::~spatialhash_t()
{
    engine_free(buckets);   // entries and cells go with their pools
}

bool spatialhash_t::contains(const void* data) const
{
    return by_data.find(&data, sizeof data) != nullptr;
}

void spatialhash_t::cell_range(i32 level, const f32* min, const f32* max, i32* lo, i32* hi) const
{
    for (int a = 0; a < 3; ++a) {
        lo[a] = cell_of(min[a], inv_edge[level]);
        hi[a] = cell_of(max[a], inv_edge[level]);
    }
}

// The level a box belongs to (levels: oversized), with its cell range there.
i32 spatialhash_t::choose_cells(const f32* min, const f32* max, i32* lo, i32* hi) const
{
    f32 extent = 0.0f;
    for (int a = 0; a < 3; ++a) {
        if (max[a] - min[a] > extent) extent = max[a] - min[a];
    }
    i32 level = 0;
    while (level < levels - 1 && extent * inv_edge[level] > max_span) ++level;
    cell_range(level, min, max, lo, hi);
    return cells_in(lo, hi) > max_cells_per_entry ? levels : level;
}

void spatialhash_t::grow_buckets(u32 wanted)
{
    u32 count = bucket_count ? bucket_count : first_buckets;
    while (count < wanted && count < 0x40000000u) count *= 2;
    if (count == bucket_count) return;
    // The chains and the occupancy bits in one block: count pointers, then count bytes of bits.
    const size_t chain_bytes = sizeof(cell_t*) * count, bit_bytes = count * bits_per_bucket / 8;
    auto** fresh = static_cast<cell_t**>(engine_alloc(chain_bytes + bit_bytes));
    if (!fresh) {
        // A hash with buckets keeps working with longer chains.
        engine_error("[spatialhash_t] out of memory for %u buckets", count);
        return;
    }
    std::memset(fresh, 0, chain_bytes + bit_bytes);
    u64* bits = reinterpret_cast<u64*>(reinterpret_cast<char*>(fresh) + chain_bytes);
    for (u32 b = 0; b < bucket_count; ++b) {
        while (cell_t* c = buckets[b]) {
            buckets[b] = c->next;
            const u32 h = hash_cell(c->cell, c->level);
            cell_t** head = &fresh[h & (count - 1)];
            c->next = *head;
            *head = c;
            const u32 bit = h & (count * bits_per_bucket - 1);
            bits[bit >> 6] |= u64(1) << (bit & 63);
        }
    }
    engine_free(buckets);
    buckets = fresh;
    occupied = bits;
    bucket_count = count;
}

spatialhash_t::cell_t* spatialhash_t::find_cell(const i32* cell, i32 level) const
{
    if (!buckets) return nullptr;
    const u32 h = hash_cell(cell, level);
    if (!occupancy(occupancy_bit(h))) return nullptr;
    for (cell_t* c = buckets[h & (bucket_count - 1)]; c; c = c->next)
        if (c->cell[0] == cell[0] && c->cell[2] == cell[2] && c->cell[1] == cell[1] && c->level == level) return c;
    return nullptr;
}

// Appends a box to a cell, opening the cell when it was empty.
bool spatialhash_t::add_to_cell(const i32* cell, i32 level, entry_t* e)
{
    cell_t* c = find_cell(cell, level);
    if (!c) {
        if (cell_count + 1 > bucket_count) grow_buckets(2 * (cell_count + 1));
        if (!buckets) return false;
        c = static_cast<cell_t*>(cell_pool.alloc());
        if (!c) return false;
        c->cell[0] = cell[0];
        c->cell[1] = cell[1];
        c->cell[2] = cell[2];
        c->level = level;
        c->count = 0;
        c->more = nullptr;
        for (pack_t& p : c->pack) p.clear_all();
        const u32 h = hash_cell(cell, level);
        cell_t** head = &buckets[h & (bucket_count - 1)];
        c->next = *head;
        *head = c;
        ++cell_count;
        const u32 bit = occupancy_bit(h);
        occupied[bit >> 6] |= u64(1) << (bit & 63);
    }
    const u32 i = c->count;
    const u32 pack_index = i / pack_t::slots;
    if (pack_index >= cell_t::inline_packs && i % pack_t::slots == 0 &&
        (pack_index - cell_t::inline_packs) % more_t::packs == 0) {
        // The first box of a new overflow block.
        auto* m = static_cast<more_t*>(more_pool.alloc());
        if (!m) return false;   // a cell just opened has room in its record, so it is never left empty
        m->next = nullptr;
        for (u32 k = 0; k < more_t::packs; ++k) {
            m->pack[k].clear_all();
            m->bounds.clear(k);
        }
        more_t** link = &c->more;
        while (*link) link = &(*link)->next;
        *link = m;
    }
    pack_walk_t packs(c);
    pack_t* p = packs.next();
    for (u32 k = 0; k < pack_index; ++k) p = packs.next();
    p->set(i % pack_t::slots, e);
    if (more_t* m = packs.last_block()) m->refit(packs.last_slot());
    ++c->count;
    return true;
}

// Takes a box out of a cell (nothing when it is not there); the cell's last box takes its
// slot, and a cell left empty is closed.
void spatialhash_t::remove_from_cell(const i32* cell, i32 level, const entry_t* e)
{
    cell_t* c = find_cell(cell, level);
    if (!c) return;
    pack_t* slot_pack = nullptr;   // where e is
    more_t* slot_block = nullptr;  //   and the overflow block that holds that pack, or null
    u32 slot_block_pack = 0;
    u32 slot = 0;
    pack_t* last_pack = nullptr;   // the cell's last box
    more_t* last_block = nullptr;
    u32 last_block_pack = 0;
    pack_walk_t packs(c);
    for (u32 i = 0; i < c->count; ++i) {
        if (i % pack_t::slots == 0) {
            last_pack = packs.next();
            last_block = packs.last_block();
            last_block_pack = last_block ? packs.last_slot() : 0;
        }
        if (last_pack->entry[i % pack_t::slots] == e) {
            slot_pack = last_pack;
            slot_block = last_block;
            slot_block_pack = last_block_pack;
            slot = i % pack_t::slots;
        }
    }
    if (!slot_pack) return;
    const u32 last = c->count - 1, last_slot = last % pack_t::slots;
    if (slot_pack != last_pack || slot != last_slot) {
        for (int a = 0; a < 3; ++a) {
            slot_pack->lo[a][slot] = last_pack->lo[a][last_slot];
            slot_pack->hi[a][slot] = last_pack->hi[a][last_slot];
        }
        slot_pack->entry[slot] = last_pack->entry[last_slot];
        if (slot_block) slot_block->refit(slot_block_pack);
    }
    last_pack->clear(last_slot);
    if (last_block) last_block->refit(last_block_pack);
    --c->count;
    const u32 last_pack_index = last / pack_t::slots;
    if (last_pack_index >= cell_t::inline_packs && last_slot == 0 &&
        (last_pack_index - cell_t::inline_packs) % more_t::packs == 0) {
        // The box moved was its overflow block's only one: the block is the chain's last.
        more_t** link = &c->more;
        while ((*link)->next) link = &(*link)->next;
        more_pool.free(*link);
        *link = nullptr;
    }
    if (c->count > 0) return;
    const u32 h = hash_cell(c->cell, c->level);
    cell_t** at = &buckets[h & (bucket_count - 1)];
    while (*at != c) at = &(*at)->next;
    *at = c->next;
    cell_pool.free(c);
    --cell_count;
    // The bit stays set while another cell of the chain shares it (the bits refine the buckets).
    const u32 bit = occupancy_bit(h);
    for (const cell_t* o = buckets[h & (bucket_count - 1)]; o; o = o->next)
        if (occupancy_bit(hash_cell(o->cell, o->level)) == bit) return;
    occupied[bit >> 6] &= ~(u64(1) << (bit & 63));
}

// Rewrites the copies of a box's bounds in its cells.
void spatialhash_t::copy_bounds(const entry_t* e)
{
    if (e->level >= levels) return;
    for (i32 x = e->lo[0]; x <= e->hi[0]; ++x)
        for (i32 y = e->lo[1]; y <= e->hi[1]; ++y)
            for (i32 z = e->lo[2]; z <= e->hi[2]; ++z) {
                const i32 cell[3] = {x, y, z};
                cell_t* c = find_cell(cell, e->level);
                if (!c) continue;
                pack_walk_t packs(c);
                pack_t* p = nullptr;
                for (u32 i = 0; i < c->count; ++i) {
                    if (i % pack_t::slots == 0) p = packs.next();
                    if (p->entry[i % pack_t::slots] != e) continue;
                    p->set(i % pack_t::slots, e);
                    if (more_t* m = packs.last_block()) m->refit(packs.last_slot());
                    break;
                }
            }
}

bool spatialhash_t::place(entry_t* e)
{
    e->level = choose_cells(e->cell_min, e->cell_max, e->lo, e->hi);
    e->placed = true;   // from here unplace() takes back whatever was filed
    if (e->level < levels) {
        for (i32 x = e->lo[0]; x <= e->hi[0]; ++x)
            for (i32 y = e->lo[1]; y <= e->hi[1]; ++y)
                for (i32 z = e->lo[2]; z <= e->hi[2]; ++z) {
                    const i32 cell[3] = {x, y, z};
                    if (!add_to_cell(cell, e->level, e)) {
                        unplace(e);
                        return false;
                    }
                }
    }
    e->prev = nullptr;
    e->next = level_first[e->level];
    if (e->next) e->next->prev = e;
    level_first[e->level] = e;
    ++level_count[e->level];
    e->listed = true;
    return true;
}

// Takes a box out of its cells and its level list; works on a half-placed box too.
void spatialhash_t::unplace(entry_t* e)
{
    if (!e->placed) return;
    e->placed = false;
    if (e->level < levels)
        for (i32 x = e->lo[0]; x <= e->hi[0]; ++x)
            for (i32 y = e->lo[1]; y <= e->hi[1]; ++y)
                for (i32 z = e->lo[2]; z <= e->hi[2]; ++z) {
                    const i32 cell[3] = {x, y, z};
                    remove_from_cell(cell, e->level, e);
                }
    if (!e->listed) return;
    e->listed = false;
    if (e->prev) e->prev->next = e->next; else level_first[e->level] = e->next;
    if (e->next) e->next->prev = e->prev;
    e->prev = e->next = nullptr;
    --level_count[e->level];
}

void spatialhash_t::report_bad_box(const void* data, const f32* min, const f32* max) const
{
    char name[name_text_size];
    name_of(namer, data, name);
    engine_error("[spatialhash_t] bad box for %s: (%g, %g, %g) to (%g, %g, %g)", name, double(min[0]), double(min[1]),
                 double(min[2]), double(max[0]), double(max[1]), double(max[2]));
}

bool spatialhash_t::insert(void* data, const f32* min, const f32* max)
{
    if (!box_ok(min, max)) {
        report_bad_box(data, min, max);
        return false;
    }
    if (contains(data)) {
        char name[name_text_size];
        name_of(namer, data, name);
        engine_error("[spatialhash_t] %s is already inserted", name);
        return false;
    }
    auto* e = static_cast<entry_t*>(entry_pool.alloc());
    if (!e) return false;
    e->data = data;
    std::memcpy(e->min, min, sizeof e->min);
    std::memcpy(e->max, max, sizeof e->max);
    std::memcpy(e->cell_min, min, sizeof e->cell_min);
    std::memcpy(e->cell_max, max, sizeof e->cell_max);
    e->prev = e->next = nullptr;
    e->placed = e->listed = false;
    e->touching = 0;
    if (!place(e)) {
        entry_pool.free(e);
        return false;
    }
    if (!by_data.insert(&data, sizeof data, e)) {
        unplace(e);
        entry_pool.free(e);
        return false;
    }
    count_touches(e, 1);
    return true;
}

bool spatialhash_t::update(void* data, const f32* min, const f32* max)
{
    return update(data, min, max, min, max);
}

namespace {

// [held_min, held_max] clipped to [min, max], into out_min and out_max.
void clip_box(const f32* held_min, const f32* held_max, const f32* min, const f32* max, f32* out_min, f32* out_max)
{
    for (int a = 0; a < 3; ++a) {
        out_min[a] = std::clamp(held_min[a], min[a], max[a]);
        out_max[a] = std::clamp(held_max[a], out_min[a], max[a]);
    }
}

}  // namespace

bool spatialhash_t::update(void* data, const f32* min, const f32* max, const f32* held_min, const f32* held_max)
{
    auto* e = static_cast<entry_t*>(by_data.find(&data, sizeof data));
    if (!e) return false;
    if (!box_ok(min, max) || !box_ok(held_min, held_max)) {
        if (box_ok(min, max)) report_bad_box(data, held_min, held_max);
        else report_bad_box(data, min, max);
        return false;
    }
    i32 lo[3], hi[3];
    const i32 level = choose_cells(min, max, lo, hi);
    const bool same_cells = level == e->level && std::memcmp(lo, e->lo, sizeof lo) == 0 &&
                            std::memcmp(hi, e->hi, sizeof hi) == 0;
    entry_t old = *e;
    count_touches(e, -1);
    std::memcpy(e->cell_min, min, sizeof e->cell_min);
    std::memcpy(e->cell_max, max, sizeof e->cell_max);
    clip_box(held_min, held_max, min, max, e->min, e->max);
    if (same_cells) {
        copy_bounds(e);
        count_touches(e, 1);
        return true;
    }
    unplace(e);
    if (place(e)) {
        count_touches(e, 1);
        return true;
    }
    // The old cells' records went back to the pools, so placing the old box again cannot fail.
    std::memcpy(e->min, old.min, sizeof e->min);
    std::memcpy(e->max, old.max, sizeof e->max);
    std::memcpy(e->cell_min, old.cell_min, sizeof e->cell_min);
    std::memcpy(e->cell_max, old.cell_max, sizeof e->cell_max);
    (void)place(e);
    count_touches(e, 1);
    return false;
}

bool spatialhash_t::hold(void* data, const f32* min, const f32* max, f32 slack)
{
    auto* e = static_cast<entry_t*>(by_data.find(&data, sizeof data));
    if (!e) return false;
    if (!box_ok(min, max)) {
        report_bad_box(data, min, max);
        return false;
    }
    f32 need_min[3], need_max[3];
    clip_box(min, max, e->cell_min, e->cell_max, need_min, need_max);
    if (e->min[0] <= need_min[0] && e->min[1] <= need_min[1] && e->min[2] <= need_min[2] &&
        e->max[0] >= need_max[0] && e->max[1] >= need_max[1] && e->max[2] >= need_max[2])
        return true;
    const f32 pad = slack > 0.0f ? slack : 0.0f;
    const f32 lo[3] = {min[0] - pad, min[1] - pad, min[2] - pad}, hi[3] = {max[0] + pad, max[1] + pad, max[2] + pad};
    count_touches(e, -1);
    clip_box(lo, hi, e->cell_min, e->cell_max, e->min, e->max);
    copy_bounds(e);
    count_touches(e, 1);
    return true;
}

bool spatialhash_t::refile(void* data, const f32* min, const f32* max, f32 slack)
{
    const auto* e = static_cast<const entry_t*>(by_data.find(&data, sizeof data));
    if (!e) return false;
    if (!box_ok(min, max)) {
        report_bad_box(data, min, max);
        return false;
    }
    if (e->min[0] <= min[0] && e->min[1] <= min[1] && e->min[2] <= min[2] && e->max[0] >= max[0] &&
        e->max[1] >= max[1] && e->max[2] >= max[2])
        return true;
    const f32 pad = slack > 0.0f ? slack : 0.0f;
    const f32 lo[3] = {min[0] - pad, min[1] - pad, min[2] - pad}, hi[3] = {max[0] + pad, max[1] + pad, max[2] + pad};
    return update(data, lo, hi);
}

bool spatialhash_t::remove(void* data)
{
    auto* e = static_cast<entry_t*>(by_data.find(&data, sizeof data));
    if (!e) return false;
    count_touches(e, -1);
    unplace(e);
    by_data.remove(&data, sizeof data);
    entry_pool.free(e);
    return true;
}

template <class take_fn>
i32 spatialhash_t::walk_box(const f32* min, const f32* max, take_fn&& take) const
{
    if (!box_ok(min, max)) return 0;
    const box_test_t test(min, max);
    i32 found = 0;
    for (i32 level = 0; level <= levels; ++level) {
        if (level_count[level] == 0) continue;
        i32 lo[3], hi[3];
        if (level < levels) cell_range(level, min, max, lo, hi);
        // Oversized boxes, and a level whose boxes are fewer than the query's cells, are scanned.
        if (level == levels || cells_in(lo, hi) > level_count[level]) {
            for (entry_t* e = level_first[level]; e; e = e->next) {
                if (!overlaps(e->min, e->max, min, max)) continue;
                ++found;
                if (!take(e)) return found;
            }
            continue;
        }
        for (i32 x = lo[0]; x <= hi[0]; ++x) {
            for (i32 y = lo[1]; y <= hi[1]; ++y) {
                for (i32 z = lo[2]; z <= hi[2]; ++z) {
                    const i32 cell[3] = {x, y, z};
                    const cell_t* c = find_cell(cell, level);
                    if (!c) continue;
                    // Four boxes at a time, and in the overflow blocks four packs at a time by
                    // their bounds; only what overlaps costs more. The packs and their boxes come
                    // in the cell's order.
                    auto visit_pack = [&](const pack_t* p, u32 in_pack) {
                        u32 bits = test.overlaps(p) & ((1u << in_pack) - 1u);
                        while (bits) {
                            const u32 k = static_cast<u32>(__builtin_ctz(bits));
                            bits &= bits - 1u;
                            // Report the box only in the first cell it shares with the query.
                            entry_t* e = p->entry[k];
                            bool first_shared = true;
                            for (int a = 0; a < 3; ++a) {
                                const i32 start = e->lo[a] > lo[a] ? e->lo[a] : lo[a];
                                if (cell[a] != start) first_shared = false;
                            }
                            if (!first_shared) continue;
                            ++found;
                            if (!take(e)) return false;
                        }
                        return true;
                    };
                    static_assert(cell_t::inline_packs == 1, "the record's own pack is read first, alone");
                    if (!visit_pack(&c->pack[0], std::min(c->count, u32{pack_t::slots}))) return found;
                    u32 at = pack_t::slots;   // boxes before the block
                    for (const more_t* m = c->more; m && at < c->count; m = m->next, at += more_t::packs * pack_t::slots) {
                        const u32 left = c->count - at;
                        const u32 used = std::min(u32{more_t::packs}, (left + pack_t::slots - 1) / pack_t::slots);
                        u32 packs = test.overlaps(&m->bounds) & ((1u << used) - 1u);
                        while (packs) {
                            const u32 k = static_cast<u32>(__builtin_ctz(packs));
                            packs &= packs - 1u;
                            const u32 before = at + k * pack_t::slots;
                            if (!visit_pack(&m->pack[k], std::min(c->count - before, u32{pack_t::slots}))) return found;
                        }
                    }
                }
            }
        }
    }
    return found;
}

i32 spatialhash_t::query(const f32* min, const f32* max, visit_fn visit, void* user) const
{
    return walk_box(min, max, [&](const entry_t* e) { return visit(e->data, user); });
}

bool spatialhash_t::alone_within(const void* data, const f32* min, const f32* max) const
{
    const auto* e = static_cast<const entry_t*>(by_data.find(&data, sizeof data));
    return e && e->touching == 0 && e->min[0] <= min[0] && e->min[1] <= min[1] && e->min[2] <= min[2] &&
           e->max[0] >= max[0] && e->max[1] >= max[1] && e->max[2] >= max[2];
}

void spatialhash_t::count_touches(entry_t* e, i32 sign)
{
    const u32 step = static_cast<u32>(sign);   // +1 or -1, wrapping
    (void)walk_box(e->min, e->max, [&](entry_t* o) {
        if (o != e) {
            o->touching += step;
            e->touching += step;
        }
        return true;
    });
}

i32 spatialhash_t::query_segment(const f32* from, const f32* to, visit_fn visit, void* user) const
{
    const f32 whole = 1.0f;
    return query_segment(from, to, visit, user, &whole);
}

i32 spatialhash_t::query_segment(const f32* from, const f32* to, visit_fn visit, void* user, const f32* reach) const
{
    f32 box_lo[3], box_hi[3];
    seg_slabs_t seg;
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(from[a]) || !std::isfinite(to[a])) return 0;
        box_lo[a] = from[a] < to[a] ? from[a] : to[a];
        box_hi[a] = from[a] < to[a] ? to[a] : from[a];
        seg.o[a] = from[a];
        seg.d[a] = double(to[a]) - double(from[a]);
        seg.inv[a] = seg.d[a] != 0.0 ? 1.0 / seg.d[a] : 1e300;
    }
    constexpr double pad_share = 1e-3;      // tolerance, of a cell edge
    seen_set_t seen;
    i32 found = 0;
    bool stopped = false;
    // Whether the segment meets a box before the reach.
    auto meets = [&](const f32* min, const f32* max, double pad) { return seg.reaches(min, max, pad, double(*reach)); };
    auto hand = [&](const entry_t* e) {
        ++found;
        if (!visit(e->data, user)) stopped = true;
    };
    for (i32 level = 0; level <= levels && !stopped; ++level) {
        if (level_count[level] == 0) continue;
        const double edge = level < levels ? 1.0 / double(inv_edge[level]) : 1.0;
        const double pad = pad_share * edge;
        i32 lo[3], hi[3];
        if (level < levels) cell_range(level, box_lo, box_hi, lo, hi);
        // Cells a walk passes: about one per cell edge crossed on each axis (taken in double: a
        // segment across the clamped range spans 2^31 cells, past the integers).
        const double walk_cells = level < levels ? (double(hi[0]) - lo[0]) + (double(hi[1]) - lo[1]) +
                                                       (double(hi[2]) - lo[2]) + 1.0
                                                 : 0.0;
        if (level == levels || walk_cells * 4.0 > level_count[level]) {
            // Few boxes for the cells: each box of the level once, from its list.
            for (const entry_t* e = level_first[level]; e && !stopped; e = e->next)
                if (meets(e->min, e->max, pad)) hand(e);
            continue;
        }
        // Cell by cell in the order the segment enters them (a three-dimensional digital
        // differential analyser in float), each cell's boundary fraction taken afresh from its
        // index so that no error builds up along long segments. Where the segment's stretch in
        // a cell comes within the tolerance of a face, the cells across that face are looked at
        // too, so no rounding loses a cell. An empty cell costs one occupancy bit. The walk ends
        // at the first cell entered beyond the reach.
        bool full = false;
        const f32 fedge = f32(edge), fpad = f32(pad);
        f32 fo[3], fd[3], finv[3];
        i32 c[3], step[3];
        f32 t_next[3];
        for (int k = 0; k < 3; ++k) {
            fo[k] = from[k];
            fd[k] = to[k] - from[k];
            finv[k] = fd[k] != 0.0f ? 1.0f / fd[k] : 0.0f;
            step[k] = fd[k] > 0.0f ? 1 : fd[k] < 0.0f ? -1 : 0;
            c[k] = std::clamp(cell_of(from[k], inv_edge[level]), lo[k], hi[k]);
        }
        // Fraction at which the segment leaves cell c on axis k (beyond 1: never).
        auto leave = [&](int k) {
            if (step[k] == 0) return 2.0f;
            const f32 face = f32(c[k] + (step[k] > 0 ? 1 : 0)) * fedge;
            return (face - fo[k]) * finv[k];
        };
        for (int k = 0; k < 3; ++k) t_next[k] = leave(k);
        f32 t_in = 0.0f;
        int entered = -1;   // axis whose face the walk came in through; -1 in the first cell
        for (;;) {
            if (t_in > *reach) break;
            const int a = t_next[0] <= t_next[1] ? (t_next[0] <= t_next[2] ? 0 : 2) : (t_next[1] <= t_next[2] ? 1 : 2);
            const f32 t_out = std::min(t_next[a], 1.0f);
            // The cells across faces that the stretch [t_in, t_out] comes within the tolerance
            // of; the faces the walk itself crosses (in at entered, out at a) lead to cells it
            // visits anyway, so their crossing points do not count.
            const bool leaves = t_next[a] <= 1.0f;
            i32 n0[3], n1[3];
            for (int k = 0; k < 3; ++k) {
                const f32 p0 = fo[k] + fd[k] * t_in, p1 = fo[k] + fd[k] * t_out;
                const bool in_here = k == entered, out_here = k == a && leaves;
                f32 pl, ph;
                if (in_here && out_here) pl = ph = 0.5f * (p0 + p1);   // across the cell: no side
                else if (in_here) pl = ph = p1;
                else if (out_here) pl = ph = p0;
                else {
                    pl = std::min(p0, p1);
                    ph = std::max(p0, p1);
                }
                const f32 face = f32(c[k]) * fedge;
                n0[k] = pl - fpad < face && c[k] > lo[k] ? c[k] - 1 : c[k];
                n1[k] = ph + fpad > face + fedge && c[k] < hi[k] ? c[k] + 1 : c[k];
            }
            for (i32 x = n0[0]; x <= n1[0] && !stopped && !full; ++x)
                for (i32 y = n0[1]; y <= n1[1] && !stopped && !full; ++y)
                    for (i32 z = n0[2]; z <= n1[2] && !stopped && !full; ++z) {
                        const i32 cell[3] = {x, y, z};
                        const cell_t* found_cell = find_cell(cell, level);
                        if (!found_cell) continue;
                        cell_reader_t boxes(found_cell);
                        while (const item_t* it = boxes.next()) {
                            // The set holds only boxes handed over, so most boxes never reach it.
                            if (!meets(it->min, it->max, pad)) continue;
                            const int fresh = seen.add(it->entry);
                            if (fresh < 0) {
                                full = true;
                                break;
                            }
                            if (fresh) hand(it->entry);
                            if (stopped) break;
                        }
                    }
            if (stopped || full || t_next[a] > 1.0f) break;
            c[a] += step[a];
            if (c[a] < lo[a] || c[a] > hi[a]) break;
            t_in = t_next[a];
            t_next[a] = leave(a);
            entered = a;
        }
        // More boxes than the set holds: the rest of the level from its list.
        if (full)
            for (const entry_t* e = level_first[level]; e && !stopped; e = e->next)
                if (!seen.contains(e) && meets(e->min, e->max, pad)) hand(e);
    }
    return found;
}

i32 spatialhash_t::query(const f32* min, const f32* max, void** out, i32 capacity) const
{
    buffer_fill_t fill{out, capacity > 0 ? capacity : 0, 0};
    query(min, max, fill_buffer, &fill);
    return fill.found;
}
