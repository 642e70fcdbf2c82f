// The seed check of the fuzz targets, without libFuzzer: runs one target's entry point on every
// file of its seed folders. A seed at the top of a folder is an input the reader must take; one
// in the folder's "refused" sub-folder (damaged inputs, crashes the fuzzer found) one it must
// refuse. A folder's "said.txt" names, a line each, a seed and a text that one of the messages of
// its run must hold: every refused seed has one, its reader's own refusal, so that a target that
// writes its input where its reader does not look, or hands it to another reader, fails (a seed
// its reader passes over in silence by design has "(silent)": no warning, no error). The check
// fails when a seed goes the other way or does not say what it names, and when the target takes
// none of its seeds (a target whose reader refuses every seed only ever fuzzes that refusal) or
// none of them says what said.txt names.
// With --write it writes the seeds made by our own code (a ciphered block, a script of binary
// reads, fonts) and those copied from the built data folder (the shipped sounds, definition files
// and level scripts), which are not kept twice in the tree.
//
//   fuzz_seeds <target> <seed folder>...   checks the seeds the target takes and refuses
//   fuzz_seeds --write <folder>            writes <folder>/<target>/<seed> for the generated seeds
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz_seeds_entries.h"   // fuzz_entries[]: each target's entry point under its name
#include "tolv/cipher.h"
#include "tools/ogg_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* refused_folder = "refused";   // seeds the reader must refuse
constexpr const char* said_file = "said.txt";        // what the reader says of a folder's seeds

// Targets whose reader says nothing of any input, and so need no seed that says something: the
// binary reader answers each read of a script taken from the input, the mark-up layout lays out
// any text, and the physics' queries meet nothing where a number is not finite. Each is handed
// its bytes or numbers by its target, so there is no path to miss.
constexpr const char* silent_targets[] = {"mbio_fuzz", "pml_fuzz", "trace_fuzz"};

