/*
 * Keeps fixed-size records in a doubly linked list whose nodes come from a pool that init_mm must
 * set before the first insert. Callers hold record pointers, and the links sit just in front of
 * each record. Every insertion ends in link_before and every removal passes through unlink, which
 * together keep head, tail and count in step.
 */
#include "tolv/vdatalist.h"

#include <cstring>

#include "engine_mem.h"

// The links in front of every record; their size keeps the record 16-byte aligned.
struct vdatalist_t::link_t {
    link_t* prev;
    link_t* next;
};

namespace {

constexpr size_t links_size = engine_round(sizeof(void*) * 2);

}  // namespace

vdatalist_t::link_t* vdatalist_t::link_of(const void* record)
{
    return reinterpret_cast<link_t*>(static_cast<char*>(const_cast<void*>(record)) - links_size);
}

void* vdatalist_t::record_of(link_t* node)
{
    return reinterpret_cast<char*>(node) + links_size;
}

vdatalist_t::~vdatalist_t()
{
    remove_all();
}

// The list must be empty, as existing nodes belong to the current pool and size. A failed call
// leaves both settings unchanged.
bool vdatalist_t::init_mm(u32 size, u32 records_per_block, bmem_manager_t* from)
{
    if (count > 0) {
        engine_error("[vdatalist_t] init_mm on a list of %u records", count);
        return false;
    }
    if (!from || size == 0) {
        engine_error("[vdatalist_t] init_mm needs a pool and a record size (%u)", size);
        return false;
    }
    if (!from->fit(static_cast<u32>(links_size + size), records_per_block)) return false;
    pool = from;
    record_size = size;
    return true;
}

void* vdatalist_t::first() const { return head ? record_of(head) : nullptr; }
void* vdatalist_t::last() const { return tail ? record_of(tail) : nullptr; }

void* vdatalist_t::next(const void* record) const
{
    link_t* node = link_of(record)->next;
    return node ? record_of(node) : nullptr;
}

void* vdatalist_t::prev(const void* record) const
{
    link_t* node = link_of(record)->prev;
    return node ? record_of(node) : nullptr;
}

// A null before appends at the tail. The node must not be linked already, since its old neighbours
// are not updated.
void vdatalist_t::link_before(link_t* node, link_t* before)
{
    node->next = before;
    node->prev = before ? before->prev : tail;
    if (node->prev) node->prev->next = node; else head = node;
    if (before) before->prev = node; else tail = node;
    ++count;
}

void vdatalist_t::unlink(link_t* node)
{
    if (node->prev) node->prev->next = node->next; else head = node->next;
    if (node->next) node->next->prev = node->prev; else tail = node->prev;
    node->prev = node->next = nullptr;
    --count;
}

void* vdatalist_t::insert_before(const void* before)
{
    return insert_cleared(before, record_size);
}

// Zeroes only the first cleared bytes, capped at the record size: with 64-byte records, 16 leaves
// the last 48 for the caller to set.
void* vdatalist_t::insert_cleared(const void* before, u32 cleared)
{
    if (!pool) {
        engine_error("[vdatalist_t] no pool: init_mm first");
        return nullptr;
    }
    auto* node = static_cast<link_t*>(pool->alloc());
    if (!node) return nullptr;
    void* record = record_of(node);
    std::memset(record, 0, cleared < record_size ? cleared : record_size);
    link_before(node, before ? link_of(before) : nullptr);
    return record;
}

void* vdatalist_t::append() { return insert_before(nullptr); }
void* vdatalist_t::append_cleared(u32 cleared) { return insert_cleared(nullptr, cleared); }
void* vdatalist_t::prepend() { return insert_before(head ? record_of(head) : nullptr); }

void vdatalist_t::remove(void* record)
{
    if (!record) return;
    link_t* node = link_of(record);
    unlink(node);
    pool->free(node);
}

// On an empty list first gives null, which remove ignores.
void vdatalist_t::remove_first() { remove(first()); }
void vdatalist_t::remove_last() { remove(last()); }

void vdatalist_t::remove_all()
{
    while (head) remove(record_of(head));
}

void vdatalist_t::move_first(void* record)
{
    link_t* node = link_of(record);
    if (node == head) return;
    // The node is not the head here, so head survives the unlink and is still a valid target
    // below.
    unlink(node);
    link_before(node, head);
}

void vdatalist_t::move_before(void* record, const void* before)
{
    // Moving a record before itself must stop here, or unlink would clear its links and
    // link_before would then tie it to itself.
    if (!record || record == before) return;
    link_t* node = link_of(record);
    unlink(node);
    link_before(node, before ? link_of(before) : nullptr);
}

// Takes the record out of the list but keeps its memory and contents. remove_all no longer reaches
// it, so the caller has to attach it again for it to be freed.
void vdatalist_t::detach(void* record)
{
    if (record) unlink(link_of(record));
}

// Takes a detached record. Its node must come from this list's pool, because remove hands it back
// there.
void vdatalist_t::attach_last(void* record)
{
    if (record) link_before(link_of(record), nullptr);
}
