// libFuzzer target of the "--exec-file" reader: the bytes are the file the program is given,
// which read_exec_file reads as the program's start does. Whatever the file holds, the reader
// either takes it, every entry a frame of 0 or more with console text that is not empty and has
// no line end, or refuses it naming the file and adds nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "platform/host/console_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = fuzz_temp_folder("exec-file");
    static const std::string path = folder + "/commands.txt";
    fuzz_write_at(folder, "/commands.txt", data, size);
    std::vector<timed_command_t> commands;
    std::string why;
    if (read_exec_file(path.c_str(), &commands, &why)) {
        fuzz_accept();
        for (const timed_command_t& c : commands)
            if (c.frame < 0 || c.text.empty() || c.text.find('\n') != std::string::npos) __builtin_trap();
    } else if (!commands.empty() || why.rfind(path, 0) != 0) {
        __builtin_trap();
    } else {
        // The reader leaves its reason to the caller, which reports it as the program's start does.
        tw_error("[host] option --exec-file cannot be used (%s)", why.c_str());
    }
    fuzz_forget_messages();
    return 0;
}
