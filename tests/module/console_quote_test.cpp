// One console word out of any path: the quoted text for a table of awkward names, the refusals,
// and the console's own parser reading the word back as the very text it came from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "module/module.h"
#include "platform/host/host.h"
#include "testkit/testkit.h"

namespace {

std::vector<std::string> quote_words;   // the words of the last run of "quote_probe"

void quote_probe_record()
{
    quote_words.clear();
    for (i32 i = 0; i < tw_cmd_argc(); ++i) quote_words.emplace_back(tw_cmd_argv(i));
}

cmd_t quote_probe = {"quote_probe", &quote_probe_record, {nullptr, nullptr}};

struct quote_row_t {
    const char* in;    // the text to quote
    const char* out;   // the word written, "" when refused
    bool ok;
};

const quote_row_t quote_rows[] = {
    {"plain", "\"plain\"", true},
    {"", "\"\"", true},
    {"my mission;quit.def", "\"my mission;quit.def\"", true},
    {"a b;quit", "\"a b;quit\"", true},
    {"/missions/two  blanks.def", "\"/missions/two  blanks.def\"", true},
    {"say \"hi\"", "\"say \\\"hi\\\"\"", true},
    {"back\\slash", "\"back\\\\slash\"", true},
    {"end\\", "\"end\\\\\"", true},
    {"// not a comment", "\"// not a comment\"", true},
    {"two\nlines", "", false},
    {"carriage\rreturn", "", false},
};

TEST(console_quote, writes_one_quoted_word_or_refuses)
{
    for (const quote_row_t& r : quote_rows) {
        SCOPED_TRACE(r.in);
        char out[64];
        EXPECT_EQ(console_quote(r.in, out, sizeof out), r.ok);
        EXPECT_STREQ(out, r.out);
    }
    char out[8] = "x";
    EXPECT_TRUE(console_quote(nullptr, out, sizeof out));
    EXPECT_STREQ(out, "\"\"");
}

TEST(console_quote, refuses_what_does_not_fit_and_leaves_the_buffer_empty)
{
    // "abcd" needs six bytes and the zero: seven fit, six do not.
    char out[16];
    EXPECT_TRUE(console_quote("abcd", out, 7));
    EXPECT_STREQ(out, "\"abcd\"");
    std::memset(out, 'x', sizeof out);
    EXPECT_FALSE(console_quote("abcd", out, 6));
    EXPECT_STREQ(out, "");
    // An escaped character needs both its bytes: "ab\"" is six bytes with its quotes.
    EXPECT_FALSE(console_quote("ab\"", out, 6));
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(console_quote("ab\"", out, 7));
    EXPECT_STREQ(out, "\"ab\\\"\"");
    // Too small for the two quotes, and no buffer at all.
    EXPECT_FALSE(console_quote("", out, 2));
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(console_quote("", out, 3));
    EXPECT_FALSE(console_quote("a", nullptr, 16));
    EXPECT_FALSE(console_quote("a", out, 0));
}

TEST(console_quote, the_console_reads_the_quoted_path_back_as_one_word)
{
    host_reset_all();
    ASSERT_TRUE(tw_cmd_register_command(&quote_probe));
    for (const quote_row_t& r : quote_rows) {
        if (!r.ok) continue;
        SCOPED_TRACE(r.in);
        char word[64];
        ASSERT_TRUE(console_quote(r.in, word, sizeof word));
        const std::string line = std::string("quote_probe ") + word + " tail";
        quote_words.clear();
        tw_cmd_execute(line.c_str());
        ASSERT_EQ(quote_words.size(), 3u);
        EXPECT_EQ(quote_words[1], r.in);
        EXPECT_EQ(quote_words[2], "tail");
    }
    host_reset_all();
}

TEST(console_quote, a_command_line_takes_its_argument_as_one_word_or_nothing)
{
    char line[64];
    ASSERT_TRUE(console_command_line("start", "/missions/my mission;quit.def", line, sizeof line));
    EXPECT_STREQ(line, "start \"/missions/my mission;quit.def\"");
    // "edit" and the quoted "a b" take 11 bytes with the zero: 11 fit, 10 do not.
    EXPECT_TRUE(console_command_line("edit", "a b", line, 11));
    EXPECT_STREQ(line, "edit \"a b\"");
    std::memset(line, 'x', sizeof line);
    EXPECT_FALSE(console_command_line("edit", "a b", line, 10));
    EXPECT_STREQ(line, "");
    EXPECT_FALSE(console_command_line("edit", "two\nlines", line, sizeof line));
    EXPECT_STREQ(line, "");
    EXPECT_FALSE(console_command_line("", "x", line, sizeof line));
    EXPECT_FALSE(console_command_line(nullptr, "x", line, sizeof line));
    EXPECT_STREQ(line, "");
    EXPECT_FALSE(console_command_line("map", "x", nullptr, 16));
}

TEST(console_quote, the_console_runs_a_formed_command_with_the_whole_path_and_nothing_after_it)
{
    host_reset_all();
    ASSERT_TRUE(tw_cmd_register_command(&quote_probe));
    char line[128];
    ASSERT_TRUE(console_command_line("quote_probe", "my mission;quote_probe second", line, sizeof line));
    quote_words.clear();
    tw_cmd_execute(line);
    // One run of the command: the ';' inside the word starts no second command.
    ASSERT_EQ(quote_words.size(), 2u);
    EXPECT_EQ(quote_words[1], "my mission;quote_probe second");
    host_reset_all();
}

}  // namespace
