// The shipped layouts of the equipment screens and of the pointer hold the views the handlers
// rely on, and a drag on the shipped items screen ends on its slot.
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/gcc_bounds_warnings.h"
#include "tests/ui/menus/gear/meq_fixture.h"

namespace {

std::string shipped(const char* path)
{
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path);
    TW_GCC_BOUNDS_WARNINGS_ON
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class meq_layouts_t : public meq_test::screen_fixture_t<meq_itemshdl_t> {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        meq_itemshdl_t::return_code = 0;
        // The pointer's own root class, as the module registers it, for the shipped pointer.
        ASSERT_TRUE(entity_register(&weapons_reg));
        ASSERT_TRUE(entity_register(&root_reg));
        start("ui.handler.menu.eq_items", "", "eq_items_bare");
    }
    void TearDown() override
    {
        screen_fixture_t::TearDown();
        entity_unregister(&root_reg);
        entity_unregister(&weapons_reg);
    }
    entity_reg_t weapons_reg = tk_entity_reg<meq_weaponshdl_t>("ui.handler.menu.eq_weapons");
    entity_reg_t root_reg = tk_entity_reg<ui_window_e>("ui.window");
};

TEST_F(meq_layouts_t, the_shipped_layouts_hold_the_screens_views)
{
    struct layout_t {
        const char* path;
        const char* name;
        std::vector<u32> views;
    };
    const layout_t layouts[] = {
        {"/ui/meq_items.esc", "eq_items", {1, 10, 100, 101, 102, 103, 104, 105, 106, 107, 999}},
        {"/ui/meq_weapons.esc", "eq_weapons", {1, 10, 100, 110, 200, 210, 999}},
    };
    for (const layout_t& l : layouts) {
        SCOPED_TRACE(l.path);
        write_file(l.path, shipped(l.path));
        const ui_window_t* w = ui_window_of(ui_winsert("menu", l.name, 0, l.path, true));
        ASSERT_NE(w, nullptr);
        for (u32 id : l.views) EXPECT_NE(w->find_view(id), nullptr) << id;
    }
    (void)ui_premove(0);
    write_file("/ui/pointers/main.esc", shipped("/ui/pointers/main.esc"));
    const ui_window_t* pointer = ui_window_of(ui_pinsert(0, "/ui/pointers/main.esc"));
    ASSERT_NE(pointer, nullptr);
    for (u32 id : {100u, 200u}) {
        ASSERT_NE(pointer->find_view(id), nullptr) << id;
        EXPECT_FALSE(pointer->find_view(id)->shown) << id;
    }
}

TEST_F(meq_layouts_t, a_drag_on_the_shipped_items_screen_ends_on_its_slot)
{
    (void)ui_premove(0);
    write_file("/ui/pointers/main.esc", shipped("/ui/pointers/main.esc"));
    ASSERT_NE(ui_pinsert(0, "/ui/pointers/main.esc"), nullptr);
    write_file("/ui/meq_items.esc", shipped("/ui/meq_items.esc"));
    window = ui_window_of(ui_winsert("menu", "eq_items", 0, "/ui/meq_items.esc", true));
    ASSERT_NE(window, nullptr);
    screen = dynamic_cast<meq_itemshdl_t*>(window->get_handler());
    ASSERT_NE(screen, nullptr);
    show();
    ASSERT_EQ(rows().size(), 9u);
    drag_row(1, 106);
    EXPECT_EQ(pool(), std::vector<std::string>{"item1@6"});
    EXPECT_FALSE(pointer_view(200)->shown);
    // Released over the backdrop, beside every slot: nothing is put and the drag ends.
    drag(60.0f, row_y(2), 300.0f, 20.0f);
    frames(1);
    EXPECT_EQ(screen->drag_state, meq_drag_idle);
    EXPECT_EQ(pool(), std::vector<std::string>{"item1@6"});
}

}  // namespace
