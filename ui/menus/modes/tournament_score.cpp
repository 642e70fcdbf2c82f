/*
 * Builds one enciphered line of letters from a tournament's id, a score and up to three trophies,
 * and reads the score back from such a line. Writing runs from tournament_trophy_text() through
 * tournament_score_string(), where the plain text becomes a cipher block and then letters, to a
 * temporary file that is renamed into place. Reading takes the same steps backwards but stops at
 * the score and leaves the trophy texts alone. tournament_write_score() asks
 * tournament_read_score() first, so a score that does not beat the stored one changes nothing on
 * disk.
 */
#include "ui/menus/modes/tournament_score.h"

#include <cstdio>
#include <cstring>

#include "module/base/checked_format.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "tolv/cipher.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/lcl.h"
#include "tolv/text_parser.h"
#include "tolv/vfs.h"
#include "tolv/vtext.h"
#include "ui/menus/modes/tournament_file.h"

namespace {

constexpr i32 file_mode = 0666;
constexpr u32 score_file_max = 64 * 1024;      // bytes; a larger file is no score file of ours
constexpr u32 field_size = 256;                // one display text of a trophy, terminator included
// A score path fills at most tournament_path_size with its terminator, and ".tmp" adds four
// characters, so the temporary name is not cut.
constexpr u32 temporary_size = tournament_path_size + 8;
constexpr const char* overflow_message = "[mtournamenthdl.cpp:_build_score_string] concat() string overflow";

// The side's score as the trophy room shows it: a measured side its total in inches, another
// its simple score; "0" without the side.
void antler_text(const def_obj_t* trophy, const char* side, char* out, u32 size)
{
    const def_obj_t* antler = trophy->find(side);
    if (!antler) {
        strncpy_term(out, "0", size);
    } else if (std::strcmp(antler->get_dvalue("score_type", ""), "measured") == 0) {
        std::snprintf(out, size, "%.02f\"", static_cast<double>(antler->get_real("all_total", 0.0f)));
    } else {
        std::snprintf(out, size, "%.2f", static_cast<double>(antler->get_real("simple_score", 0.0f)));
    }
}

// A short write counts as a failure, and the line end is not tried after a failed text.
bool write_line(i32 file, const char* text)
{
    const i32 length = static_cast<i32>(std::strlen(text));
    return host->vfs_write(file, text, length) == length && host->vfs_write(file, "\r\n", 2) == 2;
}

}  // namespace

// Any text gives bytes, which the cipher then refuses unless they are a block of ours.
u32 tournament_bytes_of(const char* letters, u8* out)
{
    const u32 pairs = static_cast<u32>(std::strlen(letters)) / 2;
    // The caller's out needs room for strlen(letters) / 2 bytes. "bc" gives (2 << 4) | 1 = 0x21:
    // the second letter holds the high four bits.
    for (u32 i = 0; i < pairs; ++i)
        out[i] = static_cast<u8>((((letters[2 * i + 1] - 'a') & 15) << 4) | ((letters[2 * i] - 'a') & 15));
    return pairs;
}

void tournament_letters_of(const u8* bytes, u32 count, char* out)
{
    // The byte 0x21 becomes 'b' (low four bits, 1) and 'c' (high four bits, 2), which
    // tournament_bytes_of() turns back into 0x21.
    for (u32 i = 0; i < count; ++i) {
        out[2 * i] = static_cast<char>('a' + (bytes[i] & 15));
        out[2 * i + 1] = static_cast<char>('a' + (bytes[i] >> 4));
    }
    out[2 * count] = '\0';
}

