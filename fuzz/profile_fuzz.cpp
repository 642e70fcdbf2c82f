// libFuzzer target of a whole hunter profile as a start meets it: the bytes are the text of
// "/saves/unnamed.def", which the target enciphers as the game writes it, or, when they begin with
// the cipher's magic, the file's bytes as they are. The module's data start (the profile opened,
// its bindings applied to the host's input over the built-in controls), the start's check of the
// controls, then the quit (the bindings stored, the profile saved). Whatever the file holds:
//   - a profile that reads is saved so that it reads again, and once the game has written it, a
//     start and a quit write it again byte for byte (the first quit may drop what the host cannot
//     bind, such as a key it does not know, and a command the file then no longer names takes its
//     built-in key at the next start);
//   - one that does not is named in a warning, kept byte for byte beside itself, and the hunter
//     starts from the defaults, saved under its name;
//   - the other files of the folder (the scores, another hunter) stay as they were.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/map_fuzz.h"
#include "module/module.h"
#include "module/save_file.h"
#include "tolv/cipher.h"

namespace {

// Impulses of the host's input: some the built-in controls bind, one they do not.
const inp_impulse_def_t impulses[] = {{100, "forward"},   {101, "backward"}, {104, "run"},
                                      {130, "weap_fire"}, {132, "weap_use"}, {143, "item_activate"},
                                      {156, "photopose"}, {0, nullptr}};

std::string saves;            // host folder of "/saves"
std::string scores_bytes;     // "/saves/scores.def" as the run must leave it
std::string other_bytes;      // "/saves/other.def", another hunter

std::string read_bytes(const std::string& name)
{
    std::ifstream in(saves + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& name, const void* data, size_t size)
{
    std::ofstream out(saves + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
}

// The text enciphered under the game's key, as the game writes its files.
std::string enciphered(const void* text, size_t size)
{
    cipher_key_t* key = cipher_key_gen(save_key_number);
    cipher_buf_t* block = key ? cipher_buf(static_cast<const char*>(text), static_cast<u32>(size), key) : nullptr;
    cipher_key_free(key);
    if (!block) std::abort();
    std::string bytes(block->data, block->length);
    cipher_buf_free(block);
    return bytes;
}

void setup()
{
    static bool ready = false;
    if (ready) return;
    ready = true;
    map_fuzz_bind();
    const std::string home = fuzz_temp_folder("profile");
    saves = home + "/saves";
    std::filesystem::create_directories(saves);
    const i32 device = tw__vfs_mount_device("/", home.c_str(), 0, 0);
    if (device < 0 || tw_vfs_set_fallback_device(device) < 0) std::abort();
    const char scores[] = "mini_game03 {\n    score00 = <0102>\n}\n";
    scores_bytes = enciphered(scores, sizeof scores - 1);
    write_bytes("scores.def", scores_bytes.data(), scores_bytes.size());
    const char other[] = "hunter {\n    name = \"Other\"\n}\n";
    other_bytes = enciphered(other, sizeof other - 1);
    write_bytes("other.def", other_bytes.data(), other_bytes.size());
    if (!tw_inp_init_devices() || !tw_inp_init_input(impulses)) std::abort();
}

// Whether a line of the message history since the last reset holds the text.
bool said(i32 level, const char* text)
{
    for (i32 i = 0; i < tw_message_history_count(); ++i) {
        i32 at = 0;
        const char* line = tw_message_history(i, &at);
        if (line && at == level && std::strstr(line, text)) return true;
    }
    return false;
}

// A start and a quit of the module's data on a host whose keys are not bound yet.
void start_and_quit()
{
    (void)tw__inp_restore_bindings(nullptr, nullptr, 0);
    (void)game_module_data_init();
    (void)game_check_default_controls(false);
    (void)game_module_data_release();
    game_module_data_unload();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    for (const auto& file : std::filesystem::directory_iterator(saves))
        if (file.path().filename().string().rfind("unnamed.def", 0) == 0) std::filesystem::remove_all(file.path());
    const bool raw = size >= 4 && std::memcmp(data, "\x89TWC", 4) == 0;
    const std::string original = raw ? std::string(reinterpret_cast<const char*>(data), size) : enciphered(data, size);
    write_bytes("unnamed.def", original.data(), original.size());
    fuzz_forget_messages();
    start_and_quit();

    pprofile_t back;
    if (!back.set_file_name("unnamed.def", false) || !back.load() || !back.data.find("bindings")) __builtin_trap();
    if (said(msg_warning, "[pprofile_t] /saves/unnamed.def cannot be read; kept as /saves/unnamed.def.bad,")) {
        if (read_bytes("unnamed.def.bad") != original) __builtin_trap();
    } else {
        fuzz_accept();
        if (std::filesystem::exists(saves + "/unnamed.def.bad")) __builtin_trap();
        start_and_quit();
        const std::string written = read_bytes("unnamed.def");
        start_and_quit();
        if (read_bytes("unnamed.def") != written) __builtin_trap();
    }
    if (read_bytes("scores.def") != scores_bytes || read_bytes("other.def") != other_bytes) __builtin_trap();
    fuzz_forget_messages();
    return 0;
}
