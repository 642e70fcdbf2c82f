// libFuzzer target of the localised texts, "/scripts/local.def": the bytes take the place of the
// shipped file, which the module loads at its start (game_load_local_text) and through which the
// engine translates every "@@key@@" of a UI text or message (the module's localisation callback:
// a key's translation, the keys bound to an impulse or command in "@@__key_<name>@@", the font
// variant of "@@__fnt<name>@@"). Every key the file itself translates is looked up, in a text and
// alone, with the special keys; whatever the translations hold, each text fits its buffer. The
// shipped file is the seed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_world.h"
#include "module/entry/game_module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/lcl.h"

namespace {

void translate(const std::string& text)
{
    char out[512];
    const i32 length = lcl_translate(text.c_str(), out, sizeof out);
    if (length < 0 || std::strlen(out) >= sizeof out) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_world_write("/scripts/local.def", data, size);
    fuzz_forget_messages();
    game_release_local_text();   // the module's start loaded the shipped file
    game_load_local_text();
    if (local_text_pool) {
        fuzz_accept();
        std::vector<std::string> keys = {"__key_fire", "__key_crouch", "__key_unbound_command", "__fnt_small",
                                         "g_oc_primaryplussecondary", "missing_key"};
        if (const def_obj_t* table = local_text_pool->find("translate", -1))
            for (i32 i = 0; i < static_cast<i32>(table->keys.size()) && i < 256; ++i)
                keys.emplace_back(table->keys[static_cast<size_t>(i)].name.c_str());
        for (const std::string& key : keys) {
            translate("@@" + key + "@@");
            translate("[@@" + key + "@@ and @@" + key + "@@]");
        }
    }
    game_release_local_text();
    fuzz_forget_messages();
    return 0;
}
