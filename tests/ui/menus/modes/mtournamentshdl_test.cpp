// The tournaments' score files: written beside the tournament only when a score beats the stored
// one, read back for the same tournament only, and never outside "/tournaments".
#include "ui/menus/modes/mtournamentshdl.h"
#include "ui/menus/modes/tournament_score.h"

#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/cipher.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/lcl.h"

namespace {

const char* score_heading = "";   // the heading's translation in the test below

class mtournamentshdl_score_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        write_file("/tournaments/spring.def", "general { tournament_id = 7 name = \"Spring\" }\n");
        write_file("/tournaments/autumn.def", "general { tournament_id = 8 name = \"Autumn\" }\n");
        write_file("/tournaments/broken.def", "rules { }\n");
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
};

TEST_F(mtournamentshdl_score_t, only_a_better_score_is_written)
{
    const char* spring = "/tournaments/spring.def";
    EXPECT_EQ(mtournamentshdl_t::get_score(spring), 0);
    def_pool_t trophies;
    ASSERT_TRUE(trophies.read_from("trophy { } trophy { }", -1, "t.def"));
    struct step_t { i32 score; bool written; i32 stored; };
    for (const step_t& s : {step_t{50, true, 50}, step_t{40, false, 50}, step_t{50, false, 50}, step_t{61, true, 61}}) {
        SCOPED_TRACE(s.score);
        EXPECT_EQ(mtournamentshdl_t::save_score(spring, s.score, trophies.get(0)), s.written);
        EXPECT_EQ(mtournamentshdl_t::get_score(spring), s.stored);
    }
    // Five lines ending in CR LF: comments round the one score line, two letters a-p a byte.
    const std::string text = read_file("/tournaments/spring.pts");
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 5u);
    for (u32 i : {0u, 1u, 2u, 4u}) EXPECT_EQ(lines[i].rfind("#", 0), 0u) << i;
    EXPECT_EQ(lines[1], "#");
    EXPECT_FALSE(lines[3].empty());
    EXPECT_EQ(lines[3].size() % 2, 0u);
    EXPECT_EQ(lines[3].find_first_not_of("abcdefghijklmnop"), std::string::npos);
    EXPECT_EQ(log_count_containing(msg_error, "[mtournamentshdl_t"), 0);
}

// A score file is the tournament's own: copied beside another tournament it counts for nothing.
TEST_F(mtournamentshdl_score_t, a_score_file_of_another_tournament_counts_nothing)
{
    ASSERT_TRUE(mtournamentshdl_t::save_score("/tournaments/spring.def", 90, nullptr));
    write_file("/tournaments/autumn.pts", read_file("/tournaments/spring.pts"));
    EXPECT_EQ(mtournamentshdl_t::get_score("/tournaments/autumn.def"), 0);
    EXPECT_EQ(log_count(msg_error, "[mtournamentshdl_t::get_score] invalid score file /tournaments/autumn.pts [2]"), 1);
    EXPECT_TRUE(mtournamentshdl_t::save_score("/tournaments/autumn.def", 1, nullptr));
    EXPECT_EQ(mtournamentshdl_t::get_score("/tournaments/autumn.def"), 1);
}

// The path comes from the game's set-up: only a tournament file of "/tournaments" gets a score
// file beside it.
TEST_F(mtournamentshdl_score_t, paths_outside_the_tournaments_and_broken_tournaments_are_refused)
{
    for (const char* path : {"/saves/unnamed.def", "/tournaments/../saves/unnamed.def", "/tournaments/a/b.def",
                             "/tournaments/spring.txt", ""}) {
        SCOPED_TRACE(path);
        host_messages_reset();
        EXPECT_FALSE(mtournamentshdl_t::save_score(path, 10, nullptr));
        EXPECT_EQ(log_count(msg_error, std::string("[mtournamentshdl_t::save_score] not a tournament file: ") + path), 1);
    }
    EXPECT_FALSE(file_exists("/saves/unnamed.pts"));
    EXPECT_FALSE(mtournamentshdl_t::save_score("/tournaments/broken.def", 10, nullptr));
    EXPECT_EQ(log_count(msg_error, "[mtournamentshdl_t::get_score] invalid tournament file /tournaments/broken.def"), 1);
    EXPECT_FALSE(file_exists("/tournaments/broken.pts"));
}

// The heading's translation is a format of the name and the score; one that asks for other
// values is written as it stands and never reads past them. Begin and end lines are plain text.
const char* score_texts(const char* key)
{
    if (std::string(key) == "g_to_scoretournament") return score_heading;
    if (std::string(key) == "g_to_scorebeginstring") return "begin 100%";
    return nullptr;
}

