// The equipment screens' test window: an equipment file of rifles, bows, a scope and nine items,
// the module's data (gear pool, "__dpool"), a pointer with the two drag icons, and the screen's
// window made from its layout; the mouse drags list entries as the player does.
#pragma once

#include <string>
#include <vector>

#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_frame.h"
#include "ui/menus/menus.h"

namespace meq_test {

// Rows of the list are 32 units high from the list's top.
constexpr f32 list_left = 40.0f;
constexpr f32 list_top = 690.0f;
constexpr f32 row_height = 32.0f;

inline const char* bases_text()
{
    return "weapon_base { }\n"
           "eqitem_base { }\n"
           "rifle_base : weapon_base { scoped = true }\n"
           "bow_base : weapon_base { }\n"
           "weapon_scope { }\n";
}

// Weapons: three public (two rifles, one bow), one hidden; a scope; nine items of two
// categories.
inline std::string equipment_text()
{
    std::string text = screen_equipment_def({
        {"rifle_a", "rifle_base", "public = true\ncategory = \"rifles\"\nicon = \"ra.png\"\nshort = \"Rifle A\""},
        {"rifle_b", "rifle_base", "public = true\ncategory = \"rifles\"\nicon = \"rb.png\"\nshort = \"Rifle B\""},
        {"bow", "bow_base", "public = true\ncategory = \"bows\"\nicon = \"bw.png\"\nshort = \"Bow\""},
        {"prototype", "rifle_base", "public = false\ncategory = \"rifles\"\nicon = \"pt.png\"\nshort = \"Proto\""},
        {"scope_4x", "weapon_scope", "short = \"4x\""},
    });
    for (int i = 0; i < 9; ++i) {
        const std::string n = std::to_string(i);
        TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
        text += "item" + n + " : eqitem_base {\ncategory = \"" + (i < 5 ? "calls" : "tools") + "\"\nicon = \"i" + n +
                ".png\"\nglow = \"g" + n + ".png\"\nshort = \"Item " + n + "\"\n}\n";
        TW_GCC_BOUNDS_WARNINGS_ON
    }
    return text;
}

inline const entity_reg_t* component_regs()
{
    static const entity_reg_t regs[] = {tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
                                        tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
                                        tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
                                        tk_entity_reg<basehdl_t>("ui.test.meq_pointer")};
    return regs;
}
constexpr int component_count = 4;

// A window of the screen under test; H is its handler class.
template <class H>
class screen_fixture_t : public ui_fixture_t {
protected:
    void start(const char* handler_entity, const std::string& views, const char* name)
    {
        module_bind_host_for_tests();
        write_file("/saves/keep", "");
        write_file("/defs/equipment_bases.def", bases_text());
        write_file("/defs/equipment.def", equipment_text());
        ASSERT_GE(game_module_data_init(), 1u);
        own_reg = tk_entity_reg<H>(handler_entity);
        ASSERT_TRUE(entity_register(&own_reg));
        for (int i = 0; i < component_count; ++i) ASSERT_TRUE(entity_register(&component_regs()[i]));
        write_file("/ui/meq_pointer.esc",
                   "entity \"ui.test.meq_pointer\" { }\n"
                   "entity \"ui.comp.common.text\" { evalues { \"id\" : \"100\" \"area\" : \"0 160 768 708\" "
                   "\"visible\" : \"false\" } }\n"
                   "entity \"ui.comp.common.text\" { evalues { \"id\" : \"200\" \"area\" : \"0 64 768 704\" "
                   "\"visible\" : \"false\" } }\n");
        ASSERT_NE(ui_pinsert(0, "/ui/meq_pointer.esc"), nullptr);
        ASSERT_TRUE(ui_pshow(0));
        // A backdrop under the whole window, as the layouts have, catches releases beside the views.
        window = open_window("entity \"" + std::string(handler_entity) + "\" { }\n"
                             "entity \"ui.comp.common.text\" { evalues { \"area\" : \"0 1024 768 0\" } }\n" + views,
                             "menu", name);
        ASSERT_NE(window, nullptr);
        screen = dynamic_cast<H*>(window->get_handler());
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override
    {
        (void)ui_premove(0);
        ui_wremove_all();
        for (int i = 0; i < component_count; ++i) entity_unregister(&component_regs()[i]);
        entity_unregister(&own_reg);
        while (game_module_data_release() > 0) {}
        game_module_data_unload();
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

    static def_pool_t* gear() { return &game_get_profile()->gear; }
    // Shows the screen again (hidden first), as an opening screen does, and runs a frame, in
    // which the list lays out its rows.
    void show()
    {
        hide();
        ASSERT_TRUE(ui_wshow(window->item, 0));
        frames(1);
    }
    void hide()
    {
        if (window->visible) { ASSERT_TRUE(ui_whide(window->item)); }
    }
    // Copies a gear section into "__dpool" ("" removes it).
    static void set_section(const char* body)
    {
        def_pool_t* dpool = game_get_dpool();
        (void)dpool->remove_object("gear");
        if (!body[0]) return;
        ASSERT_TRUE(dpool->read_from((std::string("gear {\n") + body + "\n}\n").c_str(), -1, "gear.def"));
    }
    // A clone of an equipment record put into the gear pool, as the gear readers put it.
    static def_obj_t* preselect(const char* name, const char* extra_key = nullptr, const char* extra_value = nullptr)
    {
        def_pool_t equipment;
        EXPECT_TRUE(equipment.add_extdefs("/defs/equipment_bases.def"));
        const std::string text = equipment_text();
        const std::string body = text.substr(text.find('\n') + 1);   // without the @extdefs line
        EXPECT_TRUE(equipment.read_from(body.c_str(), -1, "equipment.def"));
        const def_obj_t* record = equipment.find(name);
        EXPECT_NE(record, nullptr);
        if (!record) return nullptr;
        def_obj_t* clone = def_pool_t::new_object(name);
        EXPECT_TRUE(clone->clone(record));
        if (extra_key) { EXPECT_TRUE(clone->set_value(extra_key, extra_value)); }
        EXPECT_TRUE(gear()->add_object(clone));
        return clone;
    }
    // Names and "hinted_idx" of the gear pool's objects, in pool order ("rifle_a@0").
    static std::vector<std::string> pool()
    {
        std::vector<std::string> out;
        for (const def_obj_t* o : gear()->objects)
            out.push_back(std::string(o->get_name()) + "@" + std::to_string(o->get_int("hinted_idx", -1)));
        return out;
    }
    // The centre of a list row, and of a view.
    static f32 row_y(int row) { return list_top - row_height * static_cast<f32>(row) - row_height * 0.5f; }
    void centre(u32 view_id, f32* x, f32* y) const
    {
        const ui_view_t* v = window->find_view(view_id);
        ASSERT_NE(v, nullptr);
        *x = (v->rect.left + v->rect.right) * 0.5f;
        *y = (v->rect.top + v->rect.bottom) * 0.5f;
    }
    // Drags list row onto a view with the left button, then runs a frame (the drop's end).
    void drag_row(int row, u32 view_id)
    {
        f32 x = 0.0f, y = 0.0f;
        centre(view_id, &x, &y);
        drag(list_left + 20.0f, row_y(row), x, y);
        frames(1);
    }
    // Double-clicks a list row (the toolkit reports an item click per release).
    void double_click_row(int row) { click(list_left + 20.0f, row_y(row)); }
    // The key texts of the screen's list, in order.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        const auto* list = dynamic_cast<const ui_list_t*>(window->find_view(meq_list_view));
        for (u32 i = 0; list && i < list->item_count(); ++i) {
            ui_list_item_t item;
            item.mask = ui_item_text;
            if (list->get_item(i, &item)) out.emplace_back(item.text);
        }
        return out;
    }
    static ui_view_t* pointer_view(u32 id) { return ui_window_of(ui_pget(0))->find_view(id); }

    entity_reg_t own_reg{};
    ui_window_t* window = nullptr;
    H* screen = nullptr;
};

}  // namespace meq_test
