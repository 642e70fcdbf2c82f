// libFuzzer target of the trophy room's animal: the bytes are read as a definition text whose
// first top-level object is a trophy record (its "species", "type", "scale", "pose", the "hit"
// values with their "hit_arrow" names and the antler descriptions), as a hunter profile file
// hands it over. The species "testdeer" with its model is mounted beside the model plug-in. The
// animal takes the input when it loads; whatever the record holds, the load either refuses it or
// keeps one hole per hit, and every hole's contact is found on the model or refused, without
// reading outside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ai/body/ai_trophy_animal.h"
#include "fuzz/fuzz_psm.h"
#include "render/render.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tools/psx_animal.h"

namespace {

constexpr const char* species_text =
    "species {\n"
    "    testdeer {\n"
    "        name = \"Test deer\"\n"
    "        male {\n"
    "            model = \"/models/animals/testdeer/testdeer.pba\"\n"
    "            la_bone = \"l_antler\"\n"
    "            ra_bone = \"r_antler\"\n"
    "            scale = (1, 1, 1)\n"
    "        }\n"
    "        female { model = \"/models/animals/testdeer/testdeer.pba\" scale = (0.9, 0.9, 0.9) }\n"
    "    }\n"
    "}\n";

// The game pool of the species and the model files, made once.
const def_pool_t& game_pool()
{
    static def_pool_t pool;
    static bool made = false;
    if (made) return pool;
    made = true;
    fuzz_bind_psm_with_demo_models();
    if (pba_register_loader() < 0) std::abort();
    const std::string folder = fuzz_temp_folder("trophy-fuzz");
    for (const psx_animal_file_t& f : psx_animal_files("testdeer")) {
        FILE* out = std::fopen((folder + "/" + f.name).c_str(), "wb");
        if (!out || std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) != f.bytes.size()) std::abort();
        std::fclose(out);
    }
    if (tw__vfs_mount_device("/models/animals/testdeer", folder.c_str(), 0, 0) < 0) std::abort();
    if (!pool.read_from(species_text, static_cast<i32>(std::char_traits<char>::length(species_text)), "game.def"))
        std::abort();
    return pool;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const def_pool_t& pool = game_pool();
    def_pool_t records;
    if (records.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "trophy.def") &&
        records.count() > 0) {
        def_obj_t* record = records.get(0);
        ai_trophy_animal_t trophy;
        if (record && trophy.load(record, &pool)) {
            fuzz_accept();
            u32 hits = 0;
            while (record->find_key("hit", static_cast<i32>(hits))) ++hits;
            if (trophy.hole_count != hits) __builtin_trap();
            for (u32 i = 0; i < trophy.hole_count; ++i) {
                vec3 at, direction;
                (void)trophy.contact_on_body(trophy.holes[i].hit.entry, &at, &direction);
                (void)trophy.contact_on_body(trophy.holes[i].hit.exit, &at, &direction);
            }
            trophy.start_pose(vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, -1.0f));
            trophy.stop_pose();
        }
        trophy.destroy(0);
    }
    fuzz_forget_messages();
    return 0;
}
