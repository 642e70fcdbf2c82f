/*
 * Doubly linked list of caller-owned pointers whose nodes come from a memory pool. set_pool must
 * succeed before the first insertion, and the pool must outlive the entries because removal and
 * the destructor return nodes to it.
 */
#include "tolv/vptrlist.h"

#include "engine_mem.h"

namespace {

constexpr u32 default_per_block = 4;

}  // namespace

vptrlist_t::~vptrlist_t()
{
    remove_all();
}

bool vptrlist_t::set_pool(bmem_manager_t* from)
{
    // Existing nodes must go back to the pool they came from, so the pool changes only while the
    // list is empty.
    if (count > 0) {
        engine_error("[vptrlist_t] cannot change the pool of a list of %u entries", count);
        return false;
    }
    if (!from) {
        engine_error("[vptrlist_t] no pool given");
        return false;
    }
    if (!from->fit(node_size, default_per_block)) return false;
    pool = from;
    return true;
}

vptrlist_node_t* vptrlist_t::find(const void* data) const
{
    for (vptrlist_node_t* node = head; node; node = node->next) {
        if (node->data == data) return node;
    }
    return nullptr;
}

// A null before appends at the tail, which also covers the empty list; duplicates of data are
// accepted.
bool vptrlist_t::insert_before(vptrlist_node_t* before, void* data)
{
    if (!pool) {
        engine_error("[vptrlist_t] no pool: set_pool first");
        return false;
    }
    auto* node = static_cast<vptrlist_node_t*>(pool->alloc());
    if (!node) return false;
    node->data = data;
    node->next = before;
    node->prev = before ? before->prev : tail;
    if (node->prev) node->prev->next = node; else head = node;
    if (before) before->prev = node; else tail = node;
    ++count;
    return true;
}

bool vptrlist_t::insert(void* data) { return insert_before(nullptr, data); }
bool vptrlist_t::insert_first(void* data) { return insert_before(head, data); }

// node must belong to this list and is invalid afterwards, so a loop that removes entries reads
// next first.
void vptrlist_t::remove(vptrlist_node_t* node)
{
    if (!node) return;
    if (node->prev) node->prev->next = node->next; else head = node->next;
    if (node->next) node->next->prev = node->prev; else tail = node->prev;
    --count;
    pool->free(node);
}

bool vptrlist_t::remove_data(const void* data)
{
    vptrlist_node_t* node = find(data);
    if (!node) return false;
    remove(node);
    return true;
}

void vptrlist_t::remove_all()
{
    while (head) remove(head);
}
