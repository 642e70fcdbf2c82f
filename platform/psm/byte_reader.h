// A bounds-checked cursor over a file held in memory: every read copies out of the buffer
// (records in files are packed and unaligned) and fails once instead of running past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class byte_reader_t {
public:
    const uint8_t* data;   // borrowed; the caller's buffer
    size_t size;           // bytes in data
    size_t at = 0;         // next byte to read
    bool failed = false;   // set by the first read past the end; every later read fails too

    byte_reader_t(const void* bytes, size_t count) : data(static_cast<const uint8_t*>(bytes)), size(count) {}

    // Copies count records of T; false (and nothing copied) when they do not fit.
    template <typename T>
    bool read(T* out, size_t count = 1)
    {
        if (failed || count > (size - at) / sizeof(T)) {
            failed = true;
            return false;
        }
        std::memcpy(out, data + at, sizeof(T) * count);
        at += sizeof(T) * count;
        return true;
    }
};
