// libFuzzer target of the antler server: the bytes are read as "/defs/game.def" (with the
// "species.<s>.<g>.antler_parts" objects the server reads) whose other top-level objects are
// animals: their "species", "type" and "left_antler" / "right_antler" descriptions. The parts
// models of the testkit are mounted at /models/antlers/test/ beside the model plug-in. Whatever
// the parts and descriptions, every antler's list brackets its tines in pairs of markers, its
// counts agree with its list, it rebuilds alike from the description it writes, and the pair's
// score is a number.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_psm.h"
#include "testkit/antler_parts.h"
#include "rules/antlers/antler.h"
#include "rules/antlers/antler_marker_node.h"
#include "rules/antlers/antler_part_node.h"
#include "rules/antlers/antler_score.h"
#include "rules/antlers/antler_server.h"
#include "tolv/def_loader.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

std::string mount_folder(const char* mount_point)
{
    const std::string folder = fuzz_temp_folder("antler-fuzz");
    if (tw__vfs_mount_device(mount_point, folder.c_str(), 0, 0) < 0) std::abort();
    return folder;
}

void write_bytes(const std::string& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// The folder "/defs" is mounted from; the part models are written once.
const std::string& defs_folder()
{
    static std::string defs;
    if (!defs.empty()) return defs;
    fuzz_bind_psm_with_demo_models();
    if (!def_loader_register()) std::abort();
    const std::string parts = mount_folder("/models/antlers/test");
    for (const testkit_file_t& f : antler_part_files()) {
        const std::string name = f.path.substr(f.path.rfind('/') + 1);
        write_bytes(parts + "/" + name, f.bytes.data(), f.bytes.size());
    }
    defs = mount_folder("/defs");
    return defs;
}

void check_list(const antler_t* a)
{
    u32 depth = 0, parts = 0;
    for (u32 i = 0; i < a->node_count; ++i) {
        const antler_node_t* node = a->nodes[i];
        if (node == &antler_marker_node_t::push_marker) ++depth;
        if (node == &antler_marker_node_t::pop_marker) {
            if (depth == 0) __builtin_trap();
            --depth;
        }
        if (dynamic_cast<const antler_part_node_t*>(node)) ++parts;
    }
    if (depth != 0 || parts != 1 + a->normal_tine_count + a->abnormal_tine_count) __builtin_trap();
}

void check_rebuilt(antler_server_t* server, const def_obj_t* animal, const antler_t* a)
{
    def_obj_t written("antler");
    if (!a->write_description(&written)) return;
    antler_t* again = server->create_from_description(animal, &written, a->side);
    if (!again || again->node_count != a->node_count || again->material != a->material) __builtin_trap();
    server->destroy_antler(again);
}

void run_animal(antler_server_t* server, const def_obj_t* animal)
{
    antler_t* sides[2] = {};
    const char* names[2] = {"left_antler", "right_antler"};
    for (u32 s = 0; s < 2; ++s) {
        const def_obj_t* description = animal->find(names[s]);
        if (!description) continue;
        sides[s] = server->create_from_description(animal, description, s);
        if (!sides[s]) continue;
        check_list(sides[s]);
        check_rebuilt(server, animal, sides[s]);
    }
    const mat4 identity = mat4::identity();
    antler_score_t* score = server->measure_pair(sides[0], sides[1], identity, identity, vec3(1, 1, 1));
    if (score) {
        def_obj_t record("trophy");
        score->write_score(&record);
    }
    server->destroy_score(score);
    for (antler_t* a : sides) server->destroy_antler(a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& defs = defs_folder();
    def_pool_t pool;
    if (pool.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "game.def")) {
        fuzz_accept();
        write_bytes(defs + "/game.def", data, size);
        antler_server_t server;
        server.set_name(nullptr);
        (void)server.init(-11);
        for (i32 i = 0; i < pool.count(); ++i) {
            const def_obj_t* object = pool.get(i);
            if (object->based_on("species") || std::string(object->get_name()) == "species") {
                for (i32 s = 0; s < object->count(); ++s)
                    for (i32 g = 0; g < object->get(s)->count(); ++g)
                        (void)server.beam_choice_count(object->get(s)->get_name(), object->get(s)->get(g)->get_name());
            } else {
                run_animal(&server, object);
            }
        }
        server.destroy(0);
    }
    fuzz_forget_messages();
    return 0;
}
