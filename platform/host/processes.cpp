// The process manager. A frame first advances the clock, the cache's frame stamp and the
// input's frame; then each listed process, in ascending priority (ties in the order they were
// added), gets its system call with state 0 and then, unless asleep, its handler. Processes
// added during a frame are first called in the next frame.
//
// Termination (process_terminate_all, or process_remove of one process) runs at the end of
// the frame in which it was asked for, in this order:
//   1. every ordinary process gets system(1), then every one system(2), then system(3), in
//      calling order; each is then taken off the list and the host drops its reference,
//      last added first (a process ends when its last reference goes);
//   2. only when no ordinary process is left do the modules' lifetime processes
//      (dlguard_proc_t) get the same three states and lose the host's reference, so that they
//      outlive every object of their module; a lifetime process removed earlier stays listed
//      (and called) until then;
//   3. then the program's callback unloads the modules.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/input.h"
#include "tolv/ui_window.h"
#include "tolv/vprocess.h"

namespace {

struct entry_t {
    vprocess_t* process;   // counted: the host holds one reference while listed
    u64 order;             // insertion order, breaks priority ties
    bool removing;         // asked to end at the end of this frame
};

std::vector<entry_t> listed;
u64 next_order = 0;
bool terminate_pending = false;
bool in_frame = false;
bool ending_now = false;   // end_pending is running
i32 mm_locks = 0;
i32 hw_locks = 0;
void (*all_ended)(void*) = nullptr;
void* all_ended_user = nullptr;

entry_t* find_entry(const vprocess_t* p)
{
    for (entry_t& e : listed)
        if (e.process == p) return &e;
    return nullptr;
}

// Ends the given processes in the documented order and drops the host's references.
void end_processes(std::vector<vprocess_t*> ending)
{
    for (i32 state = process_state_shutdown; state <= process_state_final; ++state)
        for (vprocess_t* p : ending) p->system(state);
    for (vprocess_t* p : ending)
        listed.erase(std::remove_if(listed.begin(), listed.end(), [p](const entry_t& e) { return e.process == p; }),
                     listed.end());
    for (auto it = ending.rbegin(); it != ending.rend(); ++it) (*it)->unlock();
}

// Ends what was asked for. A process that asks for more endings while it ends (a shutdown that
// removes another process or terminates all) only marks them: the running pass picks them up,
// so no process is ended twice or called after its end.
void end_pending()
{
    if (ending_now) return;
    ending_now = true;
    for (;;) {
        // Ordinary processes first; ending one may add or remove others, so repeat until none.
        for (;;) {
            std::vector<vprocess_t*> ending;
            for (const entry_t& e : listed)
                if ((terminate_pending || e.removing) && !e.process->is_dlguard()) ending.push_back(e.process);
            if (ending.empty()) break;
            end_processes(ending);
        }
        bool ordinary_left = false;
        for (const entry_t& e : listed) ordinary_left |= !e.process->is_dlguard();
        std::vector<vprocess_t*> guards;
        for (const entry_t& e : listed)
            if (e.process->is_dlguard() && (e.removing || terminate_pending) && !ordinary_left)
                guards.push_back(e.process);
        if (guards.empty()) break;
        for (vprocess_t* g : guards) {
            if (g->refs > 1)
                tw_warning("[process] %s still counts %d live objects at its end", g->name, g->refs - 1);
        }
        end_processes(guards);
    }
    ending_now = false;
    if (terminate_pending && listed.empty()) {
        terminate_pending = false;
        if (all_ended) all_ended(all_ended_user);
    }
}

}  // namespace

bool tw_process_add(vprocess_t* process, i32)
{
    if (!process || find_entry(process)) return false;
    process->lock();
    entry_t e{process, next_order++, false};
    auto at = std::upper_bound(listed.begin(), listed.end(), e, [](const entry_t& a, const entry_t& b) {
        return a.process->priority < b.process->priority;
    });
    listed.insert(at, e);
    return true;
}

bool tw_process_remove(vprocess_t* process)
{
    entry_t* e = find_entry(process);
    if (!e) return false;
    e->removing = true;
    if (!in_frame) end_pending();
    return true;
}

void tw_process_terminate_all()
{
    terminate_pending = true;
    if (!in_frame) end_pending();
}

vprocess_t* tw_process_get(const char* name)
{
    for (const entry_t& e : listed)
        if (name && std::strcmp(e.process->name, name) == 0) return e.process;
    return nullptr;
}

void tw_process_sleep(vprocess_t* process)
{
    if (process) process->asleep = true;
}

void tw_process_wakeup(vprocess_t* process)
{
    if (process) process->asleep = false;
}

void tw_process_mm_lock()
{
    ++mm_locks;
}

void tw_process_mm_unlock()
{
    if (mm_locks > 0) --mm_locks;
    else tw_error("[process] process_mm_unlock without a lock");
}

void tw_process_hw_lock()
{
    ++hw_locks;
}

void tw_process_hw_unlock()
{
    if (hw_locks > 0) --hw_locks;
}

bool host_process_frame()
{
    host_time_next_frame();
    host_cache_next_frame();
    host_input_next_frame();
    host_sound_next_frame();
    in_frame = true;
    // A snapshot: processes added during the frame wait for the next one; one removed during
    // the frame is still called this frame and ends at its end.
    // Kept between frames, so a frame allocates only when the process list has grown.
    static std::vector<vprocess_t*> calling;
    calling.clear();
    for (const entry_t& e : listed) calling.push_back(e.process);
    for (vprocess_t* p : calling) {
        p->lock();
        p->system(process_state_run);
        if (!p->asleep) p->handler();
        p->unlock();
    }
    in_frame = false;
    end_pending();
    // Behind the loading screen the heap's next pages are faulted in, where a frame's cost is
    // not felt: play then carves its blocks from pages already mapped.
    if (ui_get_splash()) host_memory_touch_ahead();
    return !listed.empty();
}

i32 host_process_count()
{
    return static_cast<i32>(listed.size());
}

i32 host_process_list(vprocess_t** out, i32 capacity)
{
    i32 n = 0;
    for (const entry_t& e : listed) {
        if (n >= capacity) break;
        out[n++] = e.process;
    }
    return n;
}

void host_process_on_all_ended(void (*callback)(void*), void* user)
{
    all_ended = callback;
    all_ended_user = user;
}

i32 host_process_mm_locks()
{
    return mm_locks;
}

void host_process_reset()
{
    std::vector<entry_t> dropped;
    dropped.swap(listed);
    for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) it->process->unlock();
    terminate_pending = false;
    in_frame = false;
    ending_now = false;
    mm_locks = 0;
    hw_locks = 0;
    all_ended = nullptr;
    all_ended_user = nullptr;
}
