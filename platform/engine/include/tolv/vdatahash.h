// Hash table from byte-string keys to fixed-size records kept inside the table.
#pragma once

#include "tolv/types.h"

// Keys are raw bytes of any length (texts without their terminator, packed integers); the
// table copies them. Chained buckets, doubled when the entries outnumber them: find, insert
// and remove are O(1) on average. A record pointer stays valid until its entry is removed;
// growing the table moves no record. Walking order is unspecified.
class TOLV_API vdatahash_t {
    struct entry_t;
    entry_t** buckets = nullptr;   // bucket heads; owned, null until the first insert
    u32 bucket_count = 0;          // a power of two, or 0
    u32 count = 0;                 // entries
    u32 record_size;               // bytes of every record

public:
    // Visitor of for_each: return false to stop the walk.
    using visit_fn = bool (*)(const void* key, u32 key_size, void* record, void* user);

    explicit vdatahash_t(u32 size) : record_size(size) {}
    vdatahash_t(const vdatahash_t&) = delete;
    vdatahash_t& operator=(const vdatahash_t&) = delete;
    ~vdatahash_t();

    u32 get_count() const { return count; }
    u32 get_record_size() const { return record_size; }
    // The record stored under the key, or null.
    void* find(const void* key, u32 key_size) const;
    // Calls visit for every entry until it returns false. The visitor must not insert or remove.
    void for_each(visit_fn visit, void* user) const;

    // A new zeroed record under the key. Null when the key is already present (not reported:
    // the caller decides) or the host has no memory (reported).
    [[nodiscard]] void* insert(const void* key, u32 key_size);
    // Removes the entry of the key; false when there is none.
    bool remove(const void* key, u32 key_size);
    // Removes every entry; the bucket array stays for reuse.
    void remove_all();

private:
    entry_t** slot_of(const void* key, u32 key_size, u32 hash) const;
    [[nodiscard]] bool grow();
};
