#include "platform/host/console_input.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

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

bool read_exec_file(const char* path, std::vector<timed_command_t>* out, std::string* why)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *why = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    std::vector<timed_command_t> lines;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        const auto fail = [&](const char* what) {
            *why = std::string(path) + ":" + std::to_string(number) + ": " + what;
            return false;
        };
        if (line.size() > console_input_t::line_max) return fail("line longer than 1024 characters");
        size_t first = 0;
        while (first < line.size() && std::isspace(static_cast<unsigned char>(line[first]))) ++first;
        size_t end = line.size();
        while (end > first && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
        const std::string text = line.substr(first, end - first);
        if (text.empty() || text[0] == '#' || text.compare(0, 2, "//") == 0) continue;
        // Blanks between the frame and its colon are allowed, as in "200 : screenshot".
        const size_t colon = text.find(':');
        std::string number_part = colon == std::string::npos ? text : text.substr(0, colon);
        while (!number_part.empty() && std::isspace(static_cast<unsigned char>(number_part.back()))) number_part.pop_back();
        size_t text_at = colon == std::string::npos ? text.size() : colon + 1;
        while (text_at < text.size() && std::isspace(static_cast<unsigned char>(text[text_at]))) ++text_at;
        if (colon == std::string::npos || !read_timed_command((number_part + ":" + text.substr(text_at)).c_str(), &lines))
            return fail(("not a frame and console text (frame:text): \"" + text + "\"").c_str());
    }
    if (file.bad()) {
        *why = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    out->insert(out->end(), lines.begin(), lines.end());
    return true;
}
