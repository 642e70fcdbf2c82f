// libFuzzer target of the grass definition: the bytes are read as a definition text and loaded
// as a grass table, with the model plug-in bound (the demo model at /models/demo.psx) and the
// matter names "grass" to "m24" mounted at /materials. Whatever the kinds, sets and numbers, the
// table stays within its 5 kinds a set and 20 kinds of first sets, and a block built with it
// over a small ground of every matter from 0 to 24 keeps within its 20 packets and 5,000
// vertices and indices, every index inside its packet.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "environment/utility/env_grass.h"
#include "fuzz/fuzz_psm.h"
#include "tolv/def_pool.h"
#include "world/collision/cd_geo_mesh.h"

namespace {

void mount_matters()
{
    static bool done = false;
    if (done) return;
    done = true;
    const std::string dir = fuzz_temp_folder("grass-fuzz");
    std::string names = "grass\n";
    for (int i = 2; i <= 24; ++i) names += "m" + std::to_string(i) + "\n";
    FILE* f = std::fopen((dir + "/matters.txt").c_str(), "w");
    if (!f) std::abort();
    std::fputs(names.c_str(), f);
    std::fclose(f);
    if (tw__vfs_mount_device("/materials", dir.c_str(), 0, 0) < 0) std::abort();
}

// A ground of 25 flat triangles, one of each matter 0 to 24, inside block (0, 0).
struct ground_t {
    std::vector<vec3> corners;
    std::vector<u16> indices;
    std::vector<u8> matters;
    cd_geo_mesh_t geom{1};
    ground_t()
    {
        for (u32 m = 0; m < 25; ++m) {
            const f32 x = 10.0f + 100.0f * static_cast<f32>(m % 5), z = 10.0f + 100.0f * static_cast<f32>(m / 5);
            const u16 base = static_cast<u16>(corners.size());
            corners.insert(corners.end(), {vec3(x, 0, z), vec3(x + 90.0f, 0, z), vec3(x, 0, z + 90.0f)});
            indices.insert(indices.end(), {base, static_cast<u16>(base + 1), static_cast<u16>(base + 2)});
            matters.push_back(static_cast<u8>(m));
        }
        geom.build_begin(false);
        if (!geom.add_mesh(corners.data(), static_cast<u32>(corners.size()), indices.data(),
                           static_cast<u32>(indices.size()), matters.data(), static_cast<u32>(matters.size()),
                           nullptr, 0))
            std::abort();
        geom.build_tree(0.0f, 4);
    }
};

void check_table(const env_grass_t& grass)
{
    u32 first_kinds = 0;
    for (const grass_row_t& row : grass.table)
        for (u32 s = 0; s < grass_max_sets; ++s) {
            const grass_set_t& set = row.sets[s];
            if (set.count > grass_max_kinds) __builtin_trap();
            for (u32 k = 0; k < set.count; ++k)
                if (!set.entries[k].model) __builtin_trap();
            if (s == 0) first_kinds += set.count;
        }
    if (first_kinds > grass_max_packets) __builtin_trap();
}

void check_block(const grass_gen_t& gen)
{
    if (gen.packet_count > grass_max_packets || gen.vertex_count >= grass_vertex_capacity ||
        gen.index_count >= grass_index_capacity)
        __builtin_trap();
    u32 vertices = 0, indices = 0;
    for (u32 p = 0; p < gen.packet_count; ++p) {
        const grass_gen_packet_t& k = gen.packets[p];
        if (k.position_offset != vertices * sizeof(vec3) || k.index_offset != indices * sizeof(u16)) __builtin_trap();
        for (u32 i = 0; i < k.index_count; ++i)
            if (gen.indices[indices + i] >= k.vertex_count) __builtin_trap();
        vertices += k.vertex_count;
        indices += k.index_count;
    }
    if (vertices != gen.vertex_count || indices != gen.index_count) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_bind_psm_with_demo_models();
    mount_matters();
    static ground_t ground;
    def_pool_t pool;
    if (pool.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "grass.def")) {
        fuzz_accept();
        env_grass_t grass;
        grass.load_table(&pool);
        check_table(grass);
        if (grass.gen.reserve()) {
            grass_sources_t s;
            s.ground = &ground.geom;
            s.rows = grass.table;
            grass.gen.generate(0, 0, s);
            check_block(grass.gen);
        }
    }
    fuzz_forget_messages();
    return 0;
}
