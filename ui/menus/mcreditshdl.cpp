#include "ui/menus/mcreditshdl.h"

#include <cmath>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "tolv/ui_frame.h"

mcreditshdl_t::mcreditshdl_t() = default;

ui_view_t* mcreditshdl_t::text_view() const
{
    return ui_view_of(text_item);
}

void mcreditshdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    ui_view_t* view = window && window->root ? window->root->find_component(mcredits_text_view, false) : nullptr;
    if (view && view->item) {
        host->ci_inc_refs(view->item);
        text_item = view->item;
        f32 x = 0.0f;
        view->position(&x, &travelled);
    } else {
        host->error("[mcreditshdl_t] the credits have no text view %u", mcredits_text_view);
    }
    last_step = INT_MAX;
}

void mcreditshdl_t::on_wdestroy()
{
    item_ref_reset(&text_item);
    basehdl_t::on_wdestroy();
}

void mcreditshdl_t::on_whide()
{
    basehdl_t::on_whide();
    restart();
}

void mcreditshdl_t::restart()
{
    ui_view_t* view = text_view();
    if (!view) return;
    travelled = -view->rect.height();
    view->move_to(0.0f, travelled);
    last_step = INT_MAX;
}

// The distance runs in reference units and is kept exact apart from the view, which only ever
// stands on the nearest whole window pixel: rounding the view's own position every frame would
// lose or gain up to half a pixel a frame and make the speed depend on the window's size.
void mcreditshdl_t::handler()
{
    basehdl_t::handler();
    ui_view_t* view = text_view();
    if (!view) return;
    f32 ref_width = ui_ref_width, ref_height = ui_ref_height;
    ui_get_reference_mode(&ref_width, &ref_height);
    i32 width = 0, height = 0;
    const ui_context_t* context = ui_context();
    if (!host->gfx_get_window_size(context ? context->fbuffer : nullptr, &width, &height) || height <= 0)
        height = static_cast<i32>(ref_height);
    const f32 scale = ref_height / static_cast<f32>(height);   // reference units a window pixel
    travelled += host->sys_get_lastdelta() * mcredits_speed;
    const i32 step = static_cast<i32>(std::floor(travelled / scale + 0.5f));
    if (step != last_step) {
        last_step = step;
        view->move_to(0.0f, scale * static_cast<f32>(step));
    }
    if (ref_height < travelled) restart();
}

bool mcreditshdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool handled = basehdl_t::handle(view, code, param);
    if (code != ui_act_key_up && code != ui_act_mouse_up) return handled;
    if (c_item_t* menu = ui_wget("menu", "main")) (void)ui_wshow(menu, 0);
    return true;
}
