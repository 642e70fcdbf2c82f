#include "ui/menus/modes/mtournamentshdl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/checked_format.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "tolv/cipher.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/lcl.h"
#include "tolv/vfs.h"

namespace {

constexpr u32 def_flags = 0xa00;            // resource flags of a definition file
constexpr const char* tournaments_folder = "/tournaments/";
constexpr const char* tournament_suffix = ".def";
constexpr const char* score_suffix = ".pts";
constexpr i32 score_trophies = 3;           // trophies a score line names at most
constexpr i32 file_mode = 0666;

struct tournament_id_t {
    i32 id = -1;                            // general/tournament_id; -1 not a tournament
    char name[tournament_path_max + 1] = {};   // general/name
};

// A tournament path names a ".def" file directly in "/tournaments", of 5 to 63 characters, with
// no step up out of the folder: the score file is written beside it.
bool tournament_path_ok(const char* path)
{
    const size_t length = path ? std::strlen(path) : 0;
    const size_t folder = std::strlen(tournaments_folder), suffix = std::strlen(tournament_suffix);
    if (length < tournament_path_min || length > tournament_path_max) return false;
    if (std::strncmp(path, tournaments_folder, folder) != 0 || length <= folder + suffix) return false;
    if (std::strcmp(path + length - suffix, tournament_suffix) != 0) return false;
    return std::strchr(path + folder, '/') == nullptr && std::strchr(path, '\\') == nullptr &&
           std::strstr(path, "..") == nullptr;
}

void score_path_of(const char* path, char* out, u32 size)
{
    std::snprintf(out, size, "%.*s%s", static_cast<int>(std::strlen(path) - std::strlen(tournament_suffix)), path,
                  score_suffix);
}

tournament_id_t read_tournament(const char* path)
{
    tournament_id_t t;
    res_lock_t file(path, def_flags);
    const auto* pool = file.get<def_pool_t>();
    const def_obj_t* general = pool ? pool->find("general") : nullptr;
    if (!general) return t;
    t.id = general->get_int("tournament_id", -1);
    strncpy_term(t.name, general->get_dvalue("name", ""), sizeof t.name);
    return t;
}

// Each enciphered byte as two letters "a".."p", the low nibble first. False when the letters
// and their terminator do not fit.
bool letters_of(const cipher_buf_t* block, char* out, u32 size)
{
    std::memset(out, 0, size);
    if (2u * block->length >= size) return false;
    for (u32 i = 0; i < block->length; ++i) {
        const u8 b = static_cast<u8>(block->data[i]);
        out[2 * i] = static_cast<char>('a' + (b & 15));
        out[2 * i + 1] = static_cast<char>('a' + (b >> 4));
    }
    return true;
}

bool write_text(i32 file, const char* text)
{
    const i32 length = static_cast<i32>(std::strlen(text));
    return host->vfs_write(file, text, length) == length && host->vfs_write(file, "\r\n", 2) == 2;
}

// The first line of text that is not a comment ("#" at its start), cut to size - 1.
bool first_data_line(const char* text, char* out, u32 size)
{
    for (const char* line = text; *line;) {
        const char* end = line + std::strcspn(line, "\r\n");
        if (*line != '#' && end > line) {
            const u32 length = static_cast<u32>(end - line) < size - 1 ? static_cast<u32>(end - line) : size - 1;
            std::memcpy(out, line, length);
            out[length] = '\0';
            return true;
        }
        line = end + std::strspn(end, "\r\n");
    }
    return false;
}

}  // namespace

mtournamentshdl_t::mtournamentshdl_t() = default;

