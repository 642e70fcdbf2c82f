// The fact and fade pop-up on its shipped layout: the stimulus's fact and fade rows read from the
// bound object and written at once as the sliders move, "%.02f" texts, the rows it accepts, and
// its opening by the dialogs (bound, modal, above them).
#include "editor/efactfadehdl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "module/base/cache_item.h"
#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

// SetUp registers each entry by its address and TearDown unregisters the same addresses, so the
// table has to outlive every test; at namespace scope it does.
const entity_reg_t factfade_regs[] = {tk_entity_reg<efactfadehdl_t>("ui.handler.edit.fact2fade_prop"),
                                      tk_entity_reg<ui_common_slider_t>("ui.comp.common.slider"),
                                      tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
                                      tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
                                      tk_entity_reg<ui_common_frame_t>("ui.comp.common.frame")};

// Reads the layout from the source tree rather than keeping a copy here, so a change to the
// shipped views is tested as it is. A file that cannot be opened gives an empty string, which
// SetUp turns into a failure.
std::string factfade_shipped_layout()
{
    std::ifstream in(TW_SOURCE_DIR "/data/ui/efactfade.esc", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class efactfadehdl_pop_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        for (const entity_reg_t& r : factfade_regs) ASSERT_TRUE(entity_register(&r));
        bridge = std::make_unique<screen_bridge_t>(3);
        ASSERT_NE(bridge->bridge, nullptr);
        layout = factfade_shipped_layout();
        ASSERT_FALSE(layout.empty());
        write_file("/ui/efactfade.esc", layout);
    }
    void TearDown() override
    {
        // Undoes SetUp from the top down: the held item and the windows go while their entity
        // types are still registered and the bridge and the host are still there.
        opened.reset(nullptr);
        ui_wremove_all();
        bridge.reset();
        for (const entity_reg_t& r : factfade_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }
    // The pop-up shown on holder for the stimulus whose perception row is given.
    ui_window_t* show_on(def_obj_t* holder, u32 row)
    {
        // A refused open returns before anything is replaced, so opened and pop keep what the last
        // successful call left in them. On success the new item exists before the old reference is
        // released.
        c_item_t* item = efactfadehdl_t::open(holder, nullptr, row);
        if (!item) return nullptr;
        opened.reset(item);
        pop = efactfadehdl_t::of(item);
        return ui_window_of(item);
    }
    // Moves a slider as a change to be reported; the tests read the holder straight afterwards,
    // with no frame run in between. A missing slider ends only this helper, and the test goes on.
    static void move(ui_window_t* w, u32 slider_view, i32 position)
    {
        auto* slider = dynamic_cast<ui_slider_t*>(w->find_view(slider_view));
        ASSERT_NE(slider, nullptr);
        (void)slider->set_value(position, true);
    }
    // A view that is missing or is no slider gives -1, which matches none of the expected
    // positions, so the comparison fails instead of dereferencing null.
    static i32 knob(ui_window_t* w, u32 slider_view)
    {
        auto* slider = dynamic_cast<ui_slider_t*>(w->find_view(slider_view));
        return slider ? slider->get_value() : -1;
    }

    // Holds one reference to an item. reset releases the old one and takes next over without
    // adding a reference, so the caller hands its own in.
    struct item_ref_t {
        c_item_t* item = nullptr;
        void reset(c_item_t* next)
        {
            item_ref_reset(&item);
            item = next;
        }
        ~item_ref_t() { reset(nullptr); }
    };

    std::unique_ptr<screen_bridge_t> bridge;
    std::string layout;
    item_ref_t opened;
    // Not owned: it points to the handler of the item in opened and is good only as long as that
    // reference is held. Hiding the pop-up leaves it usable.
    efactfadehdl_t* pop = nullptr;
};

// Slider positions are hundredths of the stored value: 0.8 shows as 80, and moving to 160 stores
// 1.6 and prints "1.60".
TEST_F(efactfadehdl_pop_t, sliders_write_the_stimulus_pair_at_once)
{
    def_obj_t animal("animal00");
    ASSERT_TRUE(animal.set_real("fact_hunter", 0.8f));
    ui_window_t* w = show_on(&animal, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->visible);
    EXPECT_EQ(w->show_flags, ui_show_modal);
    EXPECT_EQ(pop->bound, &animal);

    // Shown: the stored fact, and the hunter's fade missing at its default 0.
    EXPECT_EQ(knob(w, efactfadehdl_t::fact_slider_view), 80);
    EXPECT_EQ(screen_value(w, efactfadehdl_t::fact_text_view), "0.80");
    EXPECT_EQ(knob(w, efactfadehdl_t::fade_slider_view), 0);
    EXPECT_EQ(screen_value(w, efactfadehdl_t::fade_text_view), "0.00");
    EXPECT_EQ(animal.get_value("fade_hunter"), nullptr);   // showing writes nothing

    move(w, efactfadehdl_t::fact_slider_view, 160);
    EXPECT_FLOAT_EQ(animal.get_real("fact_hunter"), 1.6f);
    EXPECT_EQ(screen_value(w, efactfadehdl_t::fact_text_view), "1.60");
    move(w, efactfadehdl_t::fade_slider_view, 200);
    EXPECT_FLOAT_EQ(animal.get_real("fade_hunter"), 2.0f);
    EXPECT_EQ(screen_value(w, efactfadehdl_t::fade_text_view), "2.00");
    EXPECT_EQ(animal.get_value("fact_hunter_perception"), nullptr);   // the perception is not its row
}

TEST_F(efactfadehdl_pop_t, each_stimulus_edits_its_own_pair)
{
    struct stimulus_case_t {
        u32 row;
        const char* fact;
        const char* fade;
    };
    const stimulus_case_t cases[] = {{3, "fact_enemy", "fade_enemy"}, {18, "fact_pain", "fade_pain"}};
    for (const stimulus_case_t& c : cases) {
        SCOPED_TRACE(c.fact);
        // A new holder for each case, so neither key exists yet and the fade slider shows its
        // default, 0.6 as 60, rather than the previous case's value.
        def_obj_t holder("factors");
        ui_window_t* w = show_on(&holder, c.row);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(knob(w, efactfadehdl_t::fade_slider_view), 60);   // the other fades default to 0.6
        move(w, efactfadehdl_t::fact_slider_view, 50);
        // One step is the smallest change, 0.01, and must survive both the storing and the
        // two-decimal text.
        move(w, efactfadehdl_t::fade_slider_view, 1);
        EXPECT_FLOAT_EQ(holder.get_real(c.fact), 0.5f);
        EXPECT_FLOAT_EQ(holder.get_real(c.fade), 0.01f);
        EXPECT_EQ(screen_value(w, efactfadehdl_t::fade_text_view), "0.01");
        (void)ui_whide(opened.item);
    }
}

TEST_F(efactfadehdl_pop_t, only_a_stimulus_perception_row_opens_it)
{
    def_obj_t holder("factors");
    for (u32 refused : {1u, 2u, 21u, 22u, 28u, 29u, 1000u}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(show_on(&holder, refused), nullptr);
    }
    // Row 0 is a valid stimulus, so here it is the null holder alone that is refused.
    EXPECT_EQ(show_on(nullptr, 0), nullptr);
    ui_window_t* w = show_on(&holder, 9);   // the mate
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(pop->row, 9u);
    // A refused row leaves the current one in place: set_row returns false and the pop-up stays on
    // 9.
    EXPECT_FALSE(pop->set_row(10));
    EXPECT_EQ(pop->row, 9u);
}

TEST_F(efactfadehdl_pop_t, escape_and_the_close_button_hide_it_and_a_hidden_pop_up_writes_nothing)
{
    def_obj_t holder("factors");
    ui_window_t* w = show_on(&holder, 0);
    ASSERT_NE(w, nullptr);
    ui_act_param_t escape{};
    escape.key = {ui_key_escape, 0, 0};
    EXPECT_TRUE(screen_act(w, efactfadehdl_t::fact_slider_view, ui_act_key_up, &escape));
    EXPECT_FALSE(w->visible);
    EXPECT_EQ(pop->bound, nullptr);
    // The slider still exists in the hidden window and can be moved, but with bound null there is
    // no object to write to. The holder started empty, so a missing key proves that nothing was
    // written.
    move(w, efactfadehdl_t::fact_slider_view, 120);
    EXPECT_EQ(holder.get_value("fact_hunter"), nullptr);

    // Shown again on the same holder, which also checks that a pop-up closed by Escape can be
    // reopened.
    w = show_on(&holder, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(screen_activate(w, efactfadehdl_t::close_view));
    EXPECT_FALSE(w->visible);
}

}  // namespace
