// Virtual file system values shared with the host: open flags and the stat record.
#pragma once

#include "tolv/types.h"

// Open flags as the game passes them (the values of the Windows C runtime).
constexpr i32 vfs_rdonly = 0x0;
constexpr i32 vfs_wronly = 0x1;
constexpr i32 vfs_rdwr = 0x2;
constexpr i32 vfs_append = 0x8;
constexpr i32 vfs_creat = 0x100;
constexpr i32 vfs_trunc = 0x200;
constexpr i32 vfs_excl = 0x400;

constexpr u32 vfs_mode_dir = 0x4000;   // stat mode bit of a folder
constexpr u32 vfs_mode_file = 0x8000;  // stat mode bit of a plain file

struct vfs_stat_t {
    u32 mode;        // vfs_mode_dir or vfs_mode_file, with the permission bits
    i64 size;        // bytes
    i64 mtime;       // seconds since 1970
};

// Longest virtual path the file system takes, in bytes without the terminator.
constexpr size_t vfs_path_max = 1024;
// Room for a normal form: it is at most one byte longer than its path ("a" gives "/a").
constexpr size_t vfs_path_size = vfs_path_max + 2;

// Writes the normal form of a virtual path to out (vfs_path_size bytes): "/a/b", "/" for the
// root. Backslashes separate like slashes, empty and "." components vanish, ".." climbs one
// level, and a path without a leading "/" is taken from the root. Returns 0 or an error number:
// EFAULT for null, ENOENT for "", ENAMETOOLONG beyond vfs_path_max, EACCES for a ".." above the
// root or a drive prefix ("C:"). Every place that keys something by a path (the file system, the
// resource cache, the plug-in registry, the include checks) compares normal forms, so "a.txt",
// "/./a.txt" and "//a.txt" are one file.
TOLV_API i32 vfs_path_normalise(const char* path, char* out);
