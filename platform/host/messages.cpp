// Message channels: every line is kept verbatim with its level in a bounded history and, in the
// program, echoed to stderr.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "platform/host/host.h"

namespace {

struct line_t {
    i32 level;          // msg_verbose .. msg_error
    std::string text;   // as formatted, without a line end
};

std::deque<line_t> history;
bool echo = false;
i32 last_errno = 0;

constexpr size_t text_size = 4096;   // longest line; longer lines are cut

void keep(i32 level, const char* proc, const char* format, va_list args)
{
    char text[text_size];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line = proc ? std::string(proc) + ": " + text : std::string(text);
    if (echo) {
        static const char* const tags[] = {"verbose", "message", "warning", "error"};
        std::fprintf(stderr, "[%s] %s\n", tags[level], line.c_str());
    }
    history.push_back({level, std::move(line)});
    while (history.size() > static_cast<size_t>(message_history_size)) history.pop_front();
}

}  // namespace

#define TW_MESSAGE_FN(fn, level)                               \
    void tw_##fn(const char* format, ...)                      \
    {                                                          \
        va_list args;                                          \
        va_start(args, format);                                \
        keep(level, nullptr, format, args);                    \
        va_end(args);                                          \
    }                                                          \
    void tw_##fn##_proc(const char* proc, const char* format, ...) \
    {                                                          \
        va_list args;                                          \
        va_start(args, format);                                \
        keep(level, proc, format, args);                       \
        va_end(args);                                          \
    }

TW_MESSAGE_FN(verbose, msg_verbose)
TW_MESSAGE_FN(message, msg_message)
TW_MESSAGE_FN(warning, msg_warning)
TW_MESSAGE_FN(error, msg_error)

i32 tw_message_history_count()
{
    return static_cast<i32>(history.size());
}

// Line index counted back from the newest (0 is the newest, count - 1 the oldest kept), as the
// console's log reads it; its level goes to *level when asked. Null past the end.
const char* tw_message_history(i32 index, i32* level)
{
    if (index < 0 || index >= static_cast<i32>(history.size())) return nullptr;
    const size_t at = history.size() - 1 - static_cast<size_t>(index);
    if (level) *level = history[at].level;
    return history[at].text.c_str();
}

void tw_v_assert_fail(const char* expr, const char* file, i32 line)
{
    tw_error("assertion failed: %s (%s:%d)", expr ? expr : "?", file ? file : "?", line);
}

i32* tw_v_errno_addr()
{
    return &last_errno;
}

const char* tw_v_strerror(i32 number)
{
    return std::strerror(number);
}

void host_set_errno(i32 number)
{
    last_errno = number;
}

void host_messages_echo(bool on)
{
    echo = on;
}

void host_messages_reset()
{
    history.clear();
    last_errno = 0;
}
