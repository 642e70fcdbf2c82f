// The host's temporary files: empty files with unique names in the operating system's temporary
// folder ($TMPDIR, else "/tmp"), which the game fills and has the desktop show (a tournament's
// score file in the text editor). The game writes, shows and removes only files this host made:
// a name it did not make is refused, so the calls never reach another file of the system.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/host/host.h"

namespace {

constexpr size_t temp_prefix_max = 16;   // characters of a prefix kept in the name

std::vector<std::string>& made()
{
    static std::vector<std::string> names;   // the files made and not yet removed, oldest first
    return names;
}

// The record of a name this host made, or end().
std::vector<std::string>::iterator find_made(const char* name)
{
    std::vector<std::string>& names = made();
    auto it = names.begin();
    while (name && it != names.end() && *it != name) ++it;
    return name ? it : names.end();
}

// A prefix of letters, digits and '_' only: it becomes part of a path.
bool plain_prefix(const char* prefix)
{
    const size_t length = prefix ? std::strlen(prefix) : 0;
    if (length == 0 || length > temp_prefix_max) return false;
    for (const char* c = prefix; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_'))
            return false;
    return true;
}

}  // namespace

bool host_temp_file_known(const char* name)
{
    return find_made(name) != made().end();
}

void host_temp_reset()
{
    for (const std::string& name : made()) (void)unlink(name.c_str());
    made().clear();
}

bool tw_sys_temp_create(const char* prefix, char* name, u32 size)
{
    if (name && size) name[0] = '\0';
    if (!name || !plain_prefix(prefix)) {
        tw_error("[sys_temp_create] refused prefix %s", prefix ? prefix : "(null)");
        return false;
    }
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !folder[0]) folder = "/tmp";
    std::string pattern = std::string(folder) + (folder[std::strlen(folder) - 1] == '/' ? "" : "/") + prefix + "XXXXXX";
    if (pattern.size() >= size) {
        tw_error("[sys_temp_create] %s does not fit %u characters", pattern.c_str(), size);
        host_set_errno(ENAMETOOLONG);
        return false;
    }
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        const int number = errno;
        tw_error("[sys_temp_create] cannot create %s (%s)", pattern.c_str(), std::strerror(number));
        host_set_errno(number);
        return false;
    }
    (void)close(fd);
    made().emplace_back(path.data());
    std::memcpy(name, path.data(), path.size());
    return true;
}

bool tw_sys_temp_write(const char* name, const void* data, u32 size)
{
    if (!host_temp_file_known(name)) {
        tw_error("[sys_temp_write] not a temporary file of the host: %s", name ? name : "(null)");
        return false;
    }
    const int fd = open(name, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    bool written = fd >= 0;
    for (u32 done = 0; written && done < size;) {
        const ssize_t n = write(fd, static_cast<const char*>(data) + done, size - done);
        if (n <= 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<u32>(n);
    }
    const int number = errno;
    if (fd >= 0 && close(fd) != 0) written = false;
    if (!written) {
        tw_error("[sys_temp_write] cannot write %s (%s)", name, std::strerror(number));
        host_set_errno(number);
    }
    return written;
}

bool tw_sys_temp_remove(const char* name)
{
    const auto it = find_made(name);
    if (it == made().end()) {
        tw_error("[sys_temp_remove] not a temporary file of the host: %s", name ? name : "(null)");
        return false;
    }
    const bool removed = unlink(name) == 0 || errno == ENOENT;
    if (!removed) {
        const int number = errno;
        tw_error("[sys_temp_remove] cannot remove %s (%s)", name, std::strerror(number));
        host_set_errno(number);
        return false;
    }
    made().erase(it);
    return true;
}
