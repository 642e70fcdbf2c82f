// The objects a mini game or a bounce target has running: a fixed block of nodes shared by two
// circular lists with sentinels, the free nodes and the active ones. Nodes only move between the
// lists, so taking and giving back never allocate; the sentinels sit in the block behind the
// nodes, so the record itself may move with its entity.
#pragma once

#include "tolv/types.h"

// A node of either list.
struct run_node_t {
    run_node_t* prev;   // previous node of its list (the sentinel before the first)
    run_node_t* next;   // next node of its list (the sentinel after the last)
    void* data;         // the running object (a target's item, an eagle record); borrowed
};

class run_list_t {
public:
    run_node_t* nodes = nullptr;   // [count + 2]: the nodes, then the sentinels of the free and
                                   //   the active list; owned, host memory
    u32 count = 0;                 // nodes of the block, sentinels not counted

    run_list_t() = default;
    ~run_list_t();
    run_list_t(const run_list_t&) = delete;
    run_list_t& operator=(const run_list_t&) = delete;

    // A block of n nodes, all free. False, with a message and no nodes, when memory is short.
    [[nodiscard]] bool create(u32 n);
    // Gives the block back; both lists are empty.
    void release();

    // The first active node, or null.
    run_node_t* first() const { return nodes ? next(active()) : nullptr; }
    // The active node after node, or null.
    run_node_t* next(const run_node_t* node) const { return node->next == active() ? nullptr : node->next; }
    // Active nodes now.
    u32 active_count() const;

    // Moves a free node to the end of the active list with data; null when every node runs.
    run_node_t* take(void* data);
    // Moves the first active node holding data back to the free list; false, nothing moved, when
    // no active node holds it.
    bool remove(const void* data);
    // Moves an active node back to the free list.
    void give_back(run_node_t* node);
    // Moves every active node back to the free list.
    void clear();

private:
    run_node_t* free_nodes() const { return nodes + count; }
    run_node_t* active() const { return nodes + count + 1; }
    static void unlink(run_node_t* node);
    static void append(run_node_t* sentinel, run_node_t* node);
};