TEST_F(mtournamentshdl_score_t, the_translated_heading_is_filled_only_when_it_fits)
{
    lcl_api_request();
    (void)lcl_callback(&score_texts);
    struct heading_case_t { const char* translation; const char* line; };
    const heading_case_t cases[] = {
        {"Tournament %s: %d points", "#Tournament Spring: 61 points"},
        {"%s scored %5.1f%%", "#%s scored %5.1f%%"},
        {"%s %s %s", "#%s %s %s"},
    };
    i32 score = 60;
    for (const heading_case_t& c : cases) {
        SCOPED_TRACE(c.translation);
        score_heading = c.translation;
        EXPECT_TRUE(mtournamentshdl_t::save_score("/tournaments/spring.def", ++score, nullptr));
        const std::string text = read_file("/tournaments/spring.pts");
        EXPECT_EQ(text.substr(0, text.find("\r\n")), c.line);
        EXPECT_NE(text.find("\r\n#begin 100%\r\n"), std::string::npos);
    }
    lcl_api_release();
}

// ---- Letters, score line, trophy texts --------------------------------------------------------

TEST(tournament_letters, each_byte_is_two_letters_low_nibble_first_both_ways)
{
    struct row_t { u8 byte; const char* letters; };
    for (const row_t& r : {row_t{0x4F, "pe"}, row_t{0x00, "aa"}, row_t{0xFF, "pp"}, row_t{0xA1, "bk"}}) {
        SCOPED_TRACE(r.letters);
        char letters[3];
        tournament_letters_of(&r.byte, 1, letters);
        EXPECT_STREQ(letters, r.letters);
        u8 back = 0;
        EXPECT_EQ(tournament_bytes_of(r.letters, &back), 1u);
        EXPECT_EQ(back, r.byte);
    }
    u8 none = 7;
    EXPECT_EQ(tournament_bytes_of("p", &none), 0u);   // an odd last letter is no byte
    EXPECT_EQ(none, 7);
}

// The score line of a written file, deciphered as the reader does ("" when there is none).
std::string plain_score_line(const std::string& file)
{
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = file.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(file.substr(at, end - at));
    if (lines.size() != 5) return "";
    std::vector<u8> bytes(lines[3].size() / 2 + 1);
    const u32 count = tournament_bytes_of(lines[3].c_str(), bytes.data());
    cipher_buf_t* plain = decipher_buf(bytes.data(), count, nullptr);
    const std::string text = plain ? plain->data : "";
    cipher_buf_free(plain);
    return text;
}

// A trophy record of the hunt, with keys as the level writes them.
std::string trophy_record(const std::string& name, const std::string& species)
{
    return name + " { species_name = \"" + species + "\" type_name = \"buck\" kill_time = 61 kill_zone = \"heart\" }\n";
}

TEST_F(mtournamentshdl_score_t, the_score_line_names_the_count_and_at_most_three_trophies)
{
    ASSERT_TRUE(mtournamentshdl_t::save_score("/tournaments/spring.def", 50, nullptr));
    EXPECT_EQ(plain_score_line(read_file("/tournaments/spring.pts")), "7|50|0|||");

    def_pool_t trophies;
    ASSERT_TRUE(trophies.read_from(("hunt {\n" + trophy_record("t0", "First") + trophy_record("t1", "Second") +
                                    trophy_record("t2", "Third") + trophy_record("t3", "Fourth") +
                                    trophy_record("t4", "Fifth") + "}\n").c_str(),
                                   -1, "t.def"));
    ASSERT_TRUE(mtournamentshdl_t::save_score("/tournaments/spring.def", 60, trophies.get(0)));
    const std::string plain = plain_score_line(read_file("/tournaments/spring.pts"));
    EXPECT_EQ(plain.rfind("7|60|3|First (buck)|00:01:01|", 0), 0u) << plain;
    EXPECT_NE(plain.find("|Second (buck)|"), std::string::npos);
    EXPECT_NE(plain.find("|Third (buck)|"), std::string::npos);
    EXPECT_EQ(plain.find("Fourth"), std::string::npos);
    EXPECT_EQ(plain.find("Fifth"), std::string::npos);
    EXPECT_EQ(mtournamentshdl_t::get_score("/tournaments/spring.def"), 60);
}

