// The hunt driver's reading of the game's texts (hunt_screen_text), on texts the hunt's screens
// and records hold after a shot, as the game wrote them: its keys come out in the shipped
// localisation's words, through the module's own localisation, and its mark-up draws nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "module/entry/game_module.h"
#include "module/entry/localisation.h"
#include "testkit/hunt_driver.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/def_pool.h"
#include "tolv/lcl.h"
#include "tolv/pml.h"

namespace {

// The look of a common text view (the scope's range line, the score window's numbers) that the
// view puts before its value: its backdrop, back to the corner, centred, the style switch.
constexpr const char* common_view =
    "<img src=/materials/2d/uidefault.mat xscale=repeat yscale=repeat color=30ffffff><ret>"
    "<align hstyle=center vstyle=center>\\y";

// A text as the game holds it (the view's look, then the text) and what a player reads, worked
// out from "/scripts/local.def".
struct screen_text_case_t {
    const char* name;
    const char* look;
    const char* text;
    const char* read;
};

const screen_text_case_t screen_text_cases[] = {
    // The HUD's message line after a head shot (the level's zone text, centred).
    {"hud_head_shot", "", "<align hstyle=center vstyle=center>@@g_lc_headshot@@</align>", "Head shot!"},
    // After a heart shot that earned two bonuses: their pictures, then the zone on a line below.
    {"hud_bonuses_above_the_zone", "",
     "<align hstyle=center vstyle=center><img src=/materials/ui/icon/b_stealth.mat><offset hshift=10>"
     "<img src=/materials/ui/icon/b_vitalheart.mat><offset hshift=10><br>@@g_lc_heartshot@@</align>",
     "Heart shot!"},
    // The scope's range line.
    {"scope_range_line", common_view, "71.7 @@g_ui_yds@@</align>", "71.7 yds"},
    // The stag's trophy record: the kill zone and the new hunter's name.
    {"trophy_kill_zone", "", "@@az_head@@", "Head"},
    {"trophy_shot_by", "", "@@g_pp_unnamed@@", "Unnamed hunter"},
    // The score window's shots and final score views.
    {"score_shots", common_view, "1</align>", "1"},
    {"score_final", common_view, "Final score: 60</align>", "Final score: 60"},
    // Two lines of a text read as one, a blank between them.
    {"two_lines", "", "@@az_heart@@<br>@@az_lungs@@", "Heart Lungs"},
    {"empty", "", "", ""},
};

// The module's localisation on the shipped "/scripts/local.def", handed to the engine's mark-up
// service as the module's start does.
class hunt_screen_text_t : public host_fixture_t, public testing::WithParamInterface<screen_text_case_t> {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table);
        std::ifstream in(TW_SOURCE_DIR "/data/scripts/local.def", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        ASSERT_TRUE(text.read_from(bytes.str().c_str(), static_cast<i32>(bytes.str().size()), "local.def"));
        local_text_pool = &text;
        lcl_api_request();
        (void)lcl_callback(&localisation_callback);
        ASSERT_TRUE(pml_init());
        (void)pml_localized(true);
    }
    void TearDown() override
    {
        pml_shutdown();
        (void)lcl_callback(nullptr);
        lcl_api_release();
        local_text_pool = nullptr;
        host_fixture_t::TearDown();
    }

    host_api_t table{};
    def_pool_t text;
};

TEST_P(hunt_screen_text_t, reads_as_a_player_reads_it)
{
    const screen_text_case_t& c = GetParam();
    EXPECT_EQ(hunt_screen_text(std::string(c.look) + c.text), c.read);
}

INSTANTIATE_TEST_SUITE_P(cases, hunt_screen_text_t, testing::ValuesIn(screen_text_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
