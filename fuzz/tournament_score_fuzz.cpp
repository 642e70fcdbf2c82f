// libFuzzer target of the tournament score file's reader, for the tournament
// "/tournaments/cup.def" (tournament_id 7). An input beginning with a zero byte is the score
// line's plain record ("<tournament_id>|<score>|<trophies>|..."), which the target enciphers and
// writes as letters between comment lines, as the game writes it: mutations then reach the
// record's reading rather than breaking the encoding. Any other input is the file
// "/tournaments/cup.pts" as it stands. Whatever the file holds the reader answers a score
// without reading past its buffers; a score it takes is written back only by a better one,
// which it then reads.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/map_fuzz.h"
#include "module/module.h"
#include "tolv/cipher.h"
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

// The file the game writes for a plain record: comment lines around the enciphered record (its
// terminating zero included) as letters. A record whose letters pass a line is written as it is:
// the reader then cuts the line.
std::string encoded_file(const uint8_t* record, size_t size)
{
    std::vector<char> plain(record, record + size);
    plain.push_back('\0');
    cipher_key_t* key = cipher_key_gen(cipher_default_key_number);
    cipher_buf_t* block = key ? cipher_buf(plain.data(), static_cast<u32>(plain.size()), key) : nullptr;
    cipher_key_free(key);
    if (!block) std::abort();
    // Each byte b as 'a' + (b & 15), then 'a' + (b >> 4) (docs/formats/tournament_score.md).
    std::string letters;
    for (u32 i = 0; i < block->length; ++i) {
        const u8 b = static_cast<u8>(block->data[i]);
        letters += static_cast<char>('a' + (b & 15));
        letters += static_cast<char>('a' + (b >> 4));
    }
    cipher_buf_free(block);
    return "#Cup\r\n#\r\n#begin\r\n" + letters + "\r\n#end\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    FILE* out = std::fopen((folder + "/cup.pts").c_str(), "wb");
    if (!out) std::abort();
    if (size > 0 && data[0] == 0) {
        const std::string file = encoded_file(data + 1, size - 1);
        std::fwrite(file.data(), 1, file.size(), out);
    } else {
        std::fwrite(data, 1, size, out);
    }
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
