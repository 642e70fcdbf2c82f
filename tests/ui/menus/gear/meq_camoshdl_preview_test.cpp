// The camouflage screen's hunter preview: every step rebuilds it with the hunter's model, hat and
// pattern, so the player sees the hat he stepped to and the pattern he chose.
#include "ui/menus/gear/meq_camoshdl.h"

#include <string>

#include "module/module.h"
#include "testkit/screen_kit.h"
#include "render/pba_inst.h"
#include "tests/ui/toolkit/preview_fixture.h"
#include "tolv/def_obj.h"

namespace {

const entity_reg_t camos_preview_regs[] = {tk_entity_reg<meq_camoshdl_t>("ui.handler.menu.eq_camos"),
                                           tk_entity_reg<ui_common_button_t>("ui.comp.common.button")};

const char* const camos_preview_layout =
    "entity \"ui.handler.menu.eq_camos\" { }\n"
    "entity \"ui.comp.hunter\" { evalues { \"id\" : \"10\" \"area\" : \"100 400 400 100\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"20\" \"area\" : \"500 600 100 0\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"51\" \"area\" : \"600 700 100 0\" } }\n";

class meq_camos_preview_t : public preview_fixture_t {
protected:
    void SetUp() override
    {
        preview_fixture_t::SetUp();
        write_file("/saves/keep", "");
        ASSERT_GE(game_module_data_init(), 1u);
        for (const entity_reg_t& r : camos_preview_regs) ASSERT_TRUE(entity_register(&r));
    }
    void TearDown() override
    {
        ui_wremove_all();
        for (const entity_reg_t& r : camos_preview_regs) entity_unregister(&r);
        (void)game_module_data_release();
        game_module_data_unload();
        preview_fixture_t::TearDown();
    }
    // Parts of the preview's model shown now, one 0 or 1 per part.
    static std::string shown(const ui_hunter_t* view)
    {
        std::string out;
        auto* inst = view->instance ? static_cast<pba_inst_t*>(view->instance->data) : nullptr;
        const psm_t* psm = inst ? inst->psm() : nullptr;
        for (u32 i = 0; psm && i < psm->part_count; ++i) out += psm->part_visible[i] ? '1' : '0';
        return out;
    }
};

// Parts: body, hat_a, hat_b, hat_c, strap; model 0 lists the hats 1, 2 and 3; two patterns.
TEST_F(meq_camos_preview_t, each_step_shows_the_hunter_with_his_new_hat_and_pattern)
{
    def_obj_t* hunter = game_get_profile()->get_hunter();
    ASSERT_TRUE(hunter->set_int("model", 0) && hunter->set_int("hat", 0) && hunter->set_int("camo", 0));
    ui_window_t* w = open_window(camos_preview_layout, "menu", "eq_camos");
    ASSERT_NE(w, nullptr);
    auto* preview = dynamic_cast<ui_hunter_t*>(w->find_view(meq_camos_preview_view));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(shown(preview), "11001");
    EXPECT_EQ(preview->camo_index, 0);

    EXPECT_TRUE(screen_activate(w, meq_camos_next_hat_view));
    EXPECT_EQ(shown(preview), "10101");
    EXPECT_TRUE(screen_activate(w, meq_camos_next_view));
    EXPECT_EQ(preview->camo_index, 1);
    EXPECT_EQ(shown(preview), "10101");
    EXPECT_EQ(log_count_containing(msg_error, "cannot find"), 0);
}

}  // namespace
