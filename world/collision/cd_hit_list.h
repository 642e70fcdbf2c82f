// A list of hit records in ascending sort key (nearest first), its nodes taken from a block
// pool: the hit buffer of one query and the module-wide hit list of traces and motions.
#pragma once

#include "tolv/bmem_manager.h"
#include "world/collision/cd_geo.h"

struct cd_hit_node_t {
    cd_hit_node_t* prev;   // null at the head
    cd_hit_node_t* next;   // null at the tail
    cd_hit_t hit;          // the record
};

class cd_hit_list_t {
    cd_hit_node_t* head = nullptr;   // nearest record, or null
    cd_hit_node_t* tail = nullptr;   // farthest record, or null
    bmem_manager_t* pool = nullptr;  // borrowed; set up with 32 nodes a block when unset
    u32 count = 0;                   // records in the list

public:
    static constexpr u32 nodes_per_block = 32;

    cd_hit_list_t() = default;
    explicit cd_hit_list_t(bmem_manager_t* from) { set_pool(from); }
    cd_hit_list_t(const cd_hit_list_t&) = delete;
    cd_hit_list_t& operator=(const cd_hit_list_t&) = delete;
    ~cd_hit_list_t() { clear(); }

    // Chooses the pool (only while the list is empty); a pool not set up yet is set up for
    // hit records.
    void set_pool(bmem_manager_t* from)
    {
        if (count != 0 || !from) return;
        if (from->get_record_size() == 0) set_up(from);
        pool = from;
    }

    const cd_hit_node_t* first() const { return head; }
    const cd_hit_node_t* last() const { return tail; }
    u32 get_count() const { return count; }
    bool empty() const { return count == 0; }

    // Gives every node back to the pool; the pool's blocks stay allocated.
    void clear()
    {
        if (head) release_all();
    }
    // Inserts a copy of rec. With prune, records whose key exceeds rec.key + tolerance are
    // dropped from the end first and rec is appended; without, it goes after the records of
    // equal or smaller key. A record with the same contact word, geom and both feature ids is
    // replaced. False when the pool has no memory (reported by the pool).
    bool insert(const cd_hit_t& rec, bool prune, float tolerance);
    // Appends a copy of every record of buffer, in its order, that has no record with the same
    // geom and feature ids here yet.
    bool merge_from(const cd_hit_list_t& buffer)
    {
        if (!buffer.head) return pool != nullptr;
        return append_new(buffer);
    }

private:
    void unlink(cd_hit_node_t* node);
    void release_all();
    bool append_new(const cd_hit_list_t& buffer);
    static void set_up(bmem_manager_t* from);
};
