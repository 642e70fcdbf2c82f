// Shared by the map tests: a small map written by the builder, and the readers' measure and
// lay-out steps run into an 8-aligned block.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tools/map_writer.h"
#include "tolv/types.h"

// Height of the field of map_rolling_source at (x, z), samples 1 m apart (exact at the
// samples): the ground of the walking tests between samples.
inline float map_rolling_height(float x, float z)
{
    return 2.0f * std::sin(0.15f * x) + 1.5f * std::cos(0.11f * z) + 5.0f;
}

// 65 x 65 samples, 1 m apart, chunks of 32 x 32 quads (2 x 2 chunks), sectors of 32 m, two
// boxes: one of 4 x 3 x 4 m standing at (10, 5, 10) in chunk 0, one in chunk 3.
inline std::vector<map_file_t> small_map(u32 cell_size = 32)
{
    map_source_t s = map_rolling_source(65, 65, 1.0f);
    s.cell_size = static_cast<i32>(cell_size);
    s.boxes.push_back({{8, 5, 8}, {12, 8, 12}, 7});
    s.boxes.push_back({{50, 5, 50}, {52, 9, 53}, 8});
    std::vector<map_file_t> files;
    std::string why;
    if (!map_build(s, &files, &why)) files.clear();
    return files;
}

// Lowers the lower corner of every stored leaf box of the folder's sector trees by dy on y: bounds
// wider than the triangles, which a refit brings back to them.
inline void lower_sector_leaves(std::vector<map_file_t>* files, float dy)
{
    for (map_file_t& f : *files) {
        if (f.name.find(".btr") == std::string::npos) continue;
        for (size_t at = 0; at < f.bytes.size();) {
            if (f.bytes[at] != 0) {   // an inner node: its kind byte, then its two subtrees
                ++at;
                continue;
            }
            float y;
            std::memcpy(&y, &f.bytes[at + 5], 4);
            y -= dy;
            std::memcpy(&f.bytes[at + 5], &y, 4);
            u16 n;
            std::memcpy(&n, &f.bytes[at + 25], 2);
            at += 27 + 4u * n;
        }
    }
}

inline const std::string& file_of(const std::vector<map_file_t>& files, const std::string& name)
{
    static const std::string none;
    for (const map_file_t& f : files)
        if (f.name == name) return f.bytes;
    return none;
}

// An 8-aligned block for a loaded structure.
struct map_block_t {
    std::vector<u64> words;
    void* data(u64 bytes)
    {
        words.assign(static_cast<size_t>((bytes + 7) / 8) + 1, 0);
        return words.data();
    }
};

inline void put_u32(std::string* s, size_t at, u32 v)
{
    for (int k = 0; k < 4; ++k) (*s)[at + static_cast<size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
}
inline void put_u16(std::string* s, size_t at, u32 v)
{
    (*s)[at] = static_cast<char>(v & 0xFF);
    (*s)[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