void tournament_trophy_text(const def_obj_t* trophy, char* out, u32 size)
{
    if (!out || !size) return;
    // Emptied before the trophy is looked at, so a null trophy gives an empty text.
    out[0] = '\0';
    if (!trophy) return;
    constexpr u32 fields = 11;
    // The index of a text here is its place in the joined result.
    char texts[fields][field_size];
    std::snprintf(texts[0], field_size, "%s (%s)", trophy->get_dvalue("species_name", ""),
                  trophy->get_dvalue("type_name", ""));
    const i32 t = trophy->get_int("kill_time", 0);
    // kill_time is split as seconds: 3725 gives "01:02:05".
    std::snprintf(texts[1], field_size, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    strncpy_term(texts[2], trophy->get_dvalue("kill_time_human", ""), field_size);
    strncpy_term(texts[3], trophy->get_dvalue("shoot_by", ""), field_size);
    strncpy_term(texts[4], trophy->get_dvalue("kill_zone", ""), field_size);
    (void)checked_format(texts[5], field_size, "@@g_tr_weight@@", {trophy->get_real("weight", 0.0f)});
    std::snprintf(texts[6], field_size, "%.2f", static_cast<double>(trophy->get_real("score", 0.0f)));
    antler_text(trophy, "left_antler", texts[7], field_size);
    antler_text(trophy, "right_antler", texts[8], field_size);
    (void)checked_format(texts[9], field_size, "@@g_tr_dist@@",
                         {trophy->get_real("shoot_distance", 0.0f) * tournament_yards_per_unit});
    strncpy_term(texts[10], trophy->get_dvalue("num_this_hits", "0"), field_size);

    // Each translated field is added while it is shorter than the room left; a "|" follows while
    // two characters of room remain. Once something did not fit, nothing more is added.
    u32 room = (size < tournament_trophy_size ? size : tournament_trophy_size) - 1;
    u32 length = 0;
    for (u32 i = 0; i < fields; ++i) {
        // Measured after translation, since that may change a field's length.
        char translated[field_size];
        (void)lcl_translate(texts[i], translated, static_cast<i32>(sizeof translated));
        const u32 n = static_cast<u32>(std::strlen(translated));
        // A text exactly as long as the room is refused too. From 1023, a field of 100 characters
        // and its bar leave 922.
        if (n < room) {
            std::memcpy(out + length, translated, n);
            length += n;
            room -= n;
        } else {
            host->error("%s", overflow_message);
            // With no room, even an empty later field fails the test above, so nothing can follow
            // a gap.
            room = 0;
        }
        if (i + 1 == fields) break;
        if (room >= 2) {
            out[length++] = '|';
            room -= 1;
        } else {
            host->error("%s", overflow_message);
            room = 0;
        }
    }
    // Each addition was smaller than the room left, so length stays below the starting room and
    // the terminator fits.
    out[length] = '\0';
}

bool tournament_score_string(i32 tournament_id, i32 score, const def_obj_t* trophies, char* out, u32 size)
{
    if (!out || !size) return false;
    std::memset(out, 0, size);
    // Zeroed, so that absent trophies print as empty fields: one trophy gives "7|120|1|<text>||".
    char texts[tournament_score_trophies][tournament_trophy_size] = {};
    i32 taken = 0;
    for (i32 i = 0; trophies && i < trophies->count() && taken < tournament_score_trophies; ++i)
        tournament_trophy_text(trophies->get(i), texts[taken++], tournament_trophy_size);
    // Three texts of 1023 characters, three numbers of up to 11 and five bars make 3107
    // characters, so this line is not cut.
    char plain[tournament_line_size];
    std::snprintf(plain, sizeof plain, "%d|%d|%d|%s|%s|%s", tournament_id, score, taken, texts[0], texts[1], texts[2]);
    cipher_key_t* key = cipher_key_gen(cipher_default_key_number);
    // The terminator is enciphered with the text, because the reader searches the deciphered block
    // as a C string.
    cipher_buf_t* block = key ? cipher_buf(plain, static_cast<u32>(std::strlen(plain) + 1), key) : nullptr;
    cipher_key_free(key);
    if (!block) {
        host->error("[mtournamenthdl.cpp:_build_score_string] no memory to encipher the score");
        return false;
    }
    // Doubled in 64 bits, so the product cannot wrap. For 4096 bytes of out, a block of 2047 bytes
    // fits (4094 letters and the terminator), while one of 2048 is refused.
    const bool fits = 2ull * block->length < size;
    if (!fits) {
        host->error("[mtournamenthdl.cpp:_build_score_string] buffer too small");
    } else {
        tournament_letters_of(reinterpret_cast<const u8*>(block->data), block->length, out);
    }
    cipher_buf_free(block);
    return fits;
}

i32 tournament_read_score(const char* path)
{
    char score_path[tournament_path_size];
    if (!tournament_score_path(path, score_path, sizeof score_path)) return 0;
    const tournament_general_t t = tournament_read_general(path);
    if (t.id == -1) return 0;
    const i32 file = host->_vfs_open(score_path, vfs_rdonly, file_mode);
    // No score file yet is an ordinary case and is not reported.
    if (file < 0) return 0;
    const i64 size = host->vfs_fstat(file);
    if (size < 0) {
        host->error("[mtournamentshdl_t::get_score] failed to fstat %s (%s)", score_path, last_error_text());
        (void)host->vfs_close(file);
        return 0;
    }
    // A file over the limit is not read: text stays null, so the failure branch below serves the
    // size, memory and read errors alike.
    const u32 want = size <= static_cast<i64>(score_file_max) ? static_cast<u32>(size) : 0u;
    char* text = size <= static_cast<i64>(score_file_max) ? static_cast<char*>(host->mem_sys_alloc(want + 1u)) : nullptr;
    const bool read = text && host->vfs_read(file, text, static_cast<i32>(want)) == static_cast<i32>(want);
    (void)host->vfs_close(file);
    if (!read) {
        // The size is tested before the pointer, as text is null for a file that is too large as
        // well.
        host->error("[mtournamentshdl_t::get_score] failed to read %s (%s)", score_path,
                    size > static_cast<i64>(score_file_max) ? "file too large" : !text ? "out of memory" : last_error_text());
        host->mem_sys_free(text);
        return 0;
    }
    text[want] = '\0';
    // The first line that is not a comment; blank lines are passed over too.
    text_parser_t parser;
    parser.set_buffer(text, want);
    char line[tournament_line_size];
    i32 length = 0;
    while ((length = parser.read_line(line, sizeof line)) == 0) {}
    host->mem_sys_free(text);
    // A negative length ends the loop above without a score line having been found.
    if (length < 0) return 0;
    // A line holds at most 4095 letters, which make 2047 bytes.
    u8 bytes[tournament_line_size / 2];
    const u32 count = tournament_bytes_of(line, bytes);
    cipher_buf_t* plain = decipher_buf(bytes, count, nullptr);
    if (!plain) return 0;
    i32 score = 0;
    // The bars point into the block, so it is freed after the score is taken.
    const char* first_bar = std::strchr(plain->data, '|');
    const char* second_bar = first_bar ? std::strchr(first_bar + 1, '|') : nullptr;
    if (first_bar) {
        // In "7|120|1|..." the leading 7 must match this tournament's id; 120 is then read from
        // behind the first bar. The second bar must exist, or the score could be a cut number.
        if (v_atoi(plain->data) != t.id || !second_bar)
            host->error("[mtournamentshdl_t::get_score] invalid score file %s [2]", score_path);
        else
            score = v_atoi(first_bar + 1);
    }
    cipher_buf_free(plain);
    return score;
}

bool tournament_write_score(const char* path, i32 score, const def_obj_t* trophies)
{
    char score_path[tournament_path_size];
    if (!tournament_score_path(path, score_path, sizeof score_path)) {
        host->error("[mtournamentshdl_t::save_score] not a tournament file: %s", path ? path : "");
        return false;
    }
    // An equal score is turned away without a report. With nothing stored the reader gives 0, so a
    // first score must be above zero.
    if (score <= tournament_read_score(path)) return false;
    const tournament_general_t t = tournament_read_general(path);
    // The reader's 0 also stands for an invalid tournament file, so the id is tested again here
    // and reported.
    if (t.id == -1) {
        host->error("[mtournamentshdl_t::get_score] invalid tournament file %s", path);
        return false;
    }
    // The whole text first: a score line that cannot be built keeps the stored score.
    char line[tournament_line_size];
    if (!tournament_score_string(t.id, score, trophies, line, sizeof line)) return false;
    // Comment lines: "#" and a translation. The heading's translation is a format of the
    // tournament's name and score, checked against them since it comes from the data.
    char heading[tournament_line_size] = "#", begin[tournament_line_size] = "#", end[tournament_line_size] = "#";
    (void)checked_format(heading + 1, sizeof heading - 1, "@@g_to_scoretournament@@", {t.name, score});
    (void)lcl_translate("@@g_to_scorebeginstring@@", begin + 1, static_cast<i32>(sizeof begin - 1));
    (void)lcl_translate("@@g_to_scoreendstring@@", end + 1, static_cast<i32>(sizeof end - 1));

    char temporary[temporary_size];
    std::snprintf(temporary, sizeof temporary, "%s.tmp", score_path);
    // Truncation discards what an interrupted earlier write may have left under this name.
    const i32 file = host->_vfs_open(temporary, vfs_wronly | vfs_creat | vfs_trunc, file_mode);
    if (file < 0) {
        host->error("[mtournamentshdl_t::get_score] failed to create %s (%s)", score_path, last_error_text());
        return false;
    }
    // The chain stops at the first line that fails. Of the five lines, the reader takes the
    // fourth; the others start with "#".
    bool written = write_line(file, heading) && write_line(file, "#") && write_line(file, begin) &&
                   write_line(file, line) && write_line(file, end);
    // A close that fails counts as a failed write, so the rename below does not put a doubtful
    // file over the old one.
    if (host->vfs_close(file) != 0) written = false;
    if (written && host->vfs_rename(temporary, score_path) != 0) written = false;
    if (!written) {
        host->error("[mtournamentshdl_t::save_score] cannot write %s (%s)", score_path, last_error_text());
        (void)host->vfs_unlink(temporary);
    }
    return written;
}
