// Hash table from byte-string keys to pointers.
#pragma once

#include "tolv/vdatahash.h"
#include "tolv/types.h"

// A vdatahash_t whose records are one pointer: the same keys, complexity and order. Values are
// borrowed; a caller that stores counted pointers drops its references (for_each) before
// remove_all. A null value cannot be told from a missing key by find: store non-null values.
class TOLV_API vptrhash_t {
    vdatahash_t table{sizeof(void*)};   // key -> one void*

public:
    using visit_fn = bool (*)(const void* key, u32 key_size, void* value, void* user);

    vptrhash_t() = default;
    vptrhash_t(const vptrhash_t&) = delete;
    vptrhash_t& operator=(const vptrhash_t&) = delete;

    u32 get_count() const { return table.get_count(); }
    // The value stored under the key, or null.
    void* find(const void* key, u32 key_size) const;
    // Calls visit(key, key size, value, user) for every entry until it returns false.
    void for_each(visit_fn visit, void* user) const;

    // Stores value under the key. False when the key is already present (not reported) or the
    // host has no memory (reported).
    [[nodiscard]] bool insert(const void* key, u32 key_size, void* value);
    // Removes the key; false when absent.
    bool remove(const void* key, u32 key_size) { return table.remove(key, key_size); }
    void remove_all() { table.remove_all(); }
};
