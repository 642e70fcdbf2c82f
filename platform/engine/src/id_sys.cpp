/*
 * Hands out integer ids below a fixed maximum, each with one caller's pointer, from a slot array
 * that grows on demand. Slots below top have been given out or skipped at least once; the free
 * ones among them form a doubly linked queue threaded through the array by index. Taking an id
 * unlinks its slot or raises top, and releasing it links the slot back at the end that fifo
 * selects.
 */
#include "tolv/id_sys.h"

#include "engine_mem.h"

struct id_sys_t::slot_t {
    void* data;   // caller's word while the id is in use
    i32 prev;     // neighbours in the free queue while free, -1 at the ends
    i32 next;
    bool used;    // handed out and not released
};

id_sys_t::id_sys_t(i32 id_count) : max_ids(id_count > 0 ? id_count : 0) {}

id_sys_t::~id_sys_t()
{
    engine_free(slots);
}

bool id_sys_t::is_used(i32 id) const
{
    return id >= 0 && id < top && slots[id].used;
}

void* id_sys_t::get_data(i32 id) const
{
    return is_used(id) ? slots[id].data : nullptr;
}

// Growing may move the array, so no slot reference may be held across this call. Capacity doubles
// from 64 and is cut to max_ids: with a maximum of 100, asking for 65 gives 100. Callers keep
// count within max_ids.
bool id_sys_t::reserve(i32 count)
{
    if (count <= capacity) return true;
    i32 grown = capacity ? capacity : 64;
    while (grown < count) grown *= 2;
    if (grown > max_ids) grown = max_ids;
    auto* moved = static_cast<slot_t*>(engine_realloc(slots, sizeof(slot_t) * static_cast<size_t>(grown)));
    if (!moved) {
        engine_error("[id_sys_t] out of memory for %d ids", grown);
        return false;
    }
    slots = moved;
    capacity = grown;
    return true;
}

void id_sys_t::link_back(i32 id)
{
    slots[id].prev = free_tail;
    slots[id].next = -1;
    if (free_tail >= 0) slots[free_tail].next = id; else free_head = id;
    free_tail = id;
}

void id_sys_t::link_front(i32 id)
{
    slots[id].prev = -1;
    slots[id].next = free_head;
    if (free_head >= 0) slots[free_head].prev = id; else free_tail = id;
    free_head = id;
}

// Only for a slot that is in the queue; its own links are left stale for the caller to overwrite.
void id_sys_t::unlink(i32 id)
{
    slot_t& s = slots[id];
    if (s.prev >= 0) slots[s.prev].next = s.next; else free_head = s.next;
    if (s.next >= 0) slots[s.next].prev = s.prev; else free_tail = s.prev;
}

// Marks a slot in use; fresh ids (at top) get their slot first.
i32 id_sys_t::take(i32 id)
{
    if (id == top) {
        if (!reserve(top + 1)) return -1;
        ++top;
    } else {
        unlink(id);
    }
    slots[id] = slot_t{nullptr, -1, -1, true};
    ++in_use;
    return id;
}

// A negative id asks for any free one. With fifo, fresh ids go first and then the one longest in
// the queue; without it, the latest released is reused before a fresh one is made.
i32 id_sys_t::get(i32 id)
{
    if (id < 0) {
        const bool fresh_left = top < max_ids;
        if (fresh_left && (fifo || free_head < 0)) return take(top);
        if (free_head >= 0) return take(free_head);
        engine_error("[id_sys_t] no free id (%d in use)", in_use);
        return -1;
    }
    if (id >= max_ids) {
        engine_error("[id_sys_t] id %d out of range (0 to %d)", id, max_ids - 1);
        return -1;
    }
    if (id < top) {
        if (slots[id].used) {
            engine_error("[id_sys_t] id %d already in use", id);
            return -1;
        }
        return take(id);
    }
    // The never-used ids below it join the free queue in ascending order.
    if (!reserve(id + 1)) return -1;
    // With top at 2, asking for id 5 queues 2, 3 and 4, and take then adds 5 as a fresh slot in
    // the room already reserved.
    while (top < id) {
        slots[top] = slot_t{nullptr, -1, -1, false};
        link_back(top++);
    }
    return take(id);
}

bool id_sys_t::release(i32 id)
{
    if (!is_used(id)) {
        engine_error("[id_sys_t] release of id %d, which is not in use", id);
        return false;
    }
    slots[id].used = false;
    slots[id].data = nullptr;
    if (fifo) link_back(id); else link_front(id);
    --in_use;
    return true;
}

bool id_sys_t::set_data(i32 id, void* data)
{
    if (!is_used(id)) {
        engine_error("[id_sys_t] set_data on id %d, which is not in use", id);
        return false;
    }
    slots[id].data = data;
    return true;
}
