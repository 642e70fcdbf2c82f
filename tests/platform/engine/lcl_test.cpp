// The localisation service: "@@key@@" replacement, cutting, and the counted users that keep the
// game's callback.
#include "tolv/lcl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine_guard.h"

namespace {

// The game's texts for the tests: null for a key it does not know.
const char* test_texts(const char* key)
{
    struct text_t {
        const char* key;
        const char* text;
    };
    static const text_t texts[] = {
        {"g_ht_died", "You died"}, {"g_en_05", "5"}, {"g_en_am", " am"}, {"empty", ""},
        {"loop", "@@g_ht_died@@"}, {"utf", "Gr\xC3\xBC\xC3\x9F" "e"},
    };
    // The first equal key wins. The text for "empty" is a non-null "", so that key is known and
    // replaced by nothing, unlike a key that gives null.
    for (const text_t& t : texts)
        if (std::strcmp(t.key, key) == 0) return t.text;
    // Like the game's callback for a key it lacks: the key itself.
    if (std::strncmp(key, "echo", 4) == 0) return key;
    // Null tells the service that the key is unknown, and it then keeps the key with its marks:
    // "@@nope@@" stays whole, while an echoed "@@echo_me@@" loses its marks and becomes "echo_me".
    return nullptr;
}

// A service with one user and the test texts; given back at the end.
class lcl_fixture_t : public testing::Test {
protected:
    // The request has to come first: lcl_callback is refused while the service has no user.
    void SetUp() override
    {
        lcl_api_request();
        lcl_callback(&test_texts);
    }
    void TearDown() override
    {
        // Taken away while this fixture still counts as a user, before the release below. The
        // count of 0 then shows that the test left no request of its own open.
        lcl_callback(nullptr);
        lcl_api_release();
        EXPECT_EQ(lcl_api_users(), 0);
    }
};

struct translate_case_t {
    const char* name;
    const char* text;
    const char* expected;
};

// One character over the limit. It stands above the table because objects in one file are
// initialised in order, and the table keeps pointers into this string, which therefore has to
// outlive the tests.
const std::string long_key = "@@" + std::string(lcl_max_key + 1, 'k') + "@@";

const translate_case_t translate_cases[] = {
    {"plain_text_is_copied", "hello", "hello"},
    {"a_key_alone", "@@g_ht_died@@", "You died"},
    {"a_key_inside_text", "Oh. @@g_ht_died@@!", "Oh. You died!"},
    {"two_keys_side_by_side", "@@g_en_05@@@@g_en_am@@", "5 am"},
    {"an_unknown_key_stays", "x @@nope@@ y", "x @@nope@@ y"},
    {"an_unclosed_pair_stays", "50 @@g_ht_died", "50 @@g_ht_died"},
    {"an_empty_key_stays", "@@@@", "@@@@"},
    {"at_signs_around_blanks_are_text", "mail @@ noon @@g_en_05@@", "mail @@ noon 5"},
    {"a_third_at_sign_is_text", "@@@g_en_05@@", "@5"},
    {"an_empty_text_replaces", "[@@empty@@]", "[]"},
    {"a_replacement_is_not_translated_again", "@@loop@@", "@@g_ht_died@@"},
    {"an_answer_that_is_the_key_itself", "<@@echo_me@@>", "<echo_me>"},
    {"a_key_longer_than_the_limit_stays", long_key.c_str(), long_key.c_str()},
};

// Joins the fixture with the parameter, so each case gets its own request and callback.
class lcl_translate_t : public lcl_fixture_t, public testing::WithParamInterface<translate_case_t> {};

TEST_P(lcl_translate_t, replaces_keys)
{
    const translate_case_t& c = GetParam();
    char out[512];
    // With no zero byte in the buffer beforehand, the comparison below can pass only if the call
    // wrote the terminator itself.
    std::memset(out, '#', sizeof out);
    const i32 length = lcl_translate(c.text, out, sizeof out);
    EXPECT_STREQ(out, c.expected);
    EXPECT_EQ(length, static_cast<i32>(std::strlen(c.expected)));
}
INSTANTIATE_TEST_SUITE_P(cases, lcl_translate_t, testing::ValuesIn(translate_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The capacity counts the terminator, so 6 leaves room for five bytes: "You died" becomes "You d".
// The length is still that of the whole text, 8, which lets a caller notice the cut.
struct cut_case_t {
    const char* name;
    const char* text;
    i32 size;             // capacity handed over
    const char* expected;
    i32 length;           // whole translation
};

// "Gr\xC3\xBC\xC3\x9Fe" is G r (u umlaut: 2 bytes) (sharp s: 2 bytes) e, 7 bytes.
const cut_case_t cut_cases[] = {
    {"cut_after_five_bytes", "@@g_ht_died@@", 6, "You d", 8},
    {"exact_fit", "@@g_ht_died@@", 9, "You died", 8},
    {"cut_inside_a_two_byte_character", "@@utf@@", 4, "Gr", 7},
    {"cut_after_a_whole_character", "@@utf@@", 5, "Gr\xC3\xBC", 7},
    {"cut_inside_the_second_character", "@@utf@@", 6, "Gr\xC3\xBC", 7},
    {"room_for_the_terminator_only", "@@utf@@", 1, "", 7},
    {"cut_inside_a_kept_key", "ab @@nope@@", 6, "ab @@", 11},
};

// A character that does not fit whole is dropped. For "@@utf@@" a capacity of 4 leaves three
// bytes, G, r and half of the u umlaut, so the result is "Gr"; a capacity of 5 takes the full
// character.
class lcl_translate_cut_t : public lcl_fixture_t, public testing::WithParamInterface<cut_case_t> {};

TEST_P(lcl_translate_cut_t, terminates_and_keeps_whole_characters)
{
    const cut_case_t& c = GetParam();
    char out[32];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(lcl_translate(c.text, out, c.size), c.length);
    EXPECT_STREQ(out, c.expected);
    // The first byte behind the capacity. The largest size in the table is 9, so the index stays
    // inside the 32 bytes.
    EXPECT_EQ(out[c.size], '#') << "wrote past the capacity";
}
INSTANTIATE_TEST_SUITE_P(cases, lcl_translate_cut_t, testing::ValuesIn(cut_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(lcl_fixture_t, measures_without_a_buffer_and_reads_null_as_empty)
{
    // A null buffer with capacity 0 only measures: the 8 bytes of "You died".
    EXPECT_EQ(lcl_translate("@@g_ht_died@@", nullptr, 0), 8);
    char out[4] = "xyz";
    EXPECT_EQ(lcl_translate(nullptr, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}

TEST(lcl_users_t, the_callback_lives_only_while_the_service_is_requested)
{
    engine_guard_t guard;
    char out[64];
    EXPECT_EQ(lcl_callback(&test_texts), nullptr);   // no user: refused
    EXPECT_EQ(log_count(msg_error, "[lcl] lcl_callback without lcl_api_request"), 1);
    lcl_translate("@@g_ht_died@@", out, sizeof out);
    EXPECT_STREQ(out, "@@g_ht_died@@");

    lcl_api_request();
    // Requests are counted, so the first release below leaves the callback in place and only the
    // second one drops it.
    lcl_api_request();
    lcl_callback(&test_texts);
    lcl_api_release();
    lcl_translate("@@g_ht_died@@", out, sizeof out);
    EXPECT_STREQ(out, "You died");                   // one user left
    lcl_api_release();
    lcl_translate("@@g_ht_died@@", out, sizeof out);
    EXPECT_STREQ(out, "@@g_ht_died@@");              // the last user took the callback away
    lcl_api_request();
    lcl_translate("@@g_ht_died@@", out, sizeof out);
    EXPECT_STREQ(out, "@@g_ht_died@@");              // and it does not come back by itself
    EXPECT_EQ(lcl_callback(nullptr), nullptr);
    lcl_api_release();

    // One release too many is reported and leaves the count at 0 instead of taking it below.
    lcl_api_release();
    EXPECT_EQ(log_count(msg_error, "[lcl] lcl_api_release without a request"), 1);
    EXPECT_EQ(lcl_api_users(), 0);
}

}  // namespace