// An equal score leaves the file as it is, byte for byte; a file of comments only is no score.
TEST_F(mtournamentshdl_score_t, an_equal_score_keeps_the_file_and_comments_alone_read_zero)
{
    ASSERT_TRUE(mtournamentshdl_t::save_score("/tournaments/spring.def", 50, nullptr));
    const std::string kept = read_file("/tournaments/spring.pts");
    EXPECT_FALSE(mtournamentshdl_t::save_score("/tournaments/spring.def", 50, nullptr));
    EXPECT_EQ(read_file("/tournaments/spring.pts"), kept);

    write_file("/tournaments/autumn.pts", "#Autumn\r\n#\r\n#begin\r\n#end\r\n");
    EXPECT_EQ(mtournamentshdl_t::get_score("/tournaments/autumn.def"), 0);
    EXPECT_EQ(log_count_containing(msg_error, ""), 0);
}

// Three trophies of long texts make a score line that does not fit its 4096 letters: nothing is
// written and the stored score stays.
TEST_F(mtournamentshdl_score_t, a_score_line_that_does_not_fit_keeps_the_old_file)
{
    ASSERT_TRUE(mtournamentshdl_t::save_score("/tournaments/spring.def", 10, nullptr));
    const std::string kept = read_file("/tournaments/spring.pts");
    const std::string long_text(250, 'x');
    std::string records;
    for (const char* name : {"a", "b", "c"})
        records += std::string(name) + " { species_name = \"" + long_text + "\" kill_time_human = \"" + long_text +
                   "\" shoot_by = \"" + long_text + "\" }\n";
    def_pool_t trophies;
    ASSERT_TRUE(trophies.read_from(("hunt {\n" + records + "}\n").c_str(), -1, "t.def"));
    EXPECT_FALSE(mtournamentshdl_t::save_score("/tournaments/spring.def", 99, trophies.get(0)));
    EXPECT_EQ(log_count(msg_error, "[mtournamenthdl.cpp:_build_score_string] buffer too small"), 1);
    EXPECT_EQ(read_file("/tournaments/spring.pts"), kept);
    EXPECT_FALSE(file_exists("/tournaments/spring.pts.tmp"));
    EXPECT_EQ(mtournamentshdl_t::get_score("/tournaments/spring.def"), 10);
}

const char* trophy_texts(const char* key)
{
    const std::string k = key;
    if (k == "g_tr_weight") return "%.1f kg";
    if (k == "g_tr_dist") return "%.1f yd";
    if (k == "g_hz_heart") return "Heart";
    return nullptr;
}

TEST_F(mtournamentshdl_score_t, a_trophy_text_shows_the_record_as_the_trophy_room_does)
{
    lcl_api_request();
    (void)lcl_callback(&trophy_texts);
    def_pool_t pool;
    ASSERT_TRUE(pool.read_from("t { species_name = \"Deer\" type_name = \"Buck\" kill_time = 3725\n"
                               "  kill_time_human = \"06/01/2026  06:12 AM\" shoot_by = \"Bob\" kill_zone = \"@@g_hz_heart@@\"\n"
                               "  weight = 80 score = 123.456 shoot_distance = 500 num_this_hits = 2\n"
                               "  left_antler { score_type = \"measured\" all_total = 150.25 simple_score = 9 }\n"
                               "  right_antler { score_type = \"simple\" simple_score = 88.5 all_total = 7 } }\n"
                               "bare { }\n",
                               -1, "t.def"));
    char text[tournament_trophy_size];
    tournament_trophy_text(pool.get(0), text, sizeof text);
    EXPECT_STREQ(text, "Deer (Buck)|01:02:05|06/01/2026  06:12 AM|Bob|Heart|80.0 kg|123.46|150.25\"|88.50|10.9 yd|2");
    // No antlers: "0" for each side.
    tournament_trophy_text(pool.get(1), text, sizeof text);
    EXPECT_STREQ(text, " ()|00:00:00||||0.0 kg|0.00|0|0|0.0 yd|0");
    lcl_api_release();
}

// A trophy's text holds 1023 characters: a field that does not fit is left out with every field
// after it, each reported.
TEST_F(mtournamentshdl_score_t, a_trophy_text_stops_at_the_first_field_that_does_not_fit)
{
    const std::string k(255, 'k');
    def_pool_t pool;
    ASSERT_TRUE(pool.read_from(("t { species_name = \"" + k.substr(0, 252) + "\" kill_time_human = \"" + k +
                                "\" shoot_by = \"" + k + "\" kill_zone = \"" + k + "\" }\n").c_str(),
                               -1, "t.def"));
    char text[tournament_trophy_size];
    tournament_trophy_text(pool.get(0), text, sizeof text);
    EXPECT_EQ(std::string(text), k.substr(0, 252) + " ()|00:00:00|" + k + "|" + k + "|");
    EXPECT_GT(log_count(msg_error, "[mtournamenthdl.cpp:_build_score_string] concat() string overflow"), 0);
}

}  // namespace
