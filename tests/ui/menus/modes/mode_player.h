// A player of the game's modes for the tests that play them on the shipped data: the client
// booted on the built data folder, driven only through the host's input (keys, the pointer, the
// mouse's motion and buttons), the way a player at the screen would. It reads what the screen
// shows (which windows are up, where a view lies, where the hunter looks and where the targets
// stand) to decide where to click, turn and shoot, and writes nothing into the game.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "module/base/cache_item.h"
#include "module/game_bridge.h"
#include "module/module.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/input.h"
#include "rules/rules.h"
#include "testkit/hunt_driver.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/entity_item.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

// Trigger codes of the host (docs/formats/input.md).
constexpr i32 key_escape = 1;
constexpr i32 key_space = 57;            // takes the weapon in hand
constexpr i32 key_f5 = 63;               // the score window of a hunt
constexpr i32 mouse_left_moves = 256;    // MOUSELEFT: turns left
constexpr i32 mouse_right_moves = 257;   // MOUSERIGHT
constexpr i32 mouse_up_moves = 258;      // MOUSEUP: looks up
constexpr i32 mouse_down_moves = 259;    // MOUSEDOWN
constexpr i32 mouse_first = 262;         // MOUSE1: fires, clicks

class mode_player_t : public game_client_test_t {
protected:
    // Boots on the data the build ships as the program does ("-project <data folder>", so that
    // its "init.cfg" is read) and runs frames until the main menu shows; false when it does not
    // within 300 frames.
    bool boot_to_main_menu()
    {
        if (tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0) < 0) return false;
        // No step reads the recording device's call log: kept, it copies every draw of every
        // frame, most of a frame's time in a wide level.
        host_gfx_log_calls(false);
        boot({"-project", TW_BIN_DIR "/data"});
        // The boot's lines stay: error_lines() checks the whole run.
        return wait_window("menu", "main", 300);
    }

    // The window of that group and name while it is visible, else null.
    static ui_window_t* shown(const char* group, const char* name)
    {
        ui_window_t* w = ui_window_of(ui_wget(group, name));
        return w && w->visible ? w : nullptr;
    }
    // Runs frames until the window shows; false after limit frames.
    bool wait_window(const char* group, const char* name, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (shown(group, name)) return true;
            run_frames(1);
        }
        return shown(group, name) != nullptr;
    }

    // Clicks a view of a shown window with the left button at the middle of its active area,
    // once it is visible and active (within 60 frames); false when it never is.
    bool click(const char* group, const char* name, u32 view_id)
    {
        // A screen just shown takes its time to come in before it answers the pointer.
        const std::string window = std::string(group) + "/" + name;
        if (window != last_clicked) run_frames(45);
        last_clicked = window;
        // The view, once it is active and has stood still for a frame.
        ui_view_t* view = nullptr;
        ui_rect_t last;
        for (int i = 0; i < 120 && !view; ++i) {
            ui_window_t* w = shown(group, name);
            ui_view_t* found = w && w->root ? w->root->find_component(view_id, false) : nullptr;
            const bool still = found && found->area.left == last.left && found->area.top == last.top;
            if (found) last = found->area;
            if (found && found->is_active() && still && i > 0) view = found;
            else run_frames(1);
        }
        if (!view) return false;
        const ui_rect_t& a = view->area;
        if (!host_input_move_pointer((a.left + a.right) * 0.5f, (a.top + a.bottom) * 0.5f)) return false;
        run_frames(1);
        const bool pressed = host_input_press(mouse_first, 1.0f);
        run_frames(1);
        const bool released = host_input_press(mouse_first, 0.0f);
        run_frames(1);
        return pressed && released;
    }
    // Double-clicks a row of a list view of a shown window, counted from the first row the list
    // shows; false when the list is not there.
    bool double_click_row(const char* group, const char* name, u32 list_id, i32 row)
    {
        ui_window_t* w = shown(group, name);
        auto* list = w && w->root ? dynamic_cast<ui_list_t*>(w->root->find_component(list_id, false)) : nullptr;
        if (!list) return false;
        const i32 first = list->first_visible < 0 ? 0 : list->first_visible;
        const ui_rect_t& a = list->area;
        const f32 y = a.top - (static_cast<f32>(row - first) + 0.5f) * list->item_height;
        if (!host_input_move_pointer((a.left + a.right) * 0.5f, y)) return false;
        run_frames(1);
        for (int i = 0; i < 2; ++i) {
            if (!host_input_press(mouse_first, 1.0f)) return false;
            run_frames(1);
            if (!host_input_press(mouse_first, 0.0f)) return false;
            run_frames(1);
        }
        return true;
    }
    // Clicks a button of the main menu and waits for the screen of that name (group "menu") to
    // come in: the screen, or null when it does not show within 60 frames.
    ui_window_t* open_from_main(u32 button, const char* screen)
    {
        if (!click("menu", "main", button) || !wait_window("menu", screen, 60)) return nullptr;
        run_frames(45);
        return shown("menu", screen);
    }
    // Presses the left button at the middle of the view and moves the hand to (x, y) in four
    // moves, the button held.
    void press_and_move(const ui_view_t* from, f32 x, f32 y)
    {
        const f32 x0 = (from->rect.left + from->rect.right) / 2, y0 = (from->rect.top + from->rect.bottom) / 2;
        EXPECT_TRUE(host_input_move_pointer(x0, y0));
        run_frames(1);
        EXPECT_TRUE(host_input_press(mouse_first, 1.0f));
        run_frames(1);
        for (int i = 1; i <= 4; ++i) {
            EXPECT_TRUE(host_input_move_pointer(x0 + (x - x0) * i / 4, y0 + (y - y0) * i / 4));
            run_frames(1);
        }
    }
    // Presses the left button on one view, moves the hand across to another in four moves and
    // lets go there, as a player drags.
    void drag(const ui_view_t* from, const ui_view_t* to)
    {
        press_and_move(from, (to->rect.left + to->rect.right) / 2, (to->rect.top + to->rect.bottom) / 2);
        EXPECT_TRUE(host_input_press(mouse_first, 0.0f));
        run_frames(2);
    }
    // What a view drew in the last frame, read from the quads inside its own rectangle (views of
    // two windows of one layer may share an id).
    struct drawn_view_t {
        std::string text;            // its glyphs, blanks left out
        std::vector<f32> lefts;      // each glyph's left edge, in the text's order
        std::vector<u32> glyphs;     // each glyph's colour (AARRGGBB), in the text's order
        std::vector<u32> pictures;   // its pictures' colours in drawing order, its box first
    };
    static drawn_view_t drawn(const ui_view_t* view)
    {
        drawn_view_t out;
        const ui_rect_t& r = view->rect;
        const i32 layer = view->window ? view->window->layer : 0;
        for (i32 i = 0; i < host_gfx_ui_count(); ++i) {
            const ui_draw_item_t* item = host_gfx_ui_item(i);
            const f32 x = (item->quad.box.left + item->quad.box.right) / 2, y = (item->quad.box.top + item->quad.box.bottom) / 2;
            if (item->view_id != view->id || item->window_layer != layer || item->quad.hidden || x < r.left || x > r.right ||
                y < r.bottom || y > r.top)
                continue;
            if (item->quad.glyph < 0) {
                out.pictures.push_back(item->quad.color);
            } else if (item->quad.glyph > ' ') {
                out.text += static_cast<char>(item->quad.glyph);
                out.lefts.push_back(item->quad.box.left);
                out.glyphs.push_back(item->quad.color);
            }
        }
        return out;
    }

    // The shown row of a list view that draws the text (blanks left out), or null.
    static const ui_view_t* row_of(const ui_window_t* screen, u32 list_view, const char* text)
    {
        const auto* list = dynamic_cast<const ui_list_t*>(screen->find_view(list_view));
        for (u32 slot = 0; list && slot < list->button_count; ++slot) {
            const ui_button_t* row = list->button_at(slot);
            if (row->shown && drawn(row).text == text) return row;
        }
        return nullptr;
    }

    // The texts the list view's shown rows draw, blanks left out, in row order.
    static std::vector<std::string> row_texts(const ui_window_t* screen, u32 list_view)
    {
        std::vector<std::string> texts;
        const auto* list = dynamic_cast<const ui_list_t*>(screen->find_view(list_view));
        for (u32 slot = 0; list && slot < list->button_count; ++slot)
            if (list->button_at(slot)->shown) texts.push_back(drawn(list->button_at(slot)).text);
        return texts;
    }
    // The texts of every row of a list view, read down each page the mouse wheel turns to over
    // the list (blanks left out), first page first; empty when the list is not there.
    std::vector<std::string> list_texts(const ui_window_t* screen, u32 list_view)
    {
        constexpr i32 wheel_down = 271;   // MOUSEWHEELDOWN
        std::vector<std::string> names;
        const auto* list = dynamic_cast<const ui_list_t*>(screen->find_view(list_view));
        for (int page = 0; list && page < 8; ++page) {
            for (const std::string& name : row_texts(screen, list_view)) names.push_back(name);
            const i32 first = list->first_visible;
            const ui_rect_t& a = list->area;
            EXPECT_TRUE(host_input_move_pointer((a.left + a.right) / 2, (a.top + a.bottom) / 2));
            for (int i = 0; i < 8; ++i) {
                EXPECT_TRUE(host_input_press(wheel_down, 1.0f));
                run_frames(1);
                EXPECT_TRUE(host_input_press(wheel_down, 0.0f));
                run_frames(1);
            }
            if (list->first_visible == first) break;
        }
        return names;
    }

    // Presses and releases a key, a frame each.
    void tap(i32 code)
    {
        EXPECT_TRUE(host_input_press(code, 1.0f));
        run_frames(1);
        EXPECT_TRUE(host_input_press(code, 0.0f));
        run_frames(1);
    }

    std::string last_clicked;   // group/name of the window clicked last
    hunt_driver_t hunt;         // the hunt's steps (walk, aim, shoot, bag) on the game booted here

    game_bridge_t* bridge() const { return world() ? world()->bridge : nullptr; }
    // The entity of a slot of the running world's bridge, cast to T; null when there is none.
    template <typename T>
    T* slot(game_slot_t s) const
    {
        game_bridge_t* b = bridge();
        c_item_t* item = b ? b->get(s) : nullptr;
        return item ? dynamic_cast<T*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }
    hunter_t* hunter() const { return slot<hunter_t>(slot_avatar); }

    // Runs frames until the hunt's play has begun (the start spin is over); false after limit.
    bool wait_play(int limit)
    {
        for (int i = 0; i < limit; ++i) {
            game_bridge_t* b = bridge();
            if (b && b->mode == bridge_mode_hunt && b->scene_ready && hunter()) return true;
            run_frames(1);
        }
        return false;
    }

    // Turns the hunter's view onto the point with the mouse's motion, a step a frame, until the
    // line of sight passes within tolerance world units of it; false after limit frames. The
    // motion a step needs is learnt from what the last one turned.
    bool aim_at(const vec3& point, f32 tolerance, int limit = 90)
    {
        return aim_at([&](vec3* at) {
            *at = point;
            return true;
        }, tolerance, limit);
    }
    // The same onto a point that moves: mark gives it anew every frame (false: lost, give up).
    // What a unit of motion turns, and which way, is learnt from each step, per axis.
    bool aim_at(const std::function<bool(vec3*)>& mark, f32 tolerance, int limit = 90)
    {
        f32 yaw_gain = 1.0f;     // degrees of yaw a unit of left motion turns
        f32 pitch_gain = 1.0f;   // degrees of pitch a unit of up motion turns
        for (int i = 0; i < limit; ++i) {
            hunter_t* h = hunter();
            vec3 point;
            if (!h || !mark(&point)) return false;
            placement_t eye;
            h->get_camera(&eye);
            const vec3 to = point - eye.position;
            const vec3 look = eye.rotation.rotate(vec3(0.0f, 0.0f, -1.0f));
            const vec3 miss = to - look * to.dot(look);
            if (to.dot(look) > 0.0f && miss.length() <= tolerance) return true;
            const vec3 want = cartes_2_ypr(to);
            const vec3 have = cartes_2_ypr(look);
            f32 yaw = want.y - have.y;
            while (yaw > 180.0f) yaw -= 360.0f;
            while (yaw < -180.0f) yaw += 360.0f;
            const f32 pitch = want.x - have.x;
            const vec3 before = h->angles;
            const f32 left = yaw / yaw_gain, up = pitch / pitch_gain;
            move_mouse(left, up);
            const vec3 after = hunter() ? hunter()->angles : before;
            if (std::fabs(left) > 0.01f && std::fabs(after.y - before.y) > 0.001f) yaw_gain = (after.y - before.y) / left;
            if (std::fabs(up) > 0.01f && std::fabs(after.x - before.x) > 0.001f) pitch_gain = (after.x - before.x) / up;
        }
        return false;
    }
    // One frame of mouse motion: left (+) or right (-) and up (+) or down (-), in motion units.
    void move_mouse(f32 left, f32 up)
    {
        EXPECT_TRUE(host_input_press(left >= 0.0f ? mouse_left_moves : mouse_right_moves, std::fabs(left)));
        EXPECT_TRUE(host_input_press(up >= 0.0f ? mouse_up_moves : mouse_down_moves, std::fabs(up)));
        run_frames(1);
        for (i32 code : {mouse_left_moves, mouse_right_moves, mouse_up_moves, mouse_down_moves})
            EXPECT_TRUE(host_input_press(code, 0.0f));
    }
    // Takes the weapon in hand with the Space key and waits until it is raised; false when it is
    // not within limit frames (the mini games hand it over raised).
    bool raise_weapon(int limit = 180)
    {
        equipment_t* weapon = hunter() ? hunter()->get_weapon() : nullptr;
        if (!weapon) return false;
        if (weapon->get_hand_state() != hand_raised) tap(key_space);
        for (int i = 0; i < limit && weapon->get_hand_state() != hand_raised; ++i) run_frames(1);
        return weapon->get_hand_state() == hand_raised;
    }
    // Pulls the trigger: the left button down for a frame, then up.
    void fire() { tap(mouse_first); }
    // The gold of the archery range's target that stands in full view; false while none does.
    bool archery_gold(vec3* at) const
    {
        const auto* game = slot<test_range_t>(slot_test_range);
        for (u32 i = 0; game && i < game->targets_count; ++i) {
            const auto* target = dynamic_cast<const archery_target_t*>(entity_of(game->targets[i]));
            if (!target || target->fade_alpha < 1.0f) continue;
            *at = target->spot + target->spot_rotation.transform_normal(vec3(0.0f, 80.0f, -4.5f));
            return true;
        }
        return false;
    }

    // The error lines of the whole run so far, the boot's included.
    static std::vector<std::string> error_lines()
    {
        std::vector<std::string> errors;
        for (const log_line_t& line : log_lines())
            if (line.level == msg_error) errors.push_back(line.text);
        return errors;
    }
};
