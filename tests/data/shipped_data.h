// Copies folders of the built data folder into a test's mounted folder, so that a test reads the
// files the build ships through the engine's own readers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Copies each folder (relative to the data folder) below TW_BIN_DIR/data into to_root; a folder
// that cannot be copied fails the test.
template <size_t count>
void copy_shipped_folders(const std::string& to_root, const char* const (&folders)[count])
{
    namespace fs = std::filesystem;
    for (const char* folder : folders) {
        const fs::path from = fs::path(TW_BIN_DIR) / "data" / folder, to = fs::path(to_root) / folder;
        std::error_code ec;
        fs::create_directories(to, ec);
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << from << ": " << ec.message();
    }
}
