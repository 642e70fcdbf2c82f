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
