// Virtual file system: host folders mounted under virtual mount points with priorities, merged
// into one tree of "/"-separated paths. A read takes the first device, in priority order, that has
// the path; a creation goes to the write device (the fallback device, or else the first device
// that covers the path). No path leaves the mounted folders. A folder opened for reading streams
// the sorted, merged names of its entries (docs/formats/vfs.md).
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/host/host.h"
#include "tolv/vfs.h"

namespace {

constexpr i32 max_devices = 32;          // mounted devices until the next reset
constexpr i32 max_open_files = 256;      // handles open at the same time

// Open flags the game may pass; the Windows text and binary mode bits mean nothing here.
constexpr i32 vfs_text = 0x4000;
constexpr i32 vfs_binary = 0x8000;
constexpr i32 vfs_access_mask = vfs_wronly | vfs_rdwr;
constexpr i32 vfs_known_flags =
    vfs_access_mask | vfs_append | vfs_creat | vfs_trunc | vfs_excl | vfs_text | vfs_binary;

struct device_t {
    bool used = false;       // slot holds a mounted device
    std::string mount;       // normalised virtual mount point: "/" or "/a/b" (no trailing "/")
    std::string folder;      // host folder, canonical (no trailing "/" unless it is "/")
    i32 priority = 0;        // higher is searched first
    i32 flags = 0;           // as passed at mounting; kept for the caller, not interpreted
    i32 sequence = 0;        // mounting order: among equal priorities the later mount wins
};

struct open_file_t {
    bool used = false;               // slot holds an open handle
    int fd = -1;                     // host descriptor of a file; -1 for a folder stream
    std::vector<std::string> names;  // folder stream: sorted entry names; owned
    size_t next_name = 0;            // folder stream: first name not yet read
};

std::array<device_t, max_devices> devices;       // indexed by device number
std::array<open_file_t, max_open_files> files;   // indexed by file handle
std::vector<i32> search_order;                   // used device numbers, best first
i32 fallback_device = -1;                        // write device; -1 when none is set
i32 mount_sequence = 0;                          // counts mounts since the last reset

// Records the error number of a failed call for v_errno_addr and returns the failure value.
i32 fail(int number)
{
    host_set_errno(number);
    return -1;
}

// The normal form of a virtual path (vfs_path_normalise) as a string; 0 or an error number, so
// no path escapes the mounted folders.
int normalise(const char* path, std::string* out)
{
    char normal[vfs_path_size];
    if (const i32 e = vfs_path_normalise(path, normal)) return e;
    *out = normal;
    return 0;
}

// True when the normalised path lies at or below the mount point; *rest gets the part below it
// ("" for the mount point itself, otherwise without a leading "/").
bool under_mount(const std::string& mount, const std::string& path, std::string* rest)
{
    if (mount == "/") {
        if (rest) *rest = path == "/" ? std::string() : path.substr(1);
        return true;
    }
    if (path.compare(0, mount.size(), mount) != 0) return false;
    if (path.size() == mount.size()) {
        if (rest) rest->clear();
        return true;
    }
    if (path[mount.size()] != '/') return false;
    if (rest) *rest = path.substr(mount.size() + 1);
    return true;
}

// Host path of a part below a device's folder ("" for the folder itself).
std::string join(const std::string& folder, const std::string& rest)
{
    if (rest.empty()) return folder;
    return folder.back() == '/' ? folder + rest : folder + "/" + rest;
}

// Host path of a normalised virtual path on a device, or false when the device does not cover it.
bool host_path(i32 device, const std::string& path, std::string* out)
{
    std::string rest;
    if (!under_mount(devices[device].mount, path, &rest)) return false;
    *out = join(devices[device].folder, rest);
    return true;
}

// True when some mount point lies strictly below the path: the path is then a folder of the
// virtual tree even where no device has it.
bool above_a_mount(const std::string& path)
{
    for (i32 d : search_order) {
        const std::string& mount = devices[d].mount;
        if (mount != path && under_mount(path, mount, nullptr)) return true;
    }
    return false;
}

// First device in search order on which the path exists; its host path and stat go to the
// outputs. -1 when no device has it.
i32 find_existing(const std::string& path, std::string* host, struct stat* info)
{
    for (i32 d : search_order) {
        if (host_path(d, path, host) && ::stat(host->c_str(), info) == 0) return d;
    }
    return -1;
}

// True when the path is a folder of the virtual tree (on some device, or above a mount point).
bool is_virtual_folder(const std::string& path)
{
    std::string host;
    struct stat info;
    for (i32 d : search_order) {
        if (host_path(d, path, &host) && ::stat(host.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    }
    return above_a_mount(path);
}

// Device that takes creations at the path: the fallback device when it covers the path, else the
// first device in search order that does; -1 when none covers it.
i32 write_device(const std::string& path)
{
    if (fallback_device >= 0 && under_mount(devices[fallback_device].mount, path, nullptr)) return fallback_device;
    for (i32 d : search_order) {
        if (under_mount(devices[d].mount, path, nullptr)) return d;
    }
    return -1;
}

// True when reads search device a before device b.
bool searched_before(i32 a, i32 b)
{
    for (i32 d : search_order) {
        if (d == a) return true;
        if (d == b) return false;
    }
    return false;
}

// Copies a host file whole, replacing the target. Returns 0 or an error number; a failed copy
// leaves no target behind.
int copy_file(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    int error = 0;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) error = errno;
            break;
        }
        for (ssize_t put = 0; put < got && !error;) {
            const ssize_t n = ::write(out, buffer + put, static_cast<size_t>(got - put));
            if (n < 0 && errno != EINTR) error = errno;
            if (n > 0) put += n;
        }
        if (error) break;
    }
    ::close(in);
    if (::close(out) != 0 && !error) error = errno;
    if (error) ::unlink(to.c_str());
    return error;
}