i32 mtournamentshdl_t::get_score(const char* tournament_path)
{
    if (!tournament_path_ok(tournament_path)) return 0;
    const tournament_id_t t = read_tournament(tournament_path);
    if (t.id == -1) return 0;
    char path[tournament_path_max + 8];
    score_path_of(tournament_path, path, sizeof path);
    const i32 file = host->_vfs_open(path, vfs_rdonly, file_mode);
    if (file < 0) return 0;
    char text[tournament_line_size * 2] = {};
    const i64 size = host->vfs_fstat(file);
    const i32 want = size >= 0 && size < static_cast<i64>(sizeof text) ? static_cast<i32>(size) : -1;
    const bool read = want >= 0 && host->vfs_read(file, text, want) == want;
    (void)host->vfs_close(file);
    if (!read) {
        host->error("[mtournamentshdl_t::get_score] failed to read %s (%s)", path, last_error_text());
        return 0;
    }
    char line[tournament_line_size];
    if (!first_data_line(text, line, sizeof line)) return 0;
    const u32 letters = static_cast<u32>(std::strlen(line)) / 2;
    u8 bytes[tournament_line_size / 2];
    for (u32 i = 0; i < letters; ++i)
        bytes[i] = static_cast<u8>(((line[2 * i + 1] - 'a') & 15) * 16 + ((line[2 * i] - 'a') & 15));
    cipher_buf_t* plain = decipher_buf(bytes, letters, nullptr);
    if (!plain) return 0;
    i32 score = 0;
    const char* first_bar = std::strchr(plain->data, '|');
    const char* second_bar = first_bar ? std::strchr(first_bar + 1, '|') : nullptr;
    if (first_bar) {
        if (std::atoi(plain->data) != t.id || !second_bar)
            host->error("[mtournamentshdl_t::get_score] invalid score file %s [2]", path);
        else
            score = std::atoi(first_bar + 1);
    }
    cipher_buf_free(plain);
    return score;
}

bool mtournamentshdl_t::save_score(const char* tournament_path, i32 score, const def_obj_t* trophies)
{
    if (!tournament_path_ok(tournament_path)) {
        host->error("[mtournamentshdl_t::save_score] not a tournament file: %s", tournament_path ? tournament_path : "");
        return false;
    }
    if (score <= get_score(tournament_path)) return false;
    const tournament_id_t t = read_tournament(tournament_path);
    if (t.id == -1) {
        host->error("[mtournamentshdl_t::get_score] invalid tournament file %s", tournament_path);
        return false;
    }
    // The score line: id, score and the number of trophies taken; the trophies' texts stay empty.
    i32 taken = 0;
    for (i32 i = 0; trophies && i < trophies->count() && taken < score_trophies; ++i) ++taken;
    char plain[tournament_line_size];
    std::snprintf(plain, sizeof plain, "%d|%d|%d|%s|%s|%s", t.id, score, taken, "", "", "");
    cipher_key_t* key = cipher_key_gen(cipher_default_key_number);
    cipher_buf_t* block = key ? cipher_buf(plain, static_cast<u32>(std::strlen(plain) + 1), key) : nullptr;
    cipher_key_free(key);
    char line[tournament_line_size];
    const bool fits = block && letters_of(block, line, sizeof line);
    cipher_buf_free(block);
    if (!fits) {
        host->error("[mtournamentshdl_t::save_score] cannot encipher the score of %s", tournament_path);
        return false;
    }
    char path[tournament_path_max + 8];
    score_path_of(tournament_path, path, sizeof path);
    const i32 file = host->_vfs_open(path, vfs_wronly | vfs_creat | vfs_trunc, file_mode);
    if (file < 0) {
        host->error("[mtournamentshdl_t::get_score] failed to create %s (%s)", path, last_error_text());
        return false;
    }
    // Comment lines: "#" and a translation. The heading's translation is a format of the
    // tournament's name and score, checked against them since it comes from the data.
    char heading[tournament_line_size] = "#", begin[tournament_line_size] = "#", end[tournament_line_size] = "#";
    (void)checked_format(heading + 1, sizeof heading - 1, "@@g_to_scoretournament@@", {t.name, score});
    (void)lcl_translate("@@g_to_scorebeginstring@@", begin + 1, static_cast<i32>(sizeof begin - 1));
    (void)lcl_translate("@@g_to_scoreendstring@@", end + 1, static_cast<i32>(sizeof end - 1));
    const bool written = write_text(file, heading) && write_text(file, "#") && write_text(file, begin) &&
                         write_text(file, line) && write_text(file, end);
    (void)host->vfs_close(file);
    if (!written) host->error("[mtournamentshdl_t::save_score] cannot write %s (%s)", path, last_error_text());
    return written;
}
