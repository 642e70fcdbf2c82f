// The PML service's start, stop and localisation switch.
#include "tolv/pml.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tolv/lcl.h"

namespace {

// Answers for g_ok alone; every other key gets null.
const char* upper_texts(const char* key)
{
    return std::strcmp(key, "g_ok") == 0 ? "OK" : nullptr;
}

class pml_t : public testing::Test {
protected:
    void SetUp() override
    {
        // The text callback is set before pml_init, and TearDown undoes the two in reverse order.
        lcl_api_request();
        lcl_callback(&upper_texts);
        ASSERT_TRUE(pml_init());
    }
    void TearDown() override
    {
        pml_shutdown();
        lcl_api_release();
    }
};

TEST_F(pml_t, text_is_translated_only_while_localised)
{
    char out[32];
    pml_prepare_text("<b>@@g_ok@@</b>", out, sizeof out);
    EXPECT_STREQ(out, "<b>@@g_ok@@</b>");
    // The switch returns the previous state, so this first call yields false, and a caller can
    // save that result to restore it later.
    EXPECT_FALSE(pml_localized(true));
    // The result is the length without the terminator: 3 for <b>, 2 for OK, 4 for </b>.
    EXPECT_EQ(pml_prepare_text("<b>@@g_ok@@</b>", out, sizeof out), 9);
    EXPECT_STREQ(out, "<b>OK</b>");
    // Switched off for one rendering and back, as the input line does.
    const bool was = pml_localized(false);
    pml_prepare_text("@@g_ok@@", out, sizeof out);
    EXPECT_STREQ(out, "@@g_ok@@");
    EXPECT_TRUE(was);
    EXPECT_FALSE(pml_localized(was));
    EXPECT_TRUE(pml_is_localized());
}

TEST_F(pml_t, shutdown_turns_localisation_off_and_ignores_it_until_started)
{
    pml_localized(true);
    pml_shutdown();
    EXPECT_FALSE(pml_is_running());
    EXPECT_FALSE(pml_is_localized());
    EXPECT_FALSE(pml_localized(true));
    EXPECT_FALSE(pml_is_localized());
    char out[4];
    // The full length, 8, is returned although four bytes hold only three characters and the
    // terminator.
    EXPECT_EQ(pml_prepare_text("@@g_ok@@", out, sizeof out), 8);
    EXPECT_STREQ(out, "@@g");
}

}  // namespace
