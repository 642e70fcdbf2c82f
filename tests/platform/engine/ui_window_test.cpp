/*
 * Checks insertion, lookup, showing and removal of UI windows, using a small handler class
 * registered for each test. SetUp registers the layout loader and that class and writes a layout
 * naming it; an insertion then loads the layout, creates the handler and gives it the layout's
 * values. The tests reach the result through ui_window_of and judge leftovers by the counts of
 * windows and live entities. A test must take out its windows before it ends, because TearDown
 * expects none.
 */
#include "tolv/ui_window.h"

#include <cstdio>
#include <new>
#include <string>

#include "testkit/testkit.h"
#include "tolv/c_item.h"
#include "tolv/entity.h"
#include "tolv/entity_item.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"

namespace {

// A window handler with one exposed value, so the layout's values can be seen on it.
class window_handler_t : public entity_t {
public:
    i32 level = 0;
    static const evalue_def_t defs[];
    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "window_handler"; }
};
const evalue_def_t window_handler_t::defs[] = {
    {"level", "1", ev_int, 0, sizeof(i32), ev_field<&window_handler_t::level>, nullptr, nullptr, nullptr},
};

// Constructs in the caller's storage when place is given, otherwise in freshly allocated memory. A
// failed allocation returns null before any constructor runs.
entity_base_t* handler_create(void* place)
{
    void* memory = place ? place : tw_mem_sys_alloc(sizeof(window_handler_t));
    return memory ? new (memory) window_handler_t() : nullptr;
}
// The object came from placement new, so its destructor is called by hand. Memory is freed only
// when in_place is zero; otherwise the storage still belongs to the caller.
void handler_destroy(entity_base_t* instance, i32 in_place)
{
    instance->~entity_base_t();
    if (!in_place) tw_mem_sys_free(instance);
}
// The class name must match the one written in the layouts, since an insertion finds the handler's
// class by it.
const entity_reg_t handler_reg = {"ui.handler.window_test", 0, 0, nullptr, nullptr, sizeof(window_handler_t),
                                  &handler_create, &handler_destroy};

class ui_window_t_test : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        loader = esc_register_loader();
        ASSERT_NE(loader, 0);
        ASSERT_TRUE(entity_register(&handler_reg));
        write_file("/ui/w.esc", "entity \"ui.handler.window_test\" {\n name \"main_menu\"\n"
                                " evalues { \"level\" : \"7\" }\n}\n");
    }
    void TearDown() override
    {
        // Counted before the sweep, which would hide a leftover window. The sweep still runs, so
        // that after a failed test no handler remains when its class is unregistered.
        EXPECT_EQ(ui_window_count(), 0);
        ui_wremove_all();
        esc_unregister_loader(loader);
        entity_unregister(&handler_reg);
        host_fixture_t::TearDown();
    }
    i32 loader = 0;
};

TEST_F(ui_window_t_test, a_window_gets_its_handler_from_the_layout)
{
    c_item_t* item = ui_winsert("Menu", "Main", 0, "/ui/w.esc", true);
    ASSERT_NE(item, nullptr);
    const ui_window_t* window = ui_window_of(item);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->visible);
    const window_handler_t* handler = static_cast<const window_handler_t*>(entity_of(window->handler));
    ASSERT_NE(handler, nullptr);
    // 7 differs from the member's initial 0 and from the "1" in the value table, so it can only
    // have come from the layout.
    EXPECT_EQ(handler->level, 7);
    EXPECT_STREQ(handler->name, "main_menu");
    // Inserted as Menu/Main and found as menu/MAIN: group and window names ignore case.
    EXPECT_EQ(ui_wget("menu", "MAIN"), item);
    EXPECT_EQ(ui_wget("menu", "other"), nullptr);
    EXPECT_TRUE(ui_wremove(item));
    EXPECT_FALSE(ui_wremove(item));   // no longer inserted (and no longer alive)
    EXPECT_EQ(entity_live_count(), 0);
}

// A window from its layout with the n-th host allocation failing, for every n: each run ends
// with a message, and nothing of the window stays.
TEST_F(ui_window_t_test, every_failed_allocation_of_an_insertion_ends_with_a_message_and_leaks_nothing)
{
    const i64 count = fail_each_allocation({}, [] {
        c_item_t* item = ui_winsert("Menu", "Main", 0, "/ui/w.esc", true);
        // True only for a complete insertion and removal. The && stops at a null item, so a failed
        // insertion is never dereferenced or removed.
        const bool ok = item && ui_window_of(item) && ui_wremove(item);
        EXPECT_EQ(ui_window_count(), 0);
        EXPECT_EQ(entity_live_count(), 0);
        return ok;
    });
    std::printf("window insertion: %lld host allocations, each failed once\n", static_cast<long long>(count));
}

