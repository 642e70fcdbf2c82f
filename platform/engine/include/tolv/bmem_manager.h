// Block pool of fixed-size records: records come from blocks of the host's allocator, a freed
// record is reused by the next alloc, and blocks stay allocated until the pool is destroyed.
#pragma once

#include "tolv/types.h"

// Records are handed out aligned to 16 bytes and their size is rounded up to a multiple of 16.
// alloc and free are O(1); a new block is allocated only when no freed record is left. Several
// lists may share one pool; the pool must outlive every record it handed out.
class TOLV_API bmem_manager_t {
    u32 record_size = 0;      // bytes per record after rounding; 0 until set_pars
    u32 per_block = 0;        // records per block [>= 1]; 0 until set_pars
    void* blocks = nullptr;   // chain of blocks, newest first; owned
    void* free_list = nullptr;// freed and never used records, linked through their first word
    u32 block_count = 0;      // blocks allocated so far (the growth counter)
    u32 live = 0;             // records handed out and not freed

public:
    bmem_manager_t() = default;
    bmem_manager_t(const bmem_manager_t&) = delete;
    bmem_manager_t& operator=(const bmem_manager_t&) = delete;
    ~bmem_manager_t();          // frees every block, live records included

    // Sets the record size (bytes) and the records per block. Allowed again with other values
    // while no block exists; once a block exists only the same values are accepted.
    [[nodiscard]] bool set_pars(u32 size, u32 records_per_block);
    // Makes the pool able to hold records of at least size bytes, for a list that takes its
    // nodes from a pool its owner set up: an unset pool is set to (size, records_per_block); a
    // pool without blocks grows its record size; a pool with smaller blocks refuses.
    [[nodiscard]] bool fit(u32 size, u32 records_per_block);

    u32 get_record_size() const { return record_size; }
    u32 get_per_block() const { return per_block; }
    u32 blocks_allocated() const { return block_count; }
    u32 live_records() const { return live; }

    // A record of get_record_size() bytes (contents undefined), or null when the pool is not
    // set up or the host has no memory (reported).
    [[nodiscard]] void* alloc();
    // Gives a record back for reuse; null is ignored. The record must come from this pool.
    void free(void* record);
    // Frees every block at once; every record handed out becomes invalid. Parameters stay.
    void release();
};
