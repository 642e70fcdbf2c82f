// libFuzzer target of the configuration file and exec text through the console: the bytes are
// "/config.cfg", which a start runs ("exec") before the settings register, as the game's start
// does; then the host's sound and input settings (with the change callbacks that refuse bad
// values) and settings of the game's kind without a callback register, and the configuration is
// stored. That file is a fixed point: the next start runs it, the same settings register and
// take the same values, and the configuration it stores is the same, byte for byte. So a line a
// setting refuses is named and leaves the setting as the lines before it left it, and nothing
// else of the file is lost.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "tolv/console.h"

namespace {

std::string home;   // host folder mounted at "/"

// Settings of the game's kind: no change callback, archived or not.
cvar_t game_vars[] = {
    {"r_mode", "1024x768x32x0", cvar_text, nullptr, cvar_archive, nullptr, nullptr, 0, nullptr, {}},
    {"g_last_profile", "unnamed", cvar_text, nullptr, cvar_archive, nullptr, nullptr, 0, nullptr, {}},
    {"g_colbox", "0", cvar_integer, nullptr, 0, nullptr, nullptr, 0, nullptr, {}},
};
// Archived settings, whose values the stored file carries to the next start (g_colbox's does not).
constexpr const char* watched[] = {"s_music_volume", "s_mix_rate", "s_music_enabled", "m_sensitivity",
                                   "m_invert", "i_joystick1", "r_mode", "g_last_profile"};

std::string read_config()
{
    std::ifstream in(home + "/config.cfg", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One start: a clean console runs the file, the settings register, the configuration is stored.
// The values the watched settings took.
std::vector<std::string> start_and_store()
{
    host_console_reset();
    // The sound capture writes a file at whatever host path it is given: not a run's business.
    i32 count = 0;
    cmd_t* sound = host_sound_commands(&count);
    for (i32 i = 0; i < count; ++i) (void)tw_cmd_unregister_command(&sound[i]);
    host_settings_reset();
    tw_cmd_execute("exec /config.cfg");
    host_sound_vars_register();
    host_input_vars_register();
    for (cvar_t& v : game_vars) (void)tw__cvar_register_variable(&v, 0);
    std::vector<std::string> values;
    for (const char* name : watched) values.emplace_back(cvar_t::get_value(tw_cvar_get(name)));
    if (!tw_process_store_cfg("/config.cfg")) __builtin_trap();
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_bind_host();
    if (home.empty()) {
        home = fuzz_temp_folder("config");
        const i32 device = tw__vfs_mount_device("/", home.c_str(), 0, 0);
        if (device < 0 || tw_vfs_set_fallback_device(device) < 0) std::abort();
    }
    {
        std::ofstream out(home + "/config.cfg", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::vector<std::string> first = start_and_store();
    fuzz_accept();
    const std::string stored = read_config();
    const std::vector<std::string> second = start_and_store();
    if (second != first || read_config() != stored) __builtin_trap();
    fuzz_forget_messages();
    return 0;
}
