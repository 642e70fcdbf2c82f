// The tournaments' score files: written beside the tournament only when a score beats the stored
// one, read back for the same tournament only, and never outside "/tournaments".
#include "ui/menus/modes/mtournamentshdl.h"

#include <string>
#include <vector>

#include "platform/testkit/testkit.h"
#include "tests/support/module_host.h"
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

}  // namespace
