// Allocator of small integer ids (replication ids 0 to 65535) with a data word per id.
#pragma once

#include "tolv/types.h"

// Freed ids wait in one queue. With FIFO reuse on (the default) a freed id goes to the back of
// the queue and never-used ids are handed out first, so an id comes back as late as possible
// and stale references to it stay unambiguous for longer. With FIFO reuse off a freed id goes
// to the front and get(-1) hands it out again at once, keeping the ids dense. get, release and
// the data look-ups are O(1); the slot table grows with the highest id used.
class TOLV_API id_sys_t {
    struct slot_t;
    slot_t* slots = nullptr;   // one per id below top; owned
    i32 capacity = 0;          // slots allocated
    i32 top = 0;               // ids below top have a slot; the others were never used
    i32 max_ids;               // ids run from 0 to max_ids - 1
    i32 free_head = -1;        // the freed id handed out next, or -1
    i32 free_tail = -1;        // the freed id handed out last, or -1
    i32 in_use = 0;            // ids handed out and not released
    bool fifo = true;          // reuse order of freed ids (above)

public:
    explicit id_sys_t(i32 id_count = 0x10000);
    id_sys_t(const id_sys_t&) = delete;
    id_sys_t& operator=(const id_sys_t&) = delete;
    ~id_sys_t();

    void set_fifo(bool on) { fifo = on; }
    i32 get_in_use() const { return in_use; }
    bool is_used(i32 id) const;
    // The word stored for an id in use, or null.
    void* get_data(i32 id) const;

    // Takes the id asked for, or any free id when id is negative. Returns the id taken, or -1
    // when the asked id is out of range or in use or no id is left (reported).
    [[nodiscard]] i32 get(i32 id);
    // Frees an id in use (its data word is cleared); false and a message otherwise.
    bool release(i32 id);
    // Stores a word for an id in use; false and a message otherwise.
    bool set_data(i32 id, void* data);

private:
    [[nodiscard]] bool reserve(i32 count);
    void link_back(i32 id);
    void link_front(i32 id);
    void unlink(i32 id);
    i32 take(i32 id);
};
