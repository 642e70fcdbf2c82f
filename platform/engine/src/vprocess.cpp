/*
 * Base behaviour of a process: system() records the new state, then either advances the process's
 * timer or runs its shutdown hook, and the report methods pass their text to the host's channels
 * under the process's name. The object is counted by references and lives in engine memory.
 */
#include "tolv/vprocess.h"

#include "engine_mem.h"

vprocess_t::vprocess_t(i32 priority_) : priority(priority_)
{
    name[0] = 0;
}

vprocess_t::~vprocess_t() = default;

void vprocess_t::handler() {}

void vprocess_t::system(i32 new_state)
{
    state = new_state;
    if (new_state == process_state_run) {
        const host_api_t* h = tolv_host();
        timer.advance(h->sys_get_lastdelta ? h->sys_get_lastdelta() : 0.0f);
    } else if (new_state == process_state_shutdown && !ended) {
        // Set before the call, so a shutdown message sent from within shutdown() cannot run it a
        // second time.
        ended = true;
        shutdown();
    }
}

void vprocess_t::shutdown() {}

// The object may be gone on return, so the caller must not touch it afterwards.
void vprocess_t::unlock()
{
    if (--refs == 0) delete this;
}

void vprocess_t::set_name(const char* new_name)
{
    std::snprintf(name, sizeof name, "%s", new_name ? new_name : "");
}

void vprocess_t::message(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vmessage(format, args);
    va_end(args);
}

void vprocess_t::verbose(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    engine_report(tolv_host()->verbose, name, format, args);
    va_end(args);
}

void vprocess_t::warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    engine_report(tolv_host()->warning, name, format, args);
    va_end(args);
}

void vprocess_t::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    verror(format, args);
    va_end(args);
}

void vprocess_t::vmessage(const char* format, va_list args)
{
    engine_report(tolv_host()->message, name, format, args);
}

void vprocess_t::verror(const char* format, va_list args)
{
    engine_report(tolv_host()->error, name, format, args);
}

// Being noexcept, a null from here makes the new expression yield null without running the
// constructor; callers must test the result.
void* vprocess_t::operator new(size_t size) noexcept
{
    return engine_alloc(size);
}

void vprocess_t::operator delete(void* block)
{
    engine_free(block);
}

dlguard_proc_t::dlguard_proc_t() : vprocess_t(0)
{
    set_name("dlguard");
}

dl_ops_t::~dl_ops_t() = default;
