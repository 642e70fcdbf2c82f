// Broad phase of the physics processor: axis-aligned 3D boxes, each registered with a pointer,
// found again by box queries.
#pragma once

#include "tolv/bmem_manager.h"
#include "tolv/types.h"
#include "tolv/vptrhash.h"

// Boxes live in a hierarchy of hashed cubic cells. Level 0 has cells of cell_size world units,
// each further level cells level_ratio times larger; a box goes to the finest level on which
// its largest extent is at most max_span cell edges (so it covers at most a few cells), and a
// box too large even for the coarsest level (over max_cells_per_entry cells) is kept in a list
// that every query tests. A query visits, on each level, the cells its box covers, or scans the
// level's boxes when that is cheaper, and reports a box only in the first cell that the box and
// the query share, so every pointer comes once per query without any per-query memory. Each
// occupied cell keeps its boxes in packs of four, so a query meets four boxes with one test.
// Boxes are closed: touching boxes overlap. Queries are const, allocate nothing and may nest
// (a visitor may query again) but must not run while the hash changes. Insert, update and
// remove cost the cells of the box times the boxes in them (they also count, on both sides,
// the boxes that a box overlaps) and take their memory from pools that are never shrunk.
// Names a registered pointer in the hash's messages as its owner knows it (an entity's class and
// name), so that a refusal says what was refused rather than where it lies in memory.
class TOLV_API spatialhash_namer_t {
public:
    // Writes the name of data into out (size bytes, always terminated).
    virtual void describe(const void* data, char* out, u32 size) const = 0;

protected:
    ~spatialhash_namer_t() = default;
};

class TOLV_API spatialhash_t {
public:
    static constexpr i32 max_levels = 8;
    static constexpr u32 max_cells_per_entry = 4096;
    static constexpr u32 bits_per_bucket = 8;   // occupancy bits per bucket: an empty cell is
                                                //   one bit test, not a chain walk
    // Visitor of a query: the registered pointer; return false to stop the query.
    using visit_fn = bool (*)(void* data, void* user);

private:
    struct entry_t;
    struct cell_t;
    struct more_t;
    struct cell_reader_t;
    struct item_t;
    struct box4_t;
    struct pack_t;
    struct pack_walk_t;
    struct box_test_t;
    f32 cell_size;                          // edge of a level-0 cell (world units) [> 0]
    f32 level_ratio;                        // edge factor from one level to the next [>= 2]
    i32 levels;                             // levels in use [1, max_levels]
    f32 max_span;                           // largest extent of a box, in cell edges, on its level [>= 1]
    f32 inv_edge[max_levels];               // 1 / cell edge of each level
    cell_t** buckets = nullptr;             // chains of occupied cells; owned
    u64* occupied = nullptr;                // occupancy bits, eight per bucket, in the buckets' block
    u32 bucket_count = 0;                   // a power of two, or 0 before the first insert
    u32 cell_count = 0;                     // occupied cells in the buckets
    entry_t* level_first[max_levels + 1];   // boxes of each level; the last slot: oversized boxes
    u32 level_count[max_levels + 1];        // boxes of each level
    bmem_manager_t entry_pool;              // entry_t records
    bmem_manager_t cell_pool;               // cell_t records
    bmem_manager_t more_pool;               // more_t blocks
    vptrhash_t by_data;                     // registered pointer (its bytes) -> entry_t
    const spatialhash_namer_t* namer = nullptr;   // names pointers in messages; borrowed, null: unnamed

public:
    // Out-of-range parameters fall back to the defaults below, with a message.
    spatialhash_t(f32 cell = 200.0f, f32 ratio = 8.0f, i32 level_count_in = 4, f32 span = 3.0f);
    spatialhash_t(const spatialhash_t&) = delete;
    spatialhash_t& operator=(const spatialhash_t&) = delete;
    ~spatialhash_t();

    // Gives the hash the namer of its pointers for its messages (borrowed: it outlives the hash).
    void set_namer(const spatialhash_namer_t* names) { namer = names; }

    u32 get_count() const { return by_data.get_count(); }
    bool contains(const void* data) const;
    // Blocks the hash's pools have allocated: grows with insertions, never with queries.
    u32 pool_blocks() const
    {
        return entry_pool.blocks_allocated() + cell_pool.blocks_allocated() + more_pool.blocks_allocated();
    }

