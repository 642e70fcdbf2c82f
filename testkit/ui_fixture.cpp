/*
 * Plays the user to the window system by sending it made-up pointer and key events, then reads
 * back the glyphs drawn. Set-up registers the .esc loader before a test inserts a window from a
 * layout file; tear-down undoes this in reverse. No gesture runs a frame by itself.
 */
#include "testkit/ui_fixture.h"

#include "tolv/esc_block.h"

void ui_fixture_t::SetUp()
{
    host_fixture_t::SetUp();
    script_loader = esc_register_loader();
    ASSERT_NE(script_loader, 0);
    ASSERT_TRUE(draws.reserve(8192));
}

void ui_fixture_t::TearDown()
{
    // Windows go first, while the loader and the host are still in place.
    ui_wremove_all();
    esc_unregister_loader(script_loader);
    host_fixture_t::TearDown();
}

ui_window_t* ui_fixture_t::open_window(const std::string& layout, const char* group, const char* name, i32 layer)
{
    const std::string path = std::string("/ui/") + name + ".esc";
    write_file(path, layout);
    return ui_window_of(ui_winsert(group, name, layer, path.c_str(), true));
}

void ui_fixture_t::mouse(u32 type, f32 x, f32 y, u8 buttons)
{
    ui_event_t e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.buttons = buttons;
    (void)ui_windows_input(&e);
}

void ui_fixture_t::click(f32 x, f32 y, u8 buttons)
{
    mouse(ui_ev_mouse_move, x, y, 0);
    mouse(ui_ev_mouse_down, x, y, buttons);
    mouse(ui_ev_mouse_up, x, y, buttons);
}

void ui_fixture_t::drag(f32 from_x, f32 from_y, f32 to_x, f32 to_y, u8 buttons)
{
    mouse(ui_ev_mouse_move, from_x, from_y, 0);
    mouse(ui_ev_mouse_down, from_x, from_y, buttons);
    // The halfway point gives two moves with the button held: a drag from x 10 to 30 passes 20.
    mouse(ui_ev_mouse_move, (from_x + to_x) * 0.5f, (from_y + to_y) * 0.5f, buttons);
    mouse(ui_ev_mouse_move, to_x, to_y, buttons);
    mouse(ui_ev_mouse_up, to_x, to_y, buttons);
}

void ui_fixture_t::key(u32 type, u16 code, u8 modifiers, u32 character)
{
    ui_event_t e;
    e.type = type;
    e.key = code;
    e.modifiers = modifiers;
    e.character = character;
    (void)ui_windows_input(&e);
}

void ui_fixture_t::tap(u16 code, u8 modifiers)
{
    key(ui_ev_key_down, code, modifiers);
    key(ui_ev_key_up, code, modifiers);
}

void ui_fixture_t::type(const std::string& text)
{
    for (const char c : text) {
        // The cast stops sign extension, so byte 0xE9 is sent as 233. A multi-byte UTF-8 character
        // becomes one press per byte.
        key(ui_ev_key_down, 30, 0, static_cast<unsigned char>(c));   // the scan code is not read for typing
        key(ui_ev_key_up, 30);
    }
}

void ui_fixture_t::frames(int n)
{
    for (int i = 0; i < n; ++i) ui_windows_process();
}

std::string ui_fixture_t::drawn(u32 view_id)
{
    // Without this, glyphs of an earlier call could mix into the answer.
    draws.clear();
    ui_windows_draw(&draws);
    char text[4096];
    (void)draws.text_of(view_id, text, sizeof text);
    return text;
}
