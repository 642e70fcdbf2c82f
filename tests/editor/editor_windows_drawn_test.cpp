// The editor's windows as drawn, in the editor booted with "-edit" on a copy of the demo mission
// and played through the host's input: once the world is built the loading screen's "Ready." is
// gone, so that nothing lies over the bottom of the animal dialog (its Script button and its hint
// line, which shows the button's tooltip alone), and "Try it" brings the missions screen on a
// backdrop of its own with one hint line.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/eanimalhdl.h"
#include "editor/edit_node.h"
#include "editor/emainhdl.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/input.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_window.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr i32 mouse_left = 262;    // the host's trigger codes of the mouse buttons
constexpr i32 mouse_right = 263;

// Two boxes that share more than a sliver.
bool overlap(const ui_rect_t& a, const ui_rect_t& b)
{
    return std::min(a.right, b.right) - std::max(a.left, b.left) > 1.0f && std::min(a.top, b.top) - std::max(a.bottom, b.bottom) > 1.0f;
}

class editor_windows_drawn_t : public game_client_test_t {
protected:
    // Boots the editor on a copy of the demo mission in a copy of the shipped data (a test hunt
    // saves the mission); its main window's handler once the world is built, else null.
    emainhdl_t* open_editor()
    {
        if (!copy_built_data().empty()) return nullptr;
        write_file("/missions/demo_copy.def", read_file("/missions/demo_stag.def"));
        boot({"-project", data_dir.c_str(), "-edit", "/missions/demo_copy.def"});
        run_frames(5);
        ui_window_t* main_window = ui_window_of(ui_wget("edit", "menu"));
        auto* hdl = main_window ? dynamic_cast<emainhdl_t*>(main_window->get_handler()) : nullptr;
        return hdl && hdl->world_built ? hdl : nullptr;
    }
    // A press and release of a mouse button at a point, each in a frame of its own.
    void click_at(i32 button, f32 x, f32 y)
    {
        ASSERT_TRUE(host_input_move_pointer(x, y));
        run_frames(1);
        ASSERT_TRUE(host_input_press(button, 1.0f));
        run_frames(1);
        ASSERT_TRUE(host_input_press(button, 0.0f));
        run_frames(2);
    }
    // The quads of the last frame that lie over a view's rectangle and were drawn after its own,
    // by any other view: what covers it.
    static std::vector<std::string> covering(const ui_view_t* view)
    {
        std::vector<std::string> over;
        const i32 layer = view->window ? view->window->layer : 0;
        bool past = false;
        for (i32 i = 0; i < host_gfx_ui_count(); ++i) {
            const ui_draw_item_t* item = host_gfx_ui_item(i);
            const bool own = item->view_id == view->id && item->window_layer == layer && overlap(item->quad.box, view->rect);
            if (own) past = true;
            if (!past || own || item->quad.hidden || !overlap(item->quad.box, view->rect)) continue;
            char text[256] = {};
            (void)host_gfx_ui_text(item->view_id, text, sizeof text);
            over.push_back("view " + std::to_string(item->view_id) + " of layer " + std::to_string(item->window_layer) + " (\"" + text + "\")");
        }
        return over;
    }
};

TEST_F(editor_windows_drawn_t, nothing_lies_over_the_animal_dialog_and_try_it_shows_the_missions_on_their_backdrop)
{
    emainhdl_t* editor = open_editor();
    ASSERT_NE(editor, nullptr);
    // The loading screen is over: "Ready." said, then gone.
    const ui_window_t* loading = ui_window_of(ui_wget("splash", "load"));
    EXPECT_FALSE(loading && loading->visible) << "the loading screen is still up";

    // A right click on the doe's icon opens her dialog over the whole screen.
    const edit_node_t* animal = nullptr;
    for (auto* node = static_cast<const edit_node_t*>(editor->objects.first()); node && !animal;
         node = static_cast<const edit_node_t*>(editor->objects.next(node)))
        if (node->kind == 0 && node->label.right > node->label.left) animal = node;
    ASSERT_NE(animal, nullptr);
    click_at(mouse_right, (animal->label.left + animal->label.right) / 2, (animal->label.top + animal->label.bottom) / 2);
    ui_window_t* dialog = ui_window_of(ui_wget("edit_dlg", "animal_props"));
    ASSERT_TRUE(dialog && dialog->visible);
    const ui_view_t* script = dialog->find_view(eanimalhdl_t::script_view);
    const ui_view_t* hint = dialog->find_view(basehdl_hint_view);
    ASSERT_NE(script, nullptr);
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(host_input_move_pointer((script->rect.left + script->rect.right) / 2, (script->rect.top + script->rect.bottom) / 2));
    run_frames(3);
    for (const ui_view_t* view : {script, hint}) {
        const std::vector<std::string> over = covering(view);
        EXPECT_TRUE(over.empty()) << "view " << view->id << " lies under " << over.front();
    }
    char shown[256] = {};
    (void)host_gfx_ui_text(basehdl_hint_view, shown, sizeof shown);
    EXPECT_EQ(std::string(shown).find_first_not_of(' '), std::string(shown).find("Edit the animal's behaviour script")) << shown;

    // Closed, and "Try it": the missions screen on its backdrop, its hint line alone.
    const ui_view_t* close = dialog->find_view(eanimalhdl_t::close_view);
    click_at(mouse_left, (close->rect.left + close->rect.right) / 2, (close->rect.top + close->rect.bottom) / 2);
    ui_window_t* main_window = ui_window_of(ui_wget("edit", "menu"));
    const ui_view_t* try_it = main_window->find_view(emain_try_view);
    ASSERT_NE(try_it, nullptr);
    click_at(mouse_left, (try_it->rect.left + try_it->rect.right) / 2, (try_it->rect.top + try_it->rect.bottom) / 2);
    ui_window_t* missions = ui_window_of(ui_wget("menu", "user_missions"));
    ASSERT_TRUE(missions && missions->visible);
    if (ui_window_t* notice = ui_window_of(ui_wget("modal", "editor_warning")); notice && notice->visible) (void)ui_whide(notice->item);
    run_frames(3);
    const ui_view_t* missions_hint = missions->find_view(basehdl_hint_view);
    ASSERT_NE(missions_hint, nullptr);
    const std::vector<std::string> over = covering(missions_hint);
    EXPECT_TRUE(over.empty()) << "the missions' hint line lies under " << over.front();
    // The corners and the middle of the screen lie under an opaque picture of the screen.
    const f32 points[5][2] = {{4, 4}, {1020, 4}, {4, 764}, {1020, 764}, {512, 384}};
    for (const auto& p : points) {
        bool covered = false;
        for (i32 i = 0; i < host_gfx_ui_count() && !covered; ++i) {
            const ui_draw_item_t* q = host_gfx_ui_item(i);
            covered = q->quad.glyph < 0 && !q->quad.hidden && (q->quad.color >> 24) == 0xff && q->window_layer == missions->layer &&
                      q->quad.box.left <= p[0] && q->quad.box.right >= p[0] && q->quad.box.bottom <= p[1] && q->quad.box.top >= p[1];
        }
        EXPECT_TRUE(covered) << "black at (" << p[0] << ", " << p[1] << ")";
    }
}

}  // namespace
