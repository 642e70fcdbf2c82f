// libFuzzer target of the tournament score file's reader: the bytes are "/tournaments/cup.pts",
// read for the tournament "/tournaments/cup.def" (tournament_id 7). Whatever the file holds the
// reader answers a score without reading past its buffers; a score it takes is written back
// only by a better one, which it then reads.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/map_fuzz.h"
#include "module/module.h"
#include "ui/menus/menus.h"

namespace {

std::string folder;   // host folder mounted at "/tournaments"

void setup()
{
    static bool ready = false;
    if (ready) return;
    ready = true;
    map_fuzz_bind();
    folder = fuzz_mount_texts("/tournaments", {{"cup.def", "general { name = \"Cup\" tournament_id = 7 }\n"}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    FILE* out = std::fopen((folder + "/cup.pts").c_str(), "wb");
    if (!out) std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    const i32 score = mtournamentshdl_t::get_score("/tournaments/cup.def");
    if (score != 0) {
        fuzz_accept();
        // A score below the largest one is written back better, and read as written.
        if (score < 2147483647) {
            if (!mtournamentshdl_t::save_score("/tournaments/cup.def", score + 1, nullptr)) __builtin_trap();
            if (mtournamentshdl_t::get_score("/tournaments/cup.def") != score + 1) __builtin_trap();
        }
    }
    fuzz_forget_messages();
    return 0;
}
