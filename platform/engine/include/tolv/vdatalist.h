// Doubly linked list of fixed-size records whose memory comes from a block pool: callers get
// a pointer to the record's bytes; the list's links sit in front of them, out of sight.
#pragma once

#include "tolv/bmem_manager.h"
#include "tolv/types.h"

// Order is the order of the links: append adds at the tail, prepend at the head, insert_before
// in front of a record. Adding and removing are O(1) and touch no other record, so a record
// pointer stays valid until that record is removed (remove_all invalidates all). The list holds
// no pointer to itself, so its owner may move it in memory; the pool must outlive the list.
class TOLV_API vdatalist_t {
    struct link_t;
    link_t* head = nullptr;        // first record's links, or null
    link_t* tail = nullptr;        // last record's links, or null
    bmem_manager_t* pool = nullptr;// borrowed; the owner of the list keeps it alive
    u32 record_size = 0;           // bytes of a record as init_mm gave it
    u32 count = 0;                 // records in the list

    void* insert_cleared(const void* before, u32 cleared);

public:
    vdatalist_t() = default;
    vdatalist_t(const vdatalist_t&) = delete;
    vdatalist_t& operator=(const vdatalist_t&) = delete;
    ~vdatalist_t();                // gives every record back to the pool

    // Binds the list to a pool for records of size bytes, records_per_block a block (used when
    // the pool is not set up yet). Refused while the list holds records or when the pool's
    // records are too small and it already has blocks.
    [[nodiscard]] bool init_mm(u32 size, u32 records_per_block, bmem_manager_t* from);
    // Points the list at its pool after the owner moved both in memory (same pool, new place).
    void relocate_pool(bmem_manager_t* moved) { pool = moved; }

    u32 get_count() const { return count; }
    u32 get_record_size() const { return record_size; }
    bool empty() const { return count == 0; }
    // Walking: first or last record, the one after or before a record; null at the ends.
    void* first() const;
    void* last() const;
    void* next(const void* record) const;
    void* prev(const void* record) const;

    // A new zeroed record at the tail, the head, or in front of before (null: at the tail).
    // Null when the list has no pool or the pool has no memory (the pool reports it).
    [[nodiscard]] void* append();
    [[nodiscard]] void* prepend();
    [[nodiscard]] void* insert_before(const void* before);
    // A new record at the tail of which only the first cleared bytes (at most the record) are
    // zeroed, for a record whose tail is an array its owner fills and reads up to its own count.
    [[nodiscard]] void* append_cleared(u32 cleared);
    // Takes the record out and gives its memory back to the pool; null is ignored.
    void remove(void* record);
    void remove_first();
    void remove_last();
    void remove_all();
    // Moves a record of this list to the head (most-recently-used order).
    void move_first(void* record);
    // Moves a record of this list in front of another of its records (null: to the tail),
    // without touching its memory, so pointers to it stay valid.
    void move_before(void* record, const void* before);
    // Takes a record out without freeing it: it stays valid and belongs to the caller until
    // attach_last puts it back at the tail of this list or of another list on the same pool.
    void detach(void* record);
    void attach_last(void* record);

private:
    static link_t* link_of(const void* record);
    static void* record_of(link_t* node);
    void link_before(link_t* node, link_t* before);
    void unlink(link_t* node);
};
