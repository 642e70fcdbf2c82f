// An engine process: something the host's process manager calls every frame. Its lock and
// unlock are a reference count, not a mutual exclusion; the process lives while one is held
// and destroys itself when the last one is dropped.
#pragma once

#include <cstdarg>

#include "tolv/types.h"
#include "tolv/vtimer.h"

// System states the host sends (see the host's process manager for the order).
constexpr i32 process_state_run = 0;       // every frame, before the handler
constexpr i32 process_state_shutdown = 1;  // the process ends: release what it holds
constexpr i32 process_state_purge = 2;     // resources are purged
constexpr i32 process_state_final = 3;     // last call before the host drops its reference

class TOLV_API vprocess_t {
public:
    static constexpr int name_size = 64;

    char name[name_size];  // shown in front of the process's messages
    i32 priority;          // the host calls processes in ascending priority
    i32 state = -1;        // last system state received, -1 before the first
    i32 refs = 0;          // references held (lock / unlock)
    bool asleep = false;   // the host skips the handler while asleep
    bool ended = false;    // shutdown has run
    vtimer_t timer;        // the process's own clock, advanced in state 0

    explicit vprocess_t(i32 priority);
    virtual ~vprocess_t();
    vprocess_t(const vprocess_t&) = delete;
    vprocess_t& operator=(const vprocess_t&) = delete;

    // Once a frame while awake. The base does nothing.
    virtual void handler();
    // The host's state call. The base records the state, advances the timer in state 0 and
    // runs shutdown() once in state 1.
    virtual void system(i32 new_state);
    // Releases what the process holds; called once.
    virtual void shutdown();
    // True for a module's lifetime process, which the host ends after every other process.
    virtual bool is_dlguard() const { return false; }

    void lock() { ++refs; }
    // Drops a reference; the last one destroys the process (virtual destructor, host memory).
    void unlock();
    void set_name(const char* new_name);

    void message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void verbose(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vmessage(const char* format, va_list args);
    void verror(const char* format, va_list args);

    // Processes live in the host's memory; a failed allocation gives null, never throws.
    static void* operator new(size_t size) noexcept;
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* block);
    static void operator delete(void*, void*) noexcept {}
};

// A module's lifetime process: counts the module's live objects and is shut down only after
// every other process has gone, just before the module is unloaded.
class TOLV_API dlguard_proc_t : public vprocess_t {
public:
    dlguard_proc_t();
    bool is_dlguard() const override { return true; }
};

struct dl_module_t;

// The operations object a module hands the host from its one exported function.
class TOLV_API dl_ops_t {
public:
    dl_ops_t() = default;
    virtual ~dl_ops_t();
    dl_ops_t(const dl_ops_t&) = delete;
    dl_ops_t& operator=(const dl_ops_t&) = delete;
    // Binds the module to the host's functions, found by name in host.
    virtual bool bind(const dl_module_t* host) = 0;
    // Registers the module's classes and creates its lifetime process.
    virtual bool start() = 0;
    // Runs one start-up stage; the meaning of the words is the module's.
    virtual bool stage(intptr_t reserved0, intptr_t reserved1, i32 stage, intptr_t argument) = 0;
};

// The module's one export: extern "C" dl_ops_t* game_get_dl_ops();
using dl_get_ops_fn = dl_ops_t* (*)();
