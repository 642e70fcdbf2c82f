// The module's localisation callback: plain keys, font variants by window size, key texts of
// impulses and commands, and its hand-over to the engine at start.
#include "module/entry/localisation.h"

#include <gtest/gtest.h>

#include <string>

#include "module/entry/game_module.h"
#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/def_pool.h"
#include "tolv/lcl.h"

namespace {

// The window whose size the tests choose: stage 1's callback hands out this context.
char fake_context;
i32 fake_width = 0;
i32 fake_height = 0;
i32 size_queries = 0;

bool fake_window_size(const gfx_fbuffer_t* context, i32* width, i32* height)
{
    ++size_queries;
    if (context != reinterpret_cast<const gfx_fbuffer_t*>(&fake_context) || fake_width == 0) return false;
    *width = fake_width;
    *height = fake_height;
    return true;
}

void* stage_context(i32 what)
{
    return what == 1 ? &fake_context : nullptr;
}

constexpr const char translate_text[] = R"(translate {
    g_hello = "Hello"
    g_empty = ""
    g_oc_primaryplussecondary = "%s or %s"
    g_oc_notrigger = "no key"
    g_crouch = "@@__key_cam_crouch@@ crouches, @@__KEY_cam_prone@@ lies down, @@g_hello@@ stays, @@__key_ unclosed"
    __other = "never shown"
    __fnt_main_x = "main x"
    __fnt_main_1200 = "main 1200"
    __fnt_main_1024 = "main 1024"
    __fnt_main_864 = "main 864"
    __fnt_main_768 = "main 768"
    __fnt_main_600 = "main 600"
    __fnt_main_480 = "main 480"
    __fnt_main_384 = "main 384"
}
)";

const inp_impulse_def_t impulses[] = {{100, "forward"}, {121, "cam_crouch"}, {122, "cam_prone"}, {156, "photopose"}, {0, nullptr}};

// Module code linked into the test with the host's functions, except the window size, and a
// localisation text in place of "/scripts/local.def".
class localisation_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table).gfx_get_window_size = &fake_window_size;
        fake_width = 0;
        fake_height = 0;
        size_queries = 0;
        ASSERT_TRUE(text.read_from(translate_text, -1, "local.def"));
        local_text_pool = &text;
        ASSERT_TRUE(tw_inp_init_input(impulses));
    }
    void TearDown() override
    {
        local_text_pool = nullptr;
        game_stage = {stage_none, 0};
        host_fixture_t::TearDown();
    }

    // Stage 1 ran and its callback gives a window of this size.
    static void window(i32 width, i32 height)
    {
        game_stage = {stage_localisation, reinterpret_cast<intptr_t>(&stage_context)};
        fake_width = width;
        fake_height = height;
    }
    static bool bind(const char* trigger, const char* impulse)
    {
        return tw__inp_bind_impulse(tw__inp_get_trigger_name(trigger), tw__inp_get_impulse_name(impulse));
    }

    host_api_t table{};
    def_pool_t text;
};

// ---------------------------------------------------------------------------------------------
// Plain keys

TEST_F(localisation_t, a_key_gives_its_translation_or_itself)
{
    EXPECT_STREQ(localisation_callback("g_hello"), "Hello");
    EXPECT_STREQ(localisation_callback("G_HELLO"), "Hello");
    EXPECT_STREQ(localisation_callback("g_empty"), "g_empty");
    EXPECT_STREQ(localisation_callback("g_missing"), "g_missing");
}

TEST_F(localisation_t, without_the_text_or_its_translate_object_every_key_stays)
{
    for (const char* key : {"g_hello", "__fnt_main", "__key_screenshot"}) {
        SCOPED_TRACE(key);
        local_text_pool = nullptr;
        EXPECT_STREQ(localisation_callback(key), key);
        def_pool_t other;
        ASSERT_TRUE(other.read_from("strings { g_hello = \"Hello\" }", -1, "other"));
        local_text_pool = &other;
        EXPECT_STREQ(localisation_callback(key), key);
        local_text_pool = &text;
    }
}

