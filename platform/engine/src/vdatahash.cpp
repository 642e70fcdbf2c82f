/*
 * Maps keys of raw bytes to zero-filled records of record_size bytes in a chained hash table.
 * Finding, inserting and removing all hash the key and go through slot_of, which yields the link
 * where the entry hangs or would hang. Each entry is a single allocation, and growing relinks
 * entries without moving them, so a record pointer holds until its entry is removed. The key's
 * place depends on record_size, which must therefore stay fixed while entries exist.
 */
#include "tolv/vdatahash.h"

#include <cstring>

#include "engine_mem.h"

// One entry: links, then the record (16-byte aligned), then the key bytes.
struct vdatahash_t::entry_t {
    entry_t* next;   // next entry of the same bucket
    u32 hash;        // full hash of the key, kept for growing and quick rejection
    u32 key_size;    // bytes of the key
};

namespace {

constexpr size_t entry_head = engine_round(sizeof(void*) + 2 * sizeof(u32));
constexpr u32 first_buckets = 16;

// FNV-1a over the key bytes.
u32 hash_bytes(const void* key, u32 size)
{
    auto* bytes = static_cast<const u8*>(key);
    u32 h = 2166136261u;
    for (u32 i = 0; i < size; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

}  // namespace

// The record of an entry; the key follows it at engine_round(record_size).
template <class entry_type>
char* record_of(entry_type* e)
{
    return reinterpret_cast<char*>(e) + entry_head;
}

vdatahash_t::~vdatahash_t()
{
    remove_all();
    engine_free(buckets);
}

// Returns the link that points at the entry, so remove can unhook it without a previous pointer. A
// link holding null means the key is absent; a null result means there are no buckets yet.
vdatahash_t::entry_t** vdatahash_t::slot_of(const void* key, u32 key_size, u32 hash) const
{
    if (!buckets) return nullptr;
    // The mask needs a power-of-two bucket count: with 16 buckets, hash 0x35 lands in bucket 5.
    entry_t** slot = &buckets[hash & (bucket_count - 1)];
    for (; *slot; slot = &(*slot)->next) {
        entry_t* e = *slot;
        if (e->hash == hash && e->key_size == key_size &&
            (key_size == 0 || std::memcmp(record_of(e) + engine_round(record_size), key, key_size) == 0)) {
            return slot;
        }
    }
    return slot;
}

void* vdatahash_t::find(const void* key, u32 key_size) const
{
    entry_t** slot = slot_of(key, key_size, hash_bytes(key, key_size));
    return slot && *slot ? record_of(*slot) : nullptr;
}

void vdatahash_t::for_each(visit_fn visit, void* user) const
{
    for (u32 b = 0; b < bucket_count; ++b) {
        // The next link is read after the visit, so the visitor must not remove the entry it is
        // given.
        for (entry_t* e = buckets[b]; e; e = e->next) {
            char* record = record_of(e);
            if (!visit(record + engine_round(record_size), e->key_size, record, user)) return;
        }
    }
}

bool vdatahash_t::grow()
{
    const u32 new_count = bucket_count ? bucket_count * 2 : first_buckets;
    auto** fresh = static_cast<entry_t**>(engine_alloc(sizeof(entry_t*) * new_count));
    if (!fresh) {
        engine_error("[vdatahash_t] out of memory for %u buckets", new_count);
        return false;
    }
    std::memset(fresh, 0, sizeof(entry_t*) * new_count);
    for (u32 b = 0; b < bucket_count; ++b) {
        while (entry_t* e = buckets[b]) {
            buckets[b] = e->next;
            // The stored hash saves rehashing the key; going from 16 to 32 buckets, bucket 5
            // splits into 5 and 21.
            entry_t** head = &fresh[e->hash & (new_count - 1)];
            e->next = *head;
            *head = e;
        }
    }
    engine_free(buckets);
    buckets = fresh;
    bucket_count = new_count;
    return true;
}

// Null means either that the key already exists or that memory ran out.
void* vdatahash_t::insert(const void* key, u32 key_size)
{
    const u32 hash = hash_bytes(key, key_size);
    entry_t** slot = slot_of(key, key_size, hash);
    if (slot && *slot) return nullptr;
    // Chains average at most one entry before growth: the 17th insert doubles 16 buckets to 32.
    if (count >= bucket_count) {
        // A table that cannot grow still takes entries while it has buckets.
        if (!grow() && !buckets) return nullptr;
    }
    const size_t bytes = entry_head + engine_round(record_size) + key_size;
    auto* e = static_cast<entry_t*>(engine_alloc(bytes));
    if (!e) {
        engine_error("[vdatahash_t] out of memory for an entry of %zu bytes", bytes);
        return nullptr;
    }
    e->hash = hash;
    e->key_size = key_size;
    char* record = record_of(e);
    std::memset(record, 0, record_size);
    if (key_size) std::memcpy(record + engine_round(record_size), key, key_size);
    // The bucket is looked up again because grow may have replaced the array that slot pointed
    // into.
    entry_t** head = &buckets[hash & (bucket_count - 1)];
    e->next = *head;
    *head = e;
    ++count;
    return record;
}

bool vdatahash_t::remove(const void* key, u32 key_size)
{
    entry_t** slot = slot_of(key, key_size, hash_bytes(key, key_size));
    if (!slot || !*slot) return false;
    entry_t* e = *slot;
    *slot = e->next;
    engine_free(e);
    --count;
    return true;
}

void vdatahash_t::remove_all()
{
    for (u32 b = 0; b < bucket_count; ++b) {
        while (entry_t* e = buckets[b]) {
            buckets[b] = e->next;
            engine_free(e);
        }
    }
    count = 0;
}
