// The line reader of the game's small line files: comment lines are passed over, every line end
// is understood, and a line longer than the caller's buffer is cut but reported whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tolv/text_parser.h"

namespace {

// Every line read until the end, as (length, text copied) pairs.
std::vector<std::pair<i32, std::string>> all_lines(const char* text, u32 size, u32 out_size = 64)
{
    text_parser_t parser;
    parser.set_buffer(text, size);
    std::vector<std::pair<i32, std::string>> lines;
    std::vector<char> out(out_size ? out_size : 1, '#');
    for (i32 length; (length = parser.read_line(out.data(), out_size)) >= 0;)
        lines.emplace_back(length, out_size ? std::string(out.data()) : std::string());
    return lines;
}

using lines_t = std::vector<std::pair<i32, std::string>>;

TEST(text_parser_t, comment_lines_are_passed_over_and_line_ends_of_every_kind_close_a_line)
{
    struct row_t { const char* name; std::string text; lines_t lines; };
    const row_t rows[] = {
        {"crlf_file_of_the_score_layout", "#Spring: 50\r\n#\r\n#begin\r\nabcd\r\n#end\r\n", {{4, "abcd"}}},
        {"lf_and_lone_cr", "one\ntwo\rthree", {{3, "one"}, {3, "two"}, {5, "three"}}},
        {"empty_lines_are_lines", "\r\n\r\nx\r\n", {{0, ""}, {0, ""}, {1, "x"}}},
        {"hash_inside_a_line_is_text", "a#b\n #c\n", {{3, "a#b"}, {3, " #c"}}},
        {"only_comments", "#a\r\n#\r\n#b", {}},
        {"empty_text", "", {}},
        {"a_zero_byte_ends_the_text", std::string("ab\0cd\n", 6), {{2, "ab"}}},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(all_lines(r.text.data(), static_cast<u32>(r.text.size())), r.lines);
    }
}

TEST(text_parser_t, a_long_line_is_cut_to_the_buffer_and_reported_whole)
{
    const std::string text = "#c\r\n" + std::string(10, 'k') + "\r\nnext\r\n";
    EXPECT_EQ(all_lines(text.data(), static_cast<u32>(text.size()), 5), (lines_t{{10, "kkkk"}, {4, "next"}}));
    // No room at all: the lines are still counted and passed.
    EXPECT_EQ(all_lines(text.data(), static_cast<u32>(text.size()), 0), (lines_t{{10, ""}, {4, ""}}));
}

TEST(text_parser_t, the_end_answers_minus_one_with_the_output_emptied_and_set_buffer_restarts)
{
    text_parser_t parser;
    char out[8] = "stale";
    EXPECT_EQ(parser.read_line(out, sizeof out), -1);   // never given a text
    EXPECT_STREQ(out, "");
    parser.set_buffer(nullptr, 100);
    EXPECT_EQ(parser.read_line(out, sizeof out), -1);
    const char* text = "x\ny";
    parser.set_buffer(text, 3);
    EXPECT_EQ(parser.read_line(out, sizeof out), 1);
    EXPECT_EQ(parser.read_line(out, sizeof out), 1);
    EXPECT_STREQ(out, "y");
    std::strcpy(out, "stale");
    EXPECT_EQ(parser.read_line(out, sizeof out), -1);
    EXPECT_STREQ(out, "");
    parser.set_buffer(text, 3);
    EXPECT_EQ(parser.read_line(out, sizeof out), 1);
    EXPECT_STREQ(out, "x");
}

}  // namespace
