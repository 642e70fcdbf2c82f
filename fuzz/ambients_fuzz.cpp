// libFuzzer target of the weather's ambient sounds: the bytes take the place of the demo
// valley's "/defs/ambients/demo.def" and "demo_loops.def", which the level's ambient server loads
// as the environment has it load its weather's "ambients" and "loops" files
// (ambient_server_t::load: the sounds of every record, the first two loops); the scheduler
// then runs a minute of frames around an avatar, starting, moving and ending the sounds. Whatever
// the records' chances, intervals, distances and lengths, the sounds stay within the two lists.
// The shipped files are the seeds.
#include <cstddef>
#include <cstdint>

#include "environment/utility/ambient_server.h"
#include "fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_world_write("/defs/ambients/demo.def", data, size);
    fuzz_world_write("/defs/ambients/demo_loops.def", data, size);
    {
        ambient_server_t server;
        if (server.load("/defs/ambients/demo.def", "/defs/ambients/demo_loops.def")) fuzz_accept();
        const u32 sounds = server.waiting.get_count() + server.playing.get_count();
        const vec3 avatar(2560.0f, 40.0f, 2560.0f);
        for (int frame = 0; frame < 60; ++frame) server.step(1.0f, &avatar);
        if (server.waiting.get_count() + server.playing.get_count() != sounds || server.loop_count < 0 ||
            server.loop_count > ambient_max_loops)
            __builtin_trap();
        server.destroy(0);
    }
    fuzz_forget_messages();
    return 0;
}
