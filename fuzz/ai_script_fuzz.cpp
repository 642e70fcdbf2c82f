// libFuzzer target of the animal's mission script: the bytes are read as a definition text whose
// "script" object an animal's script loader takes, without an animal or an AI environment (so
// every script point and animal name stays unresolved); the loader takes the input when the
// script it loads runs. Whatever the entries, numbers and keys, the loaded commands stay within
// the array, a running script stands on a command that is not an empty slot, and steps through
// the script (every command reported done) end it after at most one step per command.
#include <cstddef>
#include <cstdint>

#include "ai/brain/ai_brain.h"
#include "ai/simple/ai_command.h"
#include "fuzz/map_fuzz.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    map_fuzz_bind();
    def_pool_t pool;
    if (pool.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "script.def")) {
        const def_obj_t* script = pool.find("script");
        if (script) {
            ai_brain_t brain(nullptr);
            ai_script_t& s = brain.script;
            const bool runs = s.load(script, nullptr, nullptr);
            if (runs != s.running()) __builtin_trap();
            if (runs) fuzz_accept();
            if (s.count > ai_script_max_number + 1 + static_cast<u32>(script->count())) __builtin_trap();
            ai_command_t command;
            command.code = ai_cmd_none;
            for (u32 i = 0; i <= s.count + 1 && s.running(); ++i) {
                if (s.current >= s.count || s.commands[s.current].code == ai_script_empty) __builtin_trap();
                (void)s.step_at(&command, 0.0);
                if (command.code < 0 || command.code >= ai_cmd_count) __builtin_trap();
                command.phase = ai_phase_finish;
            }
            if (s.running()) __builtin_trap();
        }
    }
    fuzz_forget_messages();
    return 0;
}
