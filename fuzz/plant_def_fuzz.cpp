// libFuzzer target of the plant kinds and of "/defs/plant_server.def": the bytes are written at
// both paths, "/defs/fuzz.def" and "/defs/plant_server.def", with the model plug-in bound and the
// demo model set mounted (fuzz/fuzz_psm.h). A plant server loads a data file of three plants of
// the kind "/defs/fuzz.def" and two of a fixed tree: each kind's type, copies, models of its two
// levels, sway bone, billboard and decal (plant_server_t::load_def), and the edge of its cells
// from the "plant_server" object of its own definitions (read_grid_size). The server takes the
// input when it loads; whatever the text holds, a loaded server keeps every plant in one cell and
// answers its queries inside their buffers (fuzz/fuzz_plant_server.h).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_plant_server.h"
#include "fuzz/fuzz_psm.h"

namespace {

// The data file: the count of plants and of kinds, then each kind's path, its count and its
// plants (position, rotation, scale), little-endian.
std::vector<u8> plant_data()
{
    std::vector<u8> bytes;
    const auto word = [&](u32 v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<u8>(v >> (8 * i)));
    };
    const auto real = [&](f32 v) {
        u32 bits;
        std::memcpy(&bits, &v, sizeof bits);
        word(bits);
    };
    const auto kind = [&](const char* path, std::initializer_list<vec3> at) {
        bytes.insert(bytes.end(), path, path + std::strlen(path) + 1);
        word(static_cast<u32>(at.size()));
        for (const vec3& p : at)
            for (const f32 v : {p.x, p.y, p.z, 0.0f, 30.0f, 0.0f, 1.0f, 1.0f, 1.0f}) real(v);
    };
    word(5);
    word(2);
    kind("/defs/fuzz.def", {vec3(0, 0, 0), vec3(700, 0, 20), vec3(10, 0, -1300)});
    kind("/defs/tree.def", {vec3(300, 0, 300), vec3(-900, 0, 40)});
    return bytes;
}

const std::string& defs_folder()
{
    static std::string folder;
    if (!folder.empty()) return folder;
    fuzz_bind_psm_with_demo_models();
    folder = fuzz_mount_texts("/defs", {{"tree.def", "tree { type = \"tree\" inst_count = 2 psx = \"/models/demo.psx\" "
                                                     "lod00 = \"default\" lod01 = \"body_only\" lod_dist01 = 100 }\n"}});
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<u8> plants = plant_data();
    const std::string& folder = defs_folder();
    fuzz_write_at(folder, "/fuzz.def", data, size);
    fuzz_write_at(folder, "/plant_server.def", data, size);
    plant_server_t server;
    server.set_name(nullptr);
    if (server.load_data(plants.data(), static_cast<u32>(plants.size()), "/maps/fuzz/plant_server.data")) {
        fuzz_accept();
        fuzz_check_plant_server(server);
    }
    fuzz_forget_messages();
    return 0;
}
