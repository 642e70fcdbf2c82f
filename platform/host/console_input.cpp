#include "platform/host/console_input.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/host/host.h"

namespace {

// A word as one console word: quoted when it holds anything the console would split or read.
std::string console_word(const char* word)
{
    if (*word && !std::strpbrk(word, " \t\";\\/")) return word;
    std::string quoted = "\"";
    for (const char* c = word; *c; ++c) {
        if (*c == '"' || *c == '\\') quoted += '\\';
        quoted += *c;
    }
    return quoted + "\"";
}

}  // namespace

plus_commands_t split_plus_commands(int count, char** words)
{
    plus_commands_t out;
    bool in_command = false;
    for (int i = 0; i < count; ++i) {
        const char* word = words[i];
        if (word[0] == '+' && word[1] != '\0') {
            out.commands.push_back(console_word(word + 1));
            in_command = true;
        } else if (in_command) {
            out.commands.back() += " " + console_word(word);
        } else {
            out.game_args.push_back(word);
        }
    }
    return out;
}

console_input_t::console_input_t(int descriptor) : fd(-1)
{
    struct stat info {};
    if (descriptor < 0 || fstat(descriptor, &info) != 0) return;
    if (isatty(descriptor) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) fd = descriptor;
}

int console_input_t::poll()
{
    int executed = 0;
    while (fd >= 0) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0 || !(ready.revents & (POLLIN | POLLHUP))) break;
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            fd = -1;   // the end of input; a last line without its end still counts
            if (!pending.empty() && !dropping) {
                tw_cmd_execute(pending.c_str());
                ++executed;
            }
            pending.clear();
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c != '\n') {
                if (dropping) continue;
                if (pending.size() >= line_max) {
                    tw_error("[host] console input line longer than %zu characters dropped", line_max);
                    pending.clear();
                    dropping = true;
                    continue;
                }
                pending += c;
                continue;
            }
            if (!dropping && !pending.empty()) {
                tw_cmd_execute(pending.c_str());
                ++executed;
            }
            pending.clear();
            dropping = false;
        }
    }
    return executed;
}
