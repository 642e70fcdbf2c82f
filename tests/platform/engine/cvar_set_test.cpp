// cvar_t::set: a variable set from code goes through the console's callback and keeps any text
// whole.
#include <string>

#include "testkit/testkit.h"
#include "tolv/console.h"

namespace {

bool refuse_negative(cvar_t*, const char* value)
{
    // Returning false refuses the new value. Only a leading minus sign counts, and the text is not
    // parsed as a number.
    return value[0] != '-';
}

// volume goes through the callback, label has none and so takes free text. Both records are shared
// by all tests here, and each test expects to start from the default texts given in these lines.
cvar_t volume = {"t_volume", "0.5", cvar_real, &refuse_negative, cvar_archive, nullptr, nullptr, 0, nullptr, {}};
cvar_t label = {"t_label", "none", cvar_text, nullptr, cvar_archive, nullptr, nullptr, 0, nullptr, {}};

class cvar_set_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        ASSERT_TRUE(tw__cvar_register_variable(&volume, 0));
        ASSERT_TRUE(tw__cvar_register_variable(&label, 0));
    }
};

TEST_F(cvar_set_t, the_callback_decides_and_a_refusal_keeps_the_value)
{
    EXPECT_TRUE(cvar_t::set(&volume, "0.25"));
    EXPECT_STREQ(cvar_t::get_value(&volume), "0.25");
    EXPECT_FALSE(cvar_t::set(&volume, "-1"));
    EXPECT_STREQ(cvar_t::get_value(&volume), "0.25");
}

TEST_F(cvar_set_t, any_text_stays_one_value_and_runs_nothing)
{
    // These hold the characters a console line would treat as separators, quotes or escapes. The
    // last tries to close its quotes and set t_volume to 9, which the final check on volume would
    // reveal.
    const char* texts[] = {"two words", "a;quit", "say \"hi\"", "back\\slash", "x\" ; set t_volume 9 ; \""};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(cvar_t::set(&label, text));
        EXPECT_STREQ(cvar_t::get_value(&label), text);
    }
    EXPECT_STREQ(cvar_t::get_value(&volume), "0.5");
}

TEST_F(cvar_set_t, line_breaks_and_unregistered_records_are_refused)
{
    EXPECT_FALSE(cvar_t::set(&label, "two\nlines"));
    EXPECT_STREQ(cvar_t::get_value(&label), "none");
    // This record is never registered, so set has to refuse it and report its name.
    cvar_t stray = {"t_stray", "1", cvar_integer, nullptr, 0, nullptr, nullptr, 0, nullptr, {}};
    EXPECT_FALSE(cvar_t::set(&stray, "2"));
    EXPECT_EQ(log_count(msg_error, "[cvar] t_stray is not registered"), 1);
}

// A variable the host does not know has no record; reading it gives no value, not a crash.
TEST_F(cvar_set_t, an_unknown_variable_reads_as_no_value)
{
    EXPECT_EQ(cvar_t::get_value(tw_cvar_get("t_never_registered")), nullptr);
}

}  // namespace