TEST_F(localisation_t, other_double_underscore_keys_stay_even_with_a_translation)
{
    EXPECT_STREQ(localisation_callback("__other"), "__other");
    EXPECT_STREQ(localisation_callback("__"), "__");
}

// ---------------------------------------------------------------------------------------------
// Fonts

struct font_case_t {
    const char* name;
    i32 width, height;   // pixels
    const char* text;    // the variant's translation
};

const font_case_t font_cases[] = {
    {"wide_720_uses_x", 1280, 720, "main x"},
    {"above_1200_uses_x", 2560, 1600, "main x"},
    {"exactly_1200", 1920, 1200, "main 1200"},
    {"1280_by_1024", 1280, 1024, "main 1024"},
    {"just_below_1200", 1600, 1199, "main 1024"},
    {"864", 1152, 864, "main 864"},
    {"768", 1024, 768, "main 768"},
    {"1280_wide_but_800_high", 1280, 800, "main 768"},
    {"800_by_600", 800, 600, "main 600"},
    {"640_by_480", 640, 480, "main 480"},
    {"640_by_400", 640, 400, "main 384"},
};

class localisation_font_t : public localisation_t, public testing::WithParamInterface<font_case_t> {};

TEST_P(localisation_font_t, window_height_chooses_the_variant)
{
    const font_case_t& c = GetParam();
    window(c.width, c.height);
    EXPECT_STREQ(localisation_callback("__fnt_main"), c.text);
    EXPECT_STREQ(localisation_callback("__FNT_main"), c.text);
}
INSTANTIATE_TEST_SUITE_P(cases, localisation_font_t, testing::ValuesIn(font_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(localisation_t, fonts_resolve_for_768_lines_when_no_window_can_be_asked)
{
    fake_width = 640;
    fake_height = 400;
    game_stage = {stage_none, 0};                // before any stage: no window is asked
    EXPECT_STREQ(localisation_callback("__fnt_main"), "main 768");
    EXPECT_EQ(size_queries, 0);
    game_stage = {stage_game, 0};                // the game client has no render context yet
    EXPECT_STREQ(localisation_callback("__fnt_main"), "main 768");
    game_stage = {stage_localisation, 0};        // stage 1 without a callback
    EXPECT_STREQ(localisation_callback("__fnt_main"), "main 768");
    window(0, 0);                                // the host cannot tell the size
    EXPECT_STREQ(localisation_callback("__fnt_main"), "main 768");
    EXPECT_EQ(size_queries, 1);
}

TEST_F(localisation_t, a_font_without_its_variant_stays_as_the_key)
{
    window(800, 600);
    EXPECT_STREQ(localisation_callback("__fnt_small"), "__fnt_small");
}

// ---------------------------------------------------------------------------------------------
// Key texts

TEST_F(localisation_t, one_bound_trigger_shows_its_name)
{
    ASSERT_TRUE(bind("w", "forward"));
    EXPECT_STREQ(localisation_callback("__key_forward"), "[W]");
    ASSERT_TRUE(tw__inp_bind_command(tw__inp_get_trigger_name("grave"), "console", true));
    EXPECT_STREQ(localisation_callback("__KEY_console"), "[Backquote]");
}

// A translation names the keys of an action through "@@__key_<name>@@": each is filled in from
// the bindings at the time it is asked for; other keys and an unclosed one stay as written.
TEST_F(localisation_t, a_translation_names_the_keys_bound_to_the_actions_it_names)
{
    ASSERT_TRUE(bind("f2", "cam_crouch"));
    ASSERT_TRUE(bind("f3", "cam_prone"));
    EXPECT_STREQ(localisation_callback("g_crouch"), "[F2] crouches, [F3] lies down, @@g_hello@@ stays, @@__key_ unclosed");
    ASSERT_TRUE(bind("c", "cam_crouch"));
    EXPECT_STREQ(localisation_callback("g_crouch"), "[F2 or C] crouches, [F3] lies down, @@g_hello@@ stays, @@__key_ unclosed");
}

TEST_F(localisation_t, two_bound_triggers_are_joined_by_their_translation)
{
    ASSERT_TRUE(bind("uarrow", "forward"));
    ASSERT_TRUE(bind("w", "forward"));
    ASSERT_TRUE(bind("s", "forward"));   // a third is not shown
    EXPECT_STREQ(localisation_callback("__key_forward"), "[Up arrow or W]");
}

TEST_F(localisation_t, unbound_names_fall_back_to_the_default_keys_then_to_no_key)
{
    struct row_t {
        const char* key;
        const char* text;
    };
    const row_t rows[] = {
        {"__key_screenshot", "[F12]"},   // a command with no key bound: trigger 88
        {"__key_ingamemenu", "[Escape]"},
        {"__key_ingamescore", "[F5]"},
        {"__key_GamePause", "[Pause]"},
        {"__key_mapmarkset", "[F7]"},
        {"__key_mapmarkclr", "[F8]"},
        {"__key_photopose", "[no key]"},  // an impulse without triggers
        {"__key_nothing", "[no key]"},    // in none of the lists
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_STREQ(localisation_callback(row.key), row.text);
    }
    def_pool_t bare;
    ASSERT_TRUE(bare.read_from("translate { g_hello = \"Hello\" }", -1, "bare"));
    local_text_pool = &bare;
    EXPECT_STREQ(localisation_callback("__key_nothing"), "[g_oc_notrigger]");
}

// The joining text comes from a data file: a text with conversions other than %s and %% is shown
// as it stands (reported once) and never reads arguments, and the joined names are cut at 511
// characters.
TEST_F(localisation_t, a_hostile_or_long_joining_text_is_safe)
{
    ASSERT_TRUE(bind("w", "forward"));
    ASSERT_TRUE(bind("s", "forward"));
    def_pool_t hostile;
    ASSERT_TRUE(hostile.read_from("translate { g_oc_primaryplussecondary = \"%n%s%d%%%s%s%x\" }", -1, "hostile"));
    local_text_pool = &hostile;
    EXPECT_STREQ(localisation_callback("__key_forward"), "[%n%s%d%%%s%s%x]");
    EXPECT_STREQ(localisation_callback("__key_forward"), "[%n%s%d%%%s%s%x]");
    EXPECT_EQ(log_count_containing(msg_warning, "\"%n%s%d%%%s%s%x\" does not fit its values"), 1);

    def_pool_t long_text;
    const std::string filler(600, 'x');
    const std::string def = "translate { g_oc_primaryplussecondary = \"%s " + filler + "\" }";
    ASSERT_TRUE(long_text.read_from(def.c_str(), -1, "long"));
    local_text_pool = &long_text;
    const std::string expected = "[W " + filler.substr(0, 511 - 2) + "]";
    EXPECT_EQ(std::string(localisation_callback("__key_forward")), expected);
}

// ---------------------------------------------------------------------------------------------
// Hand-over at start

class localisation_loaded_t : public module_fixture_t {};

TEST_F(localisation_loaded_t, start_hands_the_callback_to_the_engine_until_shutdown)
{
    write_file("/scripts/local.def", "translate { g_hello = \"Hello\" }\n");
    ASSERT_TRUE(load_module());
    ASSERT_TRUE(ops->bind(host_module()));
    ASSERT_TRUE(ops->start());
    ASSERT_TRUE(ops->stage(0, 0, 1, 0));
    char out[64];
    lcl_translate("<@@g_hello@@> @@g_missing@@", out, sizeof out);
    EXPECT_STREQ(out, "<Hello> g_missing");
    shutdown();
    EXPECT_EQ(lcl_api_users(), 0);
    lcl_translate("@@g_hello@@", out, sizeof out);
    EXPECT_STREQ(out, "@@g_hello@@");
}

}  // namespace
