// libFuzzer target of the static model definitions and of "/defs/psm_server.def": the bytes are
// written at both paths, "/psm/fuzz.def" and "/defs/psm_server.def", with the model plug-in bound
// and the demo model set mounted (fuzz/fuzz_psm.h). A static model server whose entity places
// two instances of "/psm/fuzz.def" and one of a fixed definition loads: each definition's model,
// its two levels with their switch distance and its shadow decal (psm_server_t::load_def), and the
// edge of its cells from the "psm_server" object of its own definitions. Then a static model of
// "/psm/fuzz.def" loads as the editor shows it and as a level places it (psm_model_t). The server
// takes the input when it loads; whatever the text holds, a loaded server keeps every instance in
// one cell and answers its queries inside their buffers (fuzz/fuzz_psm_server.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "environment/scenery/psm_model.h"
#include "fuzz/fuzz_psm.h"
#include "fuzz/fuzz_psm_server.h"

namespace {

constexpr const char* fuzz_def = "/psm/fuzz.def";

// The instances of the server: two of the input's definition, one of the fixed "/psm/a.def".
constexpr const char* server_values[][2] = {
    {"model_defs", "/psm/fuzz.def"}, {"model_defs", "/psm/a.def"},
    {"inst_look", "0"},              {"inst_look", "1"},              {"inst_look", "0"},
    {"inst_pos", "0 0 0"},           {"inst_pos", "1500 0 20"},       {"inst_pos", "10 0 -2500"},
    {"inst_rot", "0 90 0"},          {"inst_rot", "0 0 0"},           {"inst_rot", "10 0 0"},
    {"inst_scale", "1 1 1"},         {"inst_scale", "2 2 2"},         {"inst_scale", "0.5 1 0.5"},
};

struct folders_t {
    std::string models;   // host folder mounted at "/psm"
    std::string defs;     // host folder mounted at "/defs"
};

const folders_t& folders()
{
    static folders_t made;
    if (!made.models.empty()) return made;
    fuzz_bind_psm_with_demo_models();
    made.models = fuzz_mount_texts(
        "/psm", {{"a.def", "model { psx = \"/models/demo.psx\" lod00 = \"default\" lod01 = \"body_only\" lod_dist01 = 100 }\n"}});
    made.defs = fuzz_mount_texts("/defs", {});
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const folders_t& at = folders();
    fuzz_write_at(at.models, "/fuzz.def", data, size);
    fuzz_write_at(at.defs, "/psm_server.def", data, size);
    {
        psm_server_t server;
        server.set_name(nullptr);
        for (const auto& [key, value] : server_values) (void)server.set_value(key, value);
        if (server.load()) {
            fuzz_accept();
            fuzz_check_psm_server(server);
        }
    }
    for (const bool editor : {true, false}) {
        psm_model_t model;
        (void)model.set_value("def_name", fuzz_def);
        if (model.load_model(editor) && !model.info()) __builtin_trap();
        model.free_model();
    }
    fuzz_forget_messages();
    return 0;
}