// Makes the folders above the path exist on the device, each one only when it is a folder of the
// virtual tree (so a creation never invents folders the tree does not show). Returns 0 or an
// error number.
int make_parents(i32 device, const std::string& path)
{
    std::string rest;
    under_mount(devices[device].mount, path, &rest);
    size_t slash = rest.find('/');
    while (slash != std::string::npos) {
        const std::string host = join(devices[device].folder, rest.substr(0, slash));
        struct stat info;
        if (::stat(host.c_str(), &info) != 0) {
            std::string virtual_folder = devices[device].mount == "/" ? std::string() : devices[device].mount;
            virtual_folder += "/" + rest.substr(0, slash);
            if (!is_virtual_folder(virtual_folder)) return ENOENT;
            if (::mkdir(host.c_str(), 0777) != 0 && errno != EEXIST) return errno;
        } else if (!S_ISDIR(info.st_mode)) {
            return ENOTDIR;
        }
        slash = rest.find('/', slash + 1);
    }
    return 0;
}

// Handle slot of an open file, or null (with EBADF recorded) for a handle that is not open.
open_file_t* open_file(i32 file)
{
    if (file < 0 || file >= max_open_files || !files[file].used) {
        host_set_errno(EBADF);
        return nullptr;
    }
    return &files[file];
}

i32 free_file_slot()
{
    for (i32 i = 0; i < max_open_files; ++i) {
        if (!files[i].used) return i;
    }
    return -1;
}

