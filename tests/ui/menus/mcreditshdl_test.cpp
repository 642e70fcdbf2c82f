// The credits on their shipped layout, with the window's height and the frame time the test
// gives: the text keeps its speed in reference units at any window size and stands on whole
// pixels, wraps once it has run past the screen, restarts when shown again, and a key or mouse
// release returns to the main menu.
#include "tests/support/gcc_bounds_warnings.h"
#include "ui/menus/mcreditshdl.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/entity_reg.h"
#include "ui/menus/menus.h"

namespace {

i32 credits_window_height = 768;             // pixels the fake window has
constexpr f32 credits_frame = 1.0f / 60.0f;  // s a frame

bool credits_window_size(const gfx_fbuffer_t*, i32* width, i32* height)
{
    *width = credits_window_height * 4 / 3;
    *height = credits_window_height;
    return true;
}
float credits_lastdelta()
{
    return credits_frame;
}

const entity_reg_t credits_regs[] = {
    tk_entity_reg<mcreditshdl_t>("ui.handler.menu.credits"),
    tk_entity_reg<basehdl_t>("ui.test.credits_main"),
    tk_entity_reg<ui_text_t>("ui.comp.text"),
};

class mcreditshdl_screen_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        host_api_t& bound = module_bind_host_table(&table);
        bound.gfx_get_window_size = &credits_window_size;
        bound.sys_get_lastdelta = &credits_lastdelta;
        credits_window_height = 768;
        for (const entity_reg_t& r : credits_regs) ASSERT_TRUE(entity_register(&r));
        TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
        std::ifstream in(std::string(TW_SOURCE_DIR) + "/data/ui/mcredits.esc", std::ios::binary);
        TW_GCC_BOUNDS_WARNINGS_ON
        std::stringstream layout;
        layout << in.rdbuf();
        ASSERT_NE(layout.str().find("ui.handler.menu.credits"), std::string::npos);
        write_file("/ui/mcredits.esc", layout.str());
        write_file("/ui/mmain.esc", "entity \"ui.test.credits_main\" { }\n");
    }
    void TearDown() override
    {
        ui_wremove_all();
        for (const entity_reg_t& r : credits_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

    void open()
    {
        main_item = ui_winsert("menu", "main", 0, "/ui/mmain.esc", false);
        ASSERT_NE(main_item, nullptr);
        credits_item = ui_winsert("menu", "credits", 2, "/ui/mcredits.esc", true);
        window = ui_window_of(credits_item);
        ASSERT_NE(window, nullptr);
        credits = dynamic_cast<mcreditshdl_t*>(window->get_handler());
        ASSERT_NE(credits, nullptr);
        text = window->root->find_component(mcredits_text_view, false);
        ASSERT_NE(text, nullptr);
    }
    // The text's screen position: its top edge, downward from the screen's top.
    f32 top() const
    {
        f32 x = 0.0f, y = 0.0f;
        text->position(&x, &y);
        return y;
    }

    host_api_t table;
    c_item_t* main_item = nullptr;      // the window registry's
    c_item_t* credits_item = nullptr;
    ui_window_t* window = nullptr;
    mcreditshdl_t* credits = nullptr;
    ui_view_t* text = nullptr;
};

// Two seconds at 50 units a second are 100 reference units at every window height; each frame
// the text stands on a whole pixel (768 / height reference units), within half a pixel of where
// the exact distance puts it. Rounding the position itself every frame would run 60 pixels a
// second whatever the size: 100 units at 768 pixels, but 128 at 600.
TEST_F(mcreditshdl_screen_t, the_text_runs_equal_reference_distances_on_whole_pixels_at_any_height)
{
    open();
    for (const i32 height : {768, 600, 1080, 480}) {
        SCOPED_TRACE(height);
        credits_window_height = height;
        ASSERT_TRUE(ui_whide(credits_item));
        ASSERT_TRUE(ui_wshow(credits_item, 0));
        EXPECT_EQ(top(), -text->rect.height()) << "the showing starts from the beginning";
        const f32 from = top();
        const f32 pixel = 768.0f / static_cast<f32>(height);
        for (int frame = 1; frame <= 120; ++frame) {
            frames(1);
            const f32 pixels = top() / pixel;
            ASSERT_NEAR(pixels, std::round(pixels), 1e-3f) << "frame " << frame;
            ASSERT_NEAR(top() - from, frame * 50.0f / 60.0f, pixel * 0.5f + 1e-3f) << "frame " << frame;
        }
    }
}

// The text runs down through the screen; once its top edge is below the screen's bottom it starts
// again above the top, and a hidden screen shown again starts from there too.
TEST_F(mcreditshdl_screen_t, past_the_screen_the_text_wraps_and_a_new_showing_restarts_it)
{
    open();
    const f32 height = text->rect.height();
    frames(30);
    const f32 midway = top();
    EXPECT_GT(midway, -height);
    credits->travelled = 767.5f;
    frames(1);
    EXPECT_EQ(top(), -height) << "wrapped at 768.33";
    frames(1);
    EXPECT_NEAR(top(), -height + 50.0f / 60.0f, 0.5f);

    frames(60);
    ASSERT_TRUE(ui_whide(credits_item));
    EXPECT_EQ(top(), -height);
    ASSERT_TRUE(ui_wshow(credits_item, 0));
    frames(1);
    EXPECT_NEAR(top(), -height + 50.0f / 60.0f, 0.5f);
}

TEST_F(mcreditshdl_screen_t, a_key_or_mouse_release_returns_to_the_main_menu)
{
    open();
    struct release_case_t { const char* name; i32 code; bool leaves; };
    const release_case_t cases[] = {
        {"key_down_stays", ui_act_key_down, false},
        {"mouse_down_stays", ui_act_mouse_down, false},
        {"key_up", ui_act_key_up, true},
        {"mouse_up", ui_act_mouse_up, true},
    };
    for (const release_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        (void)ui_whide(main_item);
        ui_act_param_t param{};
        EXPECT_EQ(credits->handle(window->root, c.code, &param), c.leaves);
        EXPECT_EQ(ui_window_of(main_item)->visible, c.leaves);
    }
}

}  // namespace
