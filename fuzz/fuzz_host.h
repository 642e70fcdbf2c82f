// Shared set-up of the fuzz targets: the engine bound to a quiet host.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/host/host.h"
#include "tolv/engine.h"

// Binds the engine to the host once a run. With TW_FUZZ_ECHO set in the environment the host
// echoes every message to stderr, to follow what a run's input does.
inline void fuzz_bind_host()
{
    static bool bound = false;
    if (bound) return;
    bound = true;
    host_reset_all();
    if (std::getenv("TW_FUZZ_ECHO")) host_messages_echo(true);
    tolv_engine_bind(host_module());
}

// Whether the last input was taken by the target's reader: the target calls fuzz_accept() when
// its reader reads the input, and the seed check counts the seeds a target takes. A target that
// takes none of them fuzzes only its reader's first refusal.
inline bool& fuzz_accepted()
{
    static bool accepted = false;
    return accepted;
}

inline void fuzz_accept()
{
    fuzz_accepted() = true;
}

// Whether a message since the last reset holds the text.
inline bool fuzz_said(const char* text)
{
    for (i32 i = 0; i < tw_message_history_count(); ++i) {
        const char* line = tw_message_history(i, nullptr);
        if (line && std::strstr(line, text)) return true;
    }
    return false;
}

// Writes the bytes into the file at the virtual path (e.g. "/defs/player.def") below the host
// folder of a device mounted at "/", making its folders; a file that cannot be written ends the run.
inline void fuzz_write_at(const std::string& root, const char* path, const void* data, size_t size)
{
    const std::filesystem::path file = root + path;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
}

// The messages of the input being run, kept across the target's own resets of the history while
// fuzz_keep_said() is set: the seed check reads them to see which reader a seed reached.
inline bool& fuzz_keep_said()
{
    static bool keep = false;
    return keep;
}

struct fuzz_said_t {
    i32 level;          // msg_verbose .. msg_error
    std::string text;   // the line as the history keeps it
};

inline std::vector<fuzz_said_t>& fuzz_kept_said()
{
    static std::vector<fuzz_said_t> said;
    return said;
}

// Moves the message history into the kept messages when they are kept; empties the history.
inline void fuzz_forget_messages()
{
    if (fuzz_keep_said())
        for (i32 i = 0; i < tw_message_history_count(); ++i) {
            i32 level = msg_verbose;
            if (const char* line = tw_message_history(i, &level)) fuzz_kept_said().push_back({level, line});
        }
    host_messages_reset();
}

// A new folder in the system's temporary folder ($TMPDIR, else "/tmp": "tarnwold-<kind>-XXXXXX"),
// removed with all it holds when the process ends normally (libFuzzer's end after its runs, the
// seed check's return), so that no run leaves its folders behind. A folder that cannot be made
// ends the run.
inline std::string fuzz_temp_folder(const char* kind)
{
    // Destroyed at exit, after the last use of any folder it lists.
    struct made_t {
        std::vector<std::string> folders;
        ~made_t()
        {
            std::error_code error;
            for (const std::string& folder : folders) std::filesystem::remove_all(folder, error);
        }
    };
    static made_t made;
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/tarnwold-" + kind + "-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    made.folders.push_back(pattern);
    return pattern;
}

// Writes text files (name, text) into a new temporary folder and mounts it at mount_point, once
// a run: the definitions a target's input names. The folder, for a target that writes its input
// beside them.
inline std::string fuzz_mount_texts(const char* mount_point, std::initializer_list<std::pair<const char*, const char*>> files)
{
    const std::string dir = fuzz_temp_folder("fuzz-defs");
    for (const auto& [name, text] : files) {
        FILE* f = std::fopen((dir + "/" + name).c_str(), "w");
        if (!f) std::abort();
        std::fputs(text, f);
        std::fclose(f);
    }
    if (tw__vfs_mount_device(mount_point, dir.c_str(), 0, 0) < 0) std::abort();
    return dir;
}