// Opens a folder stream: the entry names of the folder on every device that has it, plus the
// first component of every mount point below it, sorted by bytes, each name once.
i32 open_folder(const std::string& path)
{
    const i32 slot = free_file_slot();
    if (slot < 0) return fail(EMFILE);
    std::vector<std::string> names;
    std::string host;
    for (i32 d : search_order) {
        if (!host_path(d, path, &host)) continue;
        DIR* dir = ::opendir(host.c_str());
        if (!dir) continue;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    for (i32 d : search_order) {
        const std::string& mount = devices[d].mount;
        std::string rest;
        if (mount == path || !under_mount(path, mount, &rest)) continue;
        names.push_back(rest.substr(0, rest.find('/')));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    files[slot].used = true;
    files[slot].fd = -1;
    files[slot].names = std::move(names);
    files[slot].next_name = 0;
    return slot;
}

// Fills one block of a folder stream: whole names, each ended by a 0 byte, then an empty name.
// Returns the block's length, 0 at the end of the stream, -1 when the next name cannot fit.
i32 read_folder(open_file_t* f, char* buffer, i32 size)
{
    if (f->next_name >= f->names.size()) return 0;
    size_t used = 0;
    const size_t room = static_cast<size_t>(size);
    while (f->next_name < f->names.size()) {
        const std::string& name = f->names[f->next_name];
        if (used + name.size() + 2 > room) break;   // the name, its 0 and the closing empty name
        std::memcpy(buffer + used, name.c_str(), name.size() + 1);
        used += name.size() + 1;
        ++f->next_name;
    }
    if (used == 0) return fail(EINVAL);
    buffer[used++] = '\0';
    return static_cast<i32>(used);
}

void rebuild_search_order()
{
    search_order.clear();
    for (i32 d = 0; d < max_devices; ++d) {
        if (devices[d].used) search_order.push_back(d);
    }
    std::sort(search_order.begin(), search_order.end(), [](i32 a, i32 b) {
        if (devices[a].priority != devices[b].priority) return devices[a].priority > devices[b].priority;
        return devices[a].sequence > devices[b].sequence;
    });
}

}  // namespace

// Opens a file or, for reading only, a folder. Without vfs_creat the path opens where a read finds
// it. With vfs_creat (vfs_excl refuses a path that any device has) the file is written on the
// write device, copied up there first when only a later device has it, unless a device searched
// before the write device has it: that file is written in place. Either way a read after the
// write returns what was written.
i32 tw__vfs_open(const char* path, i32 flags, i32 mode)
{
    if ((flags & ~vfs_known_flags) != 0 || (flags & vfs_access_mask) == vfs_access_mask) return fail(EINVAL);
    std::string vpath;
    if (const int e = normalise(path, &vpath)) return fail(e);
    const i32 slot = free_file_slot();
    if (slot < 0) return fail(EMFILE);

    int os_flags = O_CLOEXEC;
    switch (flags & vfs_access_mask) {
    case vfs_wronly: os_flags |= O_WRONLY; break;
    case vfs_rdwr: os_flags |= O_RDWR; break;
    default: os_flags |= O_RDONLY; break;
    }
    if (flags & vfs_append) os_flags |= O_APPEND;
    if (flags & vfs_trunc) os_flags |= O_TRUNC;
    const bool reading = (flags & (vfs_access_mask | vfs_append | vfs_creat | vfs_trunc)) == 0;

    std::string host;
    struct stat info;
    const i32 found = find_existing(vpath, &host, &info);
    if (reading && (found >= 0 ? S_ISDIR(info.st_mode) : above_a_mount(vpath))) return open_folder(vpath);

    if (flags & vfs_creat) {
        if ((flags & vfs_excl) && (found >= 0 || above_a_mount(vpath))) return fail(EEXIST);
        const i32 device = write_device(vpath);
        if (device < 0 && found < 0) return fail(ENOENT);
        // A file that a device searched before the write device has is written where it is:
        // a new file on the write device would stay hidden behind it.
        if (found < 0 || (device >= 0 && !searched_before(found, device))) {
            const std::string found_host = host;
            host_path(device, vpath, &host);
            if (const int e = make_parents(device, vpath)) return fail(e);
            os_flags |= O_CREAT;
            if (flags & vfs_excl) os_flags |= O_EXCL;
            // A file only a later device has is copied up first, unless it is truncated anyway,
            // so that appending or overwriting keeps the rest of it.
            if (found >= 0 && found != device && !(flags & vfs_trunc)) {
                if (const int e = copy_file(found_host, host)) return fail(e);
            }
        }
    } else if (found < 0) {
        return fail(above_a_mount(vpath) ? EISDIR : ENOENT);
    }

    const int fd = ::open(host.c_str(), os_flags, static_cast<mode_t>(mode) & 07777);
    if (fd < 0) return fail(errno);
    files[slot].used = true;
    files[slot].fd = fd;
    files[slot].names.clear();
    files[slot].next_name = 0;
    return slot;
}

i32 tw_vfs_close(i32 file)
{
    open_file_t* f = open_file(file);
    if (!f) return -1;
    const int result = f->fd >= 0 ? ::close(f->fd) : 0;
    const int error = errno;
    *f = open_file_t{};
    return result == 0 ? 0 : fail(error);
}

// Reads up to size bytes; fewer than asked only at the end of the file. A folder stream gives
// one block of names per call.
i32 tw_vfs_read(i32 file, void* buffer, i32 size)
{
    open_file_t* f = open_file(file);
    if (!f) return -1;
    if (size < 0 || (!buffer && size > 0)) return fail(EINVAL);
    if (size == 0) return 0;
    if (f->fd < 0) return read_folder(f, static_cast<char*>(buffer), size);
    i32 total = 0;
    while (total < size) {
        const ssize_t got = ::read(f->fd, static_cast<char*>(buffer) + total, static_cast<size_t>(size - total));
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (got == 0) break;
        total += static_cast<i32>(got);
    }
    return total;
}

i32 tw_vfs_write(i32 file, const void* buffer, i32 size)
{
    open_file_t* f = open_file(file);
    if (!f) return -1;
    if (f->fd < 0) return fail(EBADF);
    if (size < 0 || (!buffer && size > 0)) return fail(EINVAL);
    i32 total = 0;
    while (total < size) {
        const ssize_t put = ::write(f->fd, static_cast<const char*>(buffer) + total, static_cast<size_t>(size - total));
        if (put < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        total += static_cast<i32>(put);
    }
    return total;
}

// whence: 0 from the start, 1 from the current position, 2 from the end. A folder stream only
// rewinds (offset 0 from the start).
i64 tw_vfs_seek(i32 file, i64 offset, i32 whence)
{
    open_file_t* f = open_file(file);
    if (!f) return -1;
    if (whence < 0 || whence > 2) return fail(EINVAL);
    if (f->fd < 0) {
        if (whence != 0 || offset != 0) return fail(ESPIPE);
        f->next_name = 0;
        return 0;
    }
    static constexpr int os_whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const off_t at = ::lseek(f->fd, static_cast<off_t>(offset), os_whence[whence]);
    if (at < 0) return fail(errno);
    return static_cast<i64>(at);
}

i32 tw_vfs_stat(const char* path, vfs_stat_t* out)
{
    if (!out) return fail(EFAULT);
    std::string vpath;
    if (const int e = normalise(path, &vpath)) return fail(e);
    std::string host;
    struct stat info;
    if (find_existing(vpath, &host, &info) < 0) {
        if (!above_a_mount(vpath)) return fail(ENOENT);
        *out = vfs_stat_t{vfs_mode_dir | 0555, 0, 0};
        return 0;
    }
    u32 mode = static_cast<u32>(info.st_mode) & 0777;
    if (S_ISDIR(info.st_mode)) mode |= vfs_mode_dir;
    else if (S_ISREG(info.st_mode)) mode |= vfs_mode_file;
    *out = vfs_stat_t{mode, static_cast<i64>(info.st_size), static_cast<i64>(info.st_mtime)};
    return 0;
}

// Size in bytes of an open file; -1 for a folder stream or a bad handle.
i64 tw_vfs_fstat(i32 file)
{
    open_file_t* f = open_file(file);
    if (!f) return -1;
    if (f->fd < 0) return fail(EISDIR);
    struct stat info;
    if (::fstat(f->fd, &info) != 0) return fail(errno);
    return static_cast<i64>(info.st_size);
}

// Deletes the file that a read would find; a copy on a lower device then shows through.
i32 tw_vfs_unlink(const char* path)
{
    std::string vpath;
    if (const int e = normalise(path, &vpath)) return fail(e);
    std::string host;
    struct stat info;
    if (find_existing(vpath, &host, &info) < 0) return fail(above_a_mount(vpath) ? EISDIR : ENOENT);
    if (::unlink(host.c_str()) != 0) return fail(errno);
    return 0;
}

// Makes a folder on the write device; a path that any device has is refused with EEXIST.
i32 tw__vfs_mkdir(const char* path, i32 mode)
{
    std::string vpath;
    if (const int e = normalise(path, &vpath)) return fail(e);
    std::string host;
    struct stat info;
    if (find_existing(vpath, &host, &info) >= 0 || above_a_mount(vpath)) return fail(EEXIST);
    const i32 device = write_device(vpath);
    if (device < 0) return fail(ENOENT);
    if (const int e = make_parents(device, vpath)) return fail(e);
    host_path(device, vpath, &host);
    if (::mkdir(host.c_str(), static_cast<mode_t>(mode) & 07777) != 0) return fail(errno);
    return 0;
}

// Host folder of a mounted device, or null (EINVAL) for a number that is not mounted. The text
// stays valid until the next reset.
const char* tw_vfs_get_device_name(i32 device)
{
    if (device < 0 || device >= max_devices || !devices[device].used) {
        host_set_errno(EINVAL);
        return nullptr;
    }
    return devices[device].folder.c_str();
}

// Mounts an existing host folder at a virtual mount point. Returns the device number.
i32 tw__vfs_mount_device(const char* mount_point, const char* folder, i32 priority, i32 flags)
{
    std::string mount;
    if (const int e = normalise(mount_point, &mount)) return fail(e);
    if (!folder || !*folder) return fail(ENOENT);
    char canonical[PATH_MAX];
    if (!::realpath(folder, canonical)) return fail(errno);
    struct stat info;
    if (::stat(canonical, &info) != 0) return fail(errno);
    if (!S_ISDIR(info.st_mode)) return fail(ENOTDIR);
    i32 slot = -1;
    for (i32 d = 0; d < max_devices && slot < 0; ++d) {
        if (!devices[d].used) slot = d;
    }
    if (slot < 0) return fail(ENOSPC);
    const std::string host = canonical;   // realpath gives no trailing "/" but for the root
    devices[slot] = device_t{true, mount, host, priority, flags, mount_sequence++};
    rebuild_search_order();
    return slot;
}

i32 tw_vfs_set_fallback_device(i32 device)
{
    if (device < 0 || device >= max_devices || !devices[device].used) return fail(EINVAL);
    fallback_device = device;
    return 0;
}

i32 tw_vfs_get_fallback_device()
{
    return fallback_device;
}

void tw_vfs_reset_fallback_device()
{
    fallback_device = -1;
}

// Renames within the device where a read finds the source; the target must lie on that device
// too, and no device searched before it may have the target, whose file would hide the renamed
// one (EXDEV otherwise). A mounted folder itself is never moved (EBUSY). Folders above the
// target are made there as for a creation.
i32 tw_vfs_rename(const char* from, const char* to)
{
    std::string vfrom;
    std::string vto;
    if (const int e = normalise(from, &vfrom)) return fail(e);
    if (const int e = normalise(to, &vto)) return fail(e);
    std::string host_from;
    struct stat info;
    const i32 device = find_existing(vfrom, &host_from, &info);
    if (device < 0) return fail(ENOENT);
    std::string host_to;
    if (!host_path(device, vto, &host_to)) return fail(EXDEV);
    // A target that a device searched first already has would hide the renamed file.
    std::string shadow_host;
    const i32 shadow = find_existing(vto, &shadow_host, &info);
    if (shadow >= 0 && shadow != device && searched_before(shadow, device)) return fail(EXDEV);
    if (host_from == devices[device].folder || host_to == devices[device].folder) return fail(EBUSY);
    if (const int e = make_parents(device, vto)) return fail(e);
    if (::rename(host_from.c_str(), host_to.c_str()) != 0) return fail(errno);
    return 0;
}

void host_vfs_reset()
{
    for (open_file_t& f : files) {
        if (f.used && f.fd >= 0) ::close(f.fd);
        f = open_file_t{};
    }
    for (device_t& d : devices) d = device_t{};
    search_order.clear();
    fallback_device = -1;
    mount_sequence = 0;
}
