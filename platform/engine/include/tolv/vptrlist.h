// Doubly linked list of pointers whose nodes come from a block pool, often one pool shared by
// many lists.
#pragma once

#include "tolv/bmem_manager.h"
#include "tolv/types.h"

// One entry of a pointer list; walk with first() and node->next.
struct vptrlist_node_t {
    vptrlist_node_t* prev;   // null at the head
    vptrlist_node_t* next;   // null at the tail
    void* data;              // the listed pointer; borrowed, the list never frees it
};

// Order is the order of the links: insert appends, insert_first prepends, insert_before puts
// an entry in front of a node. Adding and removing are O(1) except the look-ups by pointer
// (find, remove by pointer), which walk from the head. A node stays valid until its entry is
// removed. The list holds no pointer to itself, so its owner may move it in memory; the pool
// must outlive the list. The same pointer may be listed more than once.
class TOLV_API vptrlist_t {
    vptrlist_node_t* head = nullptr;  // first node, or null
    vptrlist_node_t* tail = nullptr;  // last node, or null
    bmem_manager_t* pool = nullptr;   // borrowed; nodes come from it and go back to it
    u32 count = 0;                    // entries in the list

public:
    // Bytes of a node: what a pool set up for pointer lists needs per record.
    static constexpr u32 node_size = sizeof(vptrlist_node_t);

    vptrlist_t() = default;
    explicit vptrlist_t(bmem_manager_t* from) { (void)set_pool(from); }
    vptrlist_t(const vptrlist_t&) = delete;
    vptrlist_t& operator=(const vptrlist_t&) = delete;
    ~vptrlist_t();                     // gives every node back to the pool

    // Chooses the pool the nodes come from (set up with 4 nodes a block when it is not yet).
    // Refused while the list has entries or when the pool's records are too small.
    [[nodiscard]] bool set_pool(bmem_manager_t* from);
    // Points the list at its pool after the owner moved both in memory.
    void relocate_pool(bmem_manager_t* moved) { pool = moved; }

    u32 get_count() const { return count; }
    bool empty() const { return count == 0; }
    vptrlist_node_t* first() const { return head; }
    vptrlist_node_t* last() const { return tail; }
    // The first node listing data, or null.
    vptrlist_node_t* find(const void* data) const;

    // Appends data; false when the list has no pool or the pool has no memory (reported).
    [[nodiscard]] bool insert(void* data);
    [[nodiscard]] bool insert_first(void* data);
    // Puts data in front of before (null: at the tail).
    [[nodiscard]] bool insert_before(vptrlist_node_t* before, void* data);
    // Takes a node out and gives it back to the pool; null is ignored.
    void remove(vptrlist_node_t* node);
    // Takes out the first entry listing data; false when there is none.
    bool remove_data(const void* data);
    void remove_all();
};
