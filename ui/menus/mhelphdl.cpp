#include "ui/menus/mhelphdl.h"

#include <cstdio>
#include <cstring>

#include "module/base/host_table.h"
#include "tolv/lcl.h"

namespace {

// The page text, shared by every help window: one page is assembled at a time.
char help_page[mhelp_page_size];

// The closing paragraph of a page: its translation begins with this.
constexpr char page_end = '^';

}  // namespace

mhelphdl_t::mhelphdl_t() = default;

const char* mhelphdl_t::page_text()
{
    return help_page;
}

ui_view_t* mhelphdl_t::find(u32 view_id) const
{
    return window && window->root ? window->root->find_component(view_id, false) : nullptr;
}

void mhelphdl_t::show_main_menu()
{
    if (c_item_t* menu = ui_wget("menu", "main")) (void)ui_wshow(menu, 0);
}

bool mhelphdl_t::press(u32 view_id)
{
    auto* button = dynamic_cast<ui_button_t*>(find(view_id));
    if (!button) return false;
    button->press();
    return true;
}

void mhelphdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_accept_id(mhelp_back_view);
    if (ui_view_t* style = find(mhelp_style_view)) (void)style->set_value("value", "20");
    page = -1;
}

// The first page comes up without a click: the press that shows it is muted. A layout without
// the first page's button shows it directly, so the screen never presses every frame in vain.
void mhelphdl_t::handler()
{
    basehdl_t::handler();
    if (page != -1) return;
    mute = true;
    const bool pressed = press(mhelp_first_page_view);
    mute = false;
    if (!pressed || page == -1) show_page(0);
}

bool mhelphdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool handled = basehdl_t::handle(view, code, param);
    if (!view || !window) return false;
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape && view == window->root) {
        if (!press(mhelp_back_view)) show_main_menu();
        return true;
    }
    if (view->id == 0) return handled;
    if (code != ui_act_activate) return false;
    if (view->id == mhelp_back_view) {
        show_main_menu();
        return true;
    }
    if (view->id >= mhelp_first_page_view) show_page(static_cast<i32>(view->id - mhelp_first_page_view));
    return true;
}

// Paragraphs are appended until one translates to a text beginning with '^', the page is full
// or a paragraph has no translation at all (the key comes back as it went in): a page whose
// closing paragraph is missing from the texts ends there instead of filling the page with keys.
void mhelphdl_t::show_page(i32 p)
{
    page = p;
    u32 length = 0;
    help_page[0] = '\0';
    for (i32 i = 0; i < mhelp_max_paragraphs && length + 1 < mhelp_page_size; ++i) {
        char key[mhelp_key_size];
        std::snprintf(key, sizeof key, "@@df_hlp%02d_txt%02d@@", p, i);
        char* at = help_page + length;
        const u32 left = mhelp_page_size - length;
        const i32 full = lcl_translate(key, at, static_cast<i32>(left));
        if (at[0] == page_end) {
            at[0] = '\0';
            break;
        }
        if (std::strcmp(at, key) == 0) {
            at[0] = '\0';
            host->warning("[mhelphdl_t] help page %d has no text %s", p, key);
            break;
        }
        if (full < 0 || static_cast<u32>(full) >= left) break;   // cut where the page is full
        length += static_cast<u32>(full);
    }

    auto* portal = dynamic_cast<ui_portal_t*>(find(mhelp_portal_view));
    const ui_window_t* child = portal ? portal->get_child() : nullptr;
    ui_view_t* view = child && child->root ? child->root->find_component(mhelp_text_view, false) : nullptr;
    if (!view) view = find(mhelp_text_view);
    auto* text = dynamic_cast<ui_text_t*>(view);
    if (!text) return;
    (void)text->set_value("text", help_page);
    ui_rect_t bounds;
    text->get_bounds(&bounds);
    // From the view's top edge down to the lowest ink: the text's own height, measured from its
    // first ink, would leave the last line's descenders outside the view.
    f32 height = text->rect.top - bounds.bottom;
    if (height < 0.0f) height = 0.0f;
    // The text keeps its top edge and reaches down as far as it runs, so that the child window's
    // bounds, which the portal scrolls over, hold all of it.
    text->rect.bottom = text->rect.top - height;
    if (!text->area_set) text->area = text->rect;
    text->changed(ui_changed_rect);
    if (portal) portal->request_layout();
}