    // Calls visit once for every box that overlaps [min, max] (three floats each), until it
    // returns false. Returns the number of boxes visited. A box with a NaN, an infinity or
    // min > max finds nothing.
    i32 query(const f32* min, const f32* max, visit_fn visit, void* user) const;
    // Calls visit once for every box that the segment from-to meets (within a tolerance of a
    // thousandth of a cell), until it returns false; returns the number visited. Walks only the
    // cells along the segment, so a long segment costs what it passes, not what its box covers.
    // A segment with a NaN or an infinity finds nothing.
    i32 query_segment(const f32* from, const f32* to, visit_fn visit, void* user) const;
    // The same walk for a nearest-hit search: the cells come in the order the segment enters
    // them (cell by cell along it), and cells and boxes that it enters beyond
    // *reach, a fraction of the segment that the visitor may lower (never raise) as it finds
    // nearer answers, are left out. Every box the segment meets before *reach, as it stands
    // when the walk gets there, is visited.
    i32 query_segment(const f32* from, const f32* to, visit_fn visit, void* user, const f32* reach) const;
    // Fills out with at most capacity of the overlapping pointers and returns how many overlap:
    // more than capacity means the buffer was too small.
    i32 query(const f32* min, const f32* max, void** out, i32 capacity) const;
    // True when data is registered, its box (as queries meet it) holds [min, max] and no other
    // registered box overlaps that box: a query of [min, max] would meet data alone. One
    // look-up: every change of a box counts the boxes it overlaps, on both sides.
    bool alone_within(const void* data, const f32* min, const f32* max) const;

    // Registers data under [min, max]. Refused (false, reported) for a box with a NaN, an
    // infinity or min > max, for a pointer already registered, or when the host has no memory.
    [[nodiscard]] bool insert(void* data, const f32* min, const f32* max);
    // Moves a registered pointer to a new box; a box on the same cells is only rewritten.
    // False for a pointer that is not registered (not reported: the caller decides), and for
    // a bad box or missing memory (reported; the pointer keeps its old box).
    bool update(void* data, const f32* min, const f32* max);
    // The same, filing the pointer in the cells of [min, max] while queries meet it by the
    // smaller box [held_min, held_max] (clipped to [min, max]). The cells, and so the order in
    // which queries meet the pointers, are those the larger box gives; the held box only
    // leaves out what lies farther. For a shape that turns or moves a little at a time: its
    // cells change seldom, its held box keeps close to it.
    bool update(void* data, const f32* min, const f32* max, const f32* held_min, const f32* held_max);
    // Changes only the box by which queries meet a registered pointer, within the box of its
    // cells, which stay: keeps the held box while it still holds [min, max] (both clipped to
    // the cells' box), and otherwise holds [min, max] grown by slack (>= 0) on every side.
    // False for a pointer that is not registered; a bad box is reported and changes nothing.
    bool hold(void* data, const f32* min, const f32* max, f32 slack);
    // For a box that moves a little at a time: keeps the registered box while it still holds
    // [min, max], and otherwise files [min, max] grown by slack (>= 0) on every side, so that
    // the next small moves cost one look-up. Queries then meet the pointer by the grown box.
    // False as update is.
    bool refile(void* data, const f32* min, const f32* max, f32 slack);
    // Forgets a registered pointer; false when it is not registered (not reported).
    bool remove(void* data);

private:
    // Hands every entry whose box overlaps [min, max] to take (once each, in the query's
    // order) until take returns false; returns how many it handed.
    template <class take_fn>
    i32 walk_box(const f32* min, const f32* max, take_fn&& take) const;
    // Adds sign (+1 or -1) to the overlap counts of e and of every other box overlapping e's.
    void count_touches(entry_t* e, i32 sign);
    i32 choose_cells(const f32* min, const f32* max, i32* lo, i32* hi) const;
    void cell_range(i32 level, const f32* min, const f32* max, i32* lo, i32* hi) const;
    [[nodiscard]] bool place(entry_t* e);
    void unplace(entry_t* e);
    cell_t* find_cell(const i32* cell, i32 level) const;
    // Occupancy bit of a cell's hash: set while some open cell has that hash's low bits.
    u32 occupancy_bit(u32 hash) const { return hash & (bucket_count * bits_per_bucket - 1); }
    bool occupancy(u32 bit) const { return (occupied[bit >> 6] >> (bit & 63)) & 1u; }
    [[nodiscard]] bool add_to_cell(const i32* cell, i32 level, entry_t* e);
    void remove_from_cell(const i32* cell, i32 level, const entry_t* e);
    void copy_bounds(const entry_t* e);
    // Reports a box with a NaN, an infinity or min > max, naming its pointer through the namer.
    void report_bad_box(const void* data, const f32* min, const f32* max) const;
    void grow_buckets(u32 wanted);
};
