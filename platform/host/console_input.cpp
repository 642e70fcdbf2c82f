#include "platform/host/console_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

bool read_frame_count(const char* word, long* out)
{
    if (!word || !std::isdigit(static_cast<unsigned char>(*word))) return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(word, &end, 10);
    if (errno == ERANGE || *end != '\0') return false;
    *out = value;
    return true;
}

bool read_timed_command(const char* word, std::vector<timed_command_t>* out)
{
    const char* colon = std::strchr(word, ':');
    if (!colon || !colon[1]) return false;
    const std::string number(word, static_cast<size_t>(colon - word));
    long frame = 0;
    if (!read_frame_count(number.c_str(), &frame)) return false;
    out->push_back({frame, colon + 1});
    return true;
}

// Reads the file's lines one by one through its descriptor. Each read asks for no more than the
// line being read may still take, one byte past line_max included to tell a line of the limit
// from a longer one, so a line without an end (/dev/zero, a pipe that never ends one) is refused
// after line_max + 1 bytes of it, without the rest being read.
bool read_exec_file(const char* path, std::vector<timed_command_t>* out, std::string* why)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    std::vector<timed_command_t> lines;
    std::string line;
    char buffer[console_input_t::line_max + 1];
    size_t held = 0;   // bytes of buffer not yet taken into lines
    bool ended = false;
    int number = 0;
    const auto fail = [&](const std::string& what) {
        *why = std::string(path) + ":" + std::to_string(number) + ": " + what;
        ::close(fd);
        return false;
    };
    while (!ended || held > 0) {
        // One line: its bytes up to its end or the end of the file. Bytes are read only when
        // those held hold no line end, so all of them are the line's by then.
        line.clear();
        ++number;
        for (;;) {
            const char* end = static_cast<const char*>(std::memchr(buffer, '\n', held));
            const size_t take = end ? static_cast<size_t>(end - buffer) : held;
            line.append(buffer, take);
            const size_t used = end ? take + 1 : take;
            std::memmove(buffer, buffer + used, held - used);
            held -= used;
            if (line.size() > console_input_t::line_max) return fail("line longer than 1024 characters");
            if (end || ended) break;
            ssize_t n;
            do n = ::read(fd, buffer, console_input_t::line_max + 1 - line.size());
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                *why = std::string(path) + ": " + std::strerror(errno);
                ::close(fd);
                return false;
            }
            ended = n == 0;
            held = static_cast<size_t>(n);
        }
        if (ended && held == 0 && line.empty()) break;   // nothing after the last line end
        size_t first = 0;
        while (first < line.size() && std::isspace(static_cast<unsigned char>(line[first]))) ++first;
        size_t last = line.size();
        while (last > first && std::isspace(static_cast<unsigned char>(line[last - 1]))) --last;
        const std::string text = line.substr(first, last - first);
        if (text.empty() || text[0] == '#' || text.compare(0, 2, "//") == 0) continue;
        // Blanks between the frame and its colon are allowed, as in "200 : screenshot".
        const size_t colon = text.find(':');
        std::string number_part = colon == std::string::npos ? text : text.substr(0, colon);
        while (!number_part.empty() && std::isspace(static_cast<unsigned char>(number_part.back()))) number_part.pop_back();
        size_t text_at = colon == std::string::npos ? text.size() : colon + 1;
        while (text_at < text.size() && std::isspace(static_cast<unsigned char>(text[text_at]))) ++text_at;
        if (colon == std::string::npos || !read_timed_command((number_part + ":" + text.substr(text_at)).c_str(), &lines))
            return fail("not a frame and console text (frame:text): \"" + text + "\"");
    }
    ::close(fd);
    out->insert(out->end(), lines.begin(), lines.end());
    return true;
}