TEST_F(ui_window_t_test, a_window_held_elsewhere_outlives_its_removal)
{
    c_item_t* item = ui_winsert("modal", "box", 1, "/ui/w.esc", false);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(ui_window_of(item)->visible);
    // This reference stands for an outside holder. Removal gives up the UI's own one, so the name
    // is free at once while the item lives until the matching tw_ci_dec_refs.
    tw_ci_inc_refs(item);
    EXPECT_TRUE(ui_wremove(item));
    EXPECT_EQ(ui_wget("modal", "box"), nullptr);
    EXPECT_NE(ui_window_of(item), nullptr);   // still alive for its holder
    EXPECT_FALSE(ui_wshow(item, 0));          // but no longer part of the UI
    tw_ci_dec_refs(item);
    EXPECT_EQ(entity_live_count(), 0);
}

TEST_F(ui_window_t_test, refused_insertions_leave_nothing_behind)
{
    // This block is never closed, so it cannot be parsed; the next layout is well formed but names
    // a class nobody registered.
    write_file("/ui/bad.esc", "entity \"ui.handler.window_test\" {\n");
    write_file("/ui/unknown.esc", "entity \"ui.handler.nobody\" { }\n");
    // Stays inserted through all rows: it holds the name that the first row collides with, and it
    // is the one window counted after each refusal.
    c_item_t* first = ui_winsert("menu", "main", 0, "/ui/w.esc", true);
    ASSERT_NE(first, nullptr);
    struct row_t { const char* name; const char* group; const char* window; const char* path; const char* message; };
    const row_t rows[] = {
        {"taken_name", "MENU", "main", "/ui/w.esc", "[ui] window MENU/main already inserted"},
        {"missing_layout", "menu", "a", "/ui/none.esc", "[ui] cannot load window layout /ui/none.esc"},
        {"damaged_layout", "menu", "b", "/ui/bad.esc", "[ui] cannot load window layout /ui/bad.esc"},
        {"unknown_handler", "menu", "c", "/ui/unknown.esc",
         "[ui] window layout /ui/unknown.esc has no handler of class ui.handler.nobody"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ui_winsert(r.group, r.window, 0, r.path, true), nullptr);
        EXPECT_EQ(log_count(msg_error, r.message), 1);
        EXPECT_EQ(ui_window_count(), 1);
    }
    EXPECT_TRUE(ui_wremove(first));
    EXPECT_EQ(entity_live_count(), 0);
}

TEST_F(ui_window_t_test, the_menu_group_shows_one_window_at_a_time)
{
    c_item_t* a = ui_winsert("menu", "a", 0, "/ui/w.esc", true);
    c_item_t* b = ui_winsert("menu", "b", 0, "/ui/w.esc", true);
    c_item_t* hud = ui_winsert("game", "hud", 4, "/ui/w.esc", true);
    ASSERT_TRUE(a && b && hud);
    EXPECT_FALSE(ui_window_of(a)->visible);   // b's showing hid it
    EXPECT_TRUE(ui_window_of(b)->visible);
    EXPECT_TRUE(ui_wshow(a, ui_show_modal));
    EXPECT_TRUE(ui_window_of(a)->visible);
    // The window keeps the flags of its latest showing.
    EXPECT_EQ(ui_window_of(a)->show_flags, ui_show_modal);
    EXPECT_FALSE(ui_window_of(b)->visible);
    EXPECT_TRUE(ui_window_of(hud)->visible);  // other groups keep theirs
    EXPECT_TRUE(ui_whide(a));
    EXPECT_FALSE(ui_window_of(a)->visible);
    // Must take out hidden and visible windows alike: a and b are hidden by now, hud is still
    // shown.
    ui_wremove_all();
    EXPECT_EQ(ui_window_count(), 0);
    EXPECT_EQ(entity_live_count(), 0);
}

TEST_F(ui_window_t_test, the_splash_is_forgotten_with_its_window)
{
    c_item_t* splash = ui_winsert("splash", "load", 0, "/ui/w.esc", true);
    ASSERT_NE(splash, nullptr);
    ui_set_splash(splash);
    EXPECT_EQ(ui_get_splash(), splash);
    // Nothing else holds the item here, so a splash pointer kept past this removal would dangle.
    EXPECT_TRUE(ui_wremove(splash));
    EXPECT_EQ(ui_get_splash(), nullptr);
}

}  // namespace