bool write_file(const fs::path& path, const void* data, size_t size)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        std::fprintf(stderr, "[fuzz_seeds] cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Shipped sounds of the build's data folder for the sound decoder, and damaged ones it must
// refuse, with what the decoder says of them: the rifle's report (several audio pages) with its
// last page claiming 2^40 samples, its checksum made anew, and a click cut inside its headers.
bool write_sound_seeds(const fs::path& folder)
{
    bool ok = true;
    std::string click, report;
    for (const char* path : {"ui/click.ogg", "player/step_grass01.ogg", "equipment/grunt_call.ogg", "weapons/rifle_fire.ogg"}) {
        std::ifstream in(std::string(TW_BIN_DIR) + "/data/sounds/" + path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (click.empty()) click = bytes;
        report = bytes;
        ok = !bytes.empty() && write_file(folder / fs::path(path).filename(), bytes.data(), bytes.size()) && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "[fuzz_seeds] the shipped sounds are missing under %s/data/sounds\n", TW_BIN_DIR);
        return false;
    }
    const std::string claiming = ogg_claiming_length(report, int64_t{1} << 40);
    const std::string said = "refused/claims_2_40_samples.ogg is damaged (its length is more than the file can hold)\n"
                             "refused/cut_in_its_headers.ogg is no Ogg Vorbis file\n";
    return write_file(folder / refused_folder / "claims_2_40_samples.ogg", claiming.data(), claiming.size()) &&
           write_file(folder / refused_folder / "cut_in_its_headers.ogg", click.data(), std::min<size_t>(click.size(), 200)) &&
           write_file(folder / said_file, said.data(), said.size());
}

// Shipped files of the build's data folder, each a seed of the target that reads it in place of
// that file: the seeds follow the data as it changes.
struct shipped_seed_t {
    const char* target;   // the fuzz target
    const char* path;     // under the data folder
};

constexpr shipped_seed_t shipped_seeds[] = {
    {"skies_def_fuzz", "defs/skies.def"},
    {"sun_table_fuzz", "defs/sun/default.def"},
    {"ambients_fuzz", "defs/ambients/demo.def"},
    {"ambients_fuzz", "defs/ambients/demo_loops.def"},
    {"hw_caps_fuzz", "hw_caps.def"},
    {"game_def_fuzz", "defs/game.def"},
    {"player_def_fuzz", "defs/player.def"},
    {"containers_def_fuzz", "defs/containers.def"},
    {"equipment_def_fuzz", "defs/equipment.def"},
    {"local_text_fuzz", "scripts/local.def"},
    {"matter_names_fuzz", "materials/matters.txt"},
    {"ui_templates_fuzz", "defs/ui/btn.def"},
    {"ui_templates_fuzz", "defs/ui/txt.def"},
    {"ui_templates_fuzz", "defs/ui/sld.def"},
    {"ui_templates_fuzz", "defs/ui/frm.def"},
    {"ui_templates_fuzz", "defs/ui/inp.def"},
    {"png_fuzz", "textures/effects/dust.png"},
    {"png_fuzz", "textures/effects/sun.png"},
    {"png_fuzz", "textures/ui/hud/compass.png"},
};

// The shipped game definitions with the bottom edge of every area's world window ("map_lim =
// [left, right, bottom, top]") not a number, a seed the game definitions' target takes: the
// level's map of the demo valley and the free hunt's map of its area each name the window they
// leave out.
bool write_map_window_seed(const fs::path& data, const fs::path& folder)
{
    std::ifstream in(data / "defs" / "game.def", std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int windows = 0;
    for (size_t at = text.find("map_lim = ["); at != std::string::npos; at = text.find("map_lim = [", at + 1)) {
        const size_t second = text.find(',', at);
        const size_t third = second == std::string::npos ? second : text.find(',', second + 1);
        const size_t end = third == std::string::npos ? third : text.find(',', third + 1);
        if (end == std::string::npos) break;
        text.replace(third + 1, end - third - 1, " nan");
        ++windows;
    }
    if (windows == 0) {
        std::fprintf(stderr, "[fuzz_seeds] no map_lim in %s/defs/game.def\n", data.c_str());
        return false;
    }
    const std::string said = "map_window_nan.def [gmaphdl_t] /defs/game.def: map_lim of area demo_hunt (0 5120 nan 0)\n"
                             "map_window_nan.def [mfreehunthdl_t] /defs/game.def: map_lim of area\n";
    return write_file(folder / "map_window_nan.def", text.data(), text.size()) &&
           write_file(folder / said_file, said.data(), said.size());
}

// The shipped files of the table, every shipped ARB fragment program for the shader program
// target, every shipped map's level script for the level script target (as <map>.esc), and the
// game definitions with windows the world cannot hold.
bool write_shipped_seeds(const fs::path& folder)
{
    const fs::path data = fs::path(TW_BIN_DIR) / "data";
    bool ok = write_map_window_seed(data, folder / "game_def_fuzz");
    for (const shipped_seed_t& seed : shipped_seeds) {
        std::ifstream in(data / seed.path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.empty()) {
            std::fprintf(stderr, "[fuzz_seeds] the shipped file %s is missing under %s\n", seed.path, data.c_str());
            ok = false;
            continue;
        }
        ok = write_file(folder / seed.target / fs::path(seed.path).filename(), bytes.data(), bytes.size()) && ok;
    }
    std::error_code error;
    for (const fs::directory_entry& program : fs::directory_iterator(data / "shaders" / "arb", error)) {
        std::ifstream in(program.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.rfind("!!ARBfp1.0", 0) != 0) continue;   // the other paths' placeholders
        ok = write_file(folder / "shader_program_fuzz" / program.path().filename(), bytes.data(), bytes.size()) && ok;
    }
    int maps = 0;
    for (const fs::directory_entry& map : fs::directory_iterator(data / "maps", error)) {
        std::ifstream in(map.path() / "world.esc", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.empty()) continue;
        ok = write_file(folder / "world_esc_fuzz" / (map.path().filename().string() + ".esc"), bytes.data(), bytes.size()) && ok;
        ++maps;
    }
    if (maps == 0) {
        std::fprintf(stderr, "[fuzz_seeds] no shipped level script under %s/maps\n", data.c_str());
        ok = false;
    }
    return ok;
}

// A block enciphered under the default key, and a script of reads that the binary reader takes:
// each byte is an operation (byte % 8: 4 reads a u32, 6 a u16, 5 an f32, 1 a span, 3 aligns).
bool write_generated(const fs::path& folder)
{
    fuzz_bind_host();
    const char plain[] = "profile \"hunter\" { score 120 }";
    cipher_buf_t* block = cipher_buf(plain, sizeof plain - 1, nullptr);
    if (!block) {
        std::fprintf(stderr, "[fuzz_seeds] cannot encipher the decipher seed\n");
        return false;
    }
    const bool ciphered = write_file(folder / "decipher_fuzz" / "profile.bin", block->data, block->length);
    cipher_buf_free(block);
    const unsigned char reads[] = {4, 6, 12, 5, 3, 1, 4, 14, 6, 4, 20, 11, 4, 4, 6, 28};
    const bool scripted = write_file(folder / "mbio_fuzz" / "reads.bin", reads, sizeof reads);
    // The build's converted font, and a metrics-only font of the first version.
    std::ifstream font_in(std::string(TW_BIN_DIR) + "/data/fonts/default.font", std::ios::binary);
    const std::vector<char> font{std::istreambuf_iterator<char>(font_in), std::istreambuf_iterator<char>()};
    std::vector<char> old_font(8 + 256 * 4, 0);
    std::memcpy(old_font.data(), "TWFN\x01\x0c\x04", 7);
    for (size_t c = 32; c < 127; ++c) {
        old_font[8 + c * 4] = 8;
        old_font[8 + c * 4 + 1] = 8;
        old_font[8 + c * 4 + 2] = 16;
        old_font[8 + c * 4 + 3] = 1;
    }
    const bool fonts = !font.empty() && write_file(folder / "font_fuzz" / "default.font", font.data(), font.size()) &&
                       write_file(folder / "font_fuzz" / "metrics.font", old_font.data(), old_font.size());
    fuzz_forget_messages();
    return ciphered && scripted && fonts && write_sound_seeds(folder / "sound_decoder_fuzz") && write_shipped_seeds(folder);
}

// One line of a folder's said.txt: a seed, and a text one of the messages of its run holds, or
// silent_text for a seed its reader passes over in silence by design (no warning, no error).
constexpr const char* silent_text = "(silent)";

struct said_line_t {
    std::string seed;   // relative to the folder: "<file>" or "refused/<file>"
    std::string text;   // the rest of the line
    bool seen = false;  // the seed was run
};

// Reads the folder's said.txt, "<seed> <text>" a line ('#' begins a comment line); none when
// the folder has no such file.
std::vector<said_line_t> read_said(const fs::path& folder)
{
    std::vector<said_line_t> lines;
    std::ifstream in(folder / said_file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t gap = line.find(' ');
        if (line.empty() || line[0] == '#' || gap == std::string::npos) continue;
        const size_t text = line.find_first_not_of(' ', gap);
        if (text == std::string::npos) continue;
        lines.push_back({line.substr(0, gap), line.substr(text)});
    }
    return lines;
}

struct seed_count_t {
    int seeds = 0;   // seeds run
    int taken = 0;   // seeds the reader took
    int wrong = 0;   // seeds taken from the refused folder or refused from the top, refused seeds
                     //   without a text of said.txt, texts not said, lines naming no seed
    int named = 0;   // seeds whose run said what said.txt names
};

// Whether the run of the seed said what the line names.
bool said(const std::string& text)
{
    for (const fuzz_said_t& line : fuzz_kept_said()) {
        if (text == silent_text && line.level >= msg_warning) return false;
        if (text != silent_text && line.text.find(text) != std::string::npos) return true;
    }
    return text == silent_text;
}

// Runs the target on every file directly in folder/sub (a missing folder has none); each must
// be taken when take is set, else refused, and its run must say every text said.txt names for
// it. A refused seed must have a text: the reader's own refusal, so that a target that reads
// its input at a wrong path, or through another reader, fails.
void run_folder(const fuzz_entry_t& entry, const fs::path& folder, const char* sub, bool take,
                std::vector<said_line_t>* lines, seed_count_t* count)
{
    std::error_code error;
    const fs::path where = sub ? folder / sub : folder;
    if (!fs::is_directory(where, error)) return;
    std::vector<fs::path> files;
    for (const fs::directory_entry& file : fs::directory_iterator(where, error))
        if (file.is_regular_file() && (sub || file.path().filename() != said_file)) files.push_back(file.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string name = sub ? std::string(sub) + "/" + file.filename().string() : file.filename().string();
        host_messages_reset();
        fuzz_kept_said().clear();
        fuzz_keep_said() = true;
        fuzz_accepted() = false;
        (void)entry.run(reinterpret_cast<const u8*>(bytes.data()), bytes.size());
        fuzz_forget_messages();   // what the target left in the history
        fuzz_keep_said() = false;
        const bool taken = fuzz_accepted();
        ++count->seeds;
        count->taken += taken;
        count->wrong += taken != take;
        std::printf("%s: %s %s%s\n", entry.name, taken ? "takes" : "refuses", file.c_str(),
                    taken == take ? "" : take ? " (a seed it must take)" : " (a seed it must refuse)");
        int texts = 0, spoken = 0, missing = 0;
        for (said_line_t& line : *lines) {
            if (line.seed != name) continue;
            line.seen = true;
            ++texts;
            spoken += line.text != silent_text;
            if (said(line.text)) continue;
            ++missing;
            std::printf("%s: %s did not say \"%s\"%s\n", entry.name, file.c_str(), line.text.c_str(),
                        line.text == silent_text ? " (it gave a warning or an error)" : "");
        }
        if (!take && texts == 0) {
            ++missing;
            std::printf("%s: %s names no refusal of its reader in %s\n", entry.name, file.c_str(), said_file);
        }
        count->wrong += missing;
        count->named += spoken > 0 && missing == 0;
    }
}

// Checks the seeds of one folder: those at its top, those of its refused sub-folder, and that
// every line of its said.txt names a seed that was run.
void run_seeds(const fuzz_entry_t& entry, const fs::path& folder, seed_count_t* count)
{
    std::vector<said_line_t> lines = read_said(folder);
    run_folder(entry, folder, nullptr, true, &lines, count);
    run_folder(entry, folder, refused_folder, false, &lines, count);
    for (const said_line_t& line : lines) {
        if (line.seen) continue;
        ++count->wrong;
        std::printf("%s: %s names %s, which is no seed of %s\n", entry.name, said_file, line.seed.c_str(),
                    folder.c_str());
    }
}

const fuzz_entry_t* find_entry(const char* name)
{
    for (const fuzz_entry_t& entry : fuzz_entries)
        if (std::strcmp(entry.name, name) == 0) return &entry;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    // Each seed's line follows the messages of its run that TW_FUZZ_ECHO shows on stderr.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) return write_generated(argv[2]) ? 0 : 1;
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <target> <seed folder>... | --write <folder>\n");
        return 2;
    }
    const fuzz_entry_t* entry = find_entry(argv[1]);
    if (!entry) {
        std::fprintf(stderr, "[fuzz_seeds] no fuzz target %s\n", argv[1]);
        return 2;
    }
    seed_count_t count;
    for (int i = 2; i < argc; ++i) run_seeds(*entry, argv[i], &count);
    std::printf("%s: %d of %d seeds taken, %d said what said.txt names, %d against their folder or said.txt\n",
                entry->name, count.taken, count.seeds, count.named, count.wrong);
    if (count.wrong > 0) {
        std::fprintf(stderr, "[fuzz_seeds] %s: %d seeds taken or refused against their folder or said.txt\n",
                     entry->name, count.wrong);
        return 1;
    }
    if (count.taken == 0) {
        std::fprintf(stderr, "[fuzz_seeds] %s takes none of its %d seeds\n", entry->name, count.seeds);
        return 1;
    }
    const bool silent = std::any_of(std::begin(silent_targets), std::end(silent_targets),
                                    [&](const char* name) { return std::strcmp(name, entry->name) == 0; });
    if (count.named == 0 && !silent) {
        std::fprintf(stderr, "[fuzz_seeds] %s has no seed whose reader says what %s names\n", entry->name, said_file);
        return 1;
    }
    return 0;
}
