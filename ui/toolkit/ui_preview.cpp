/*
 * Manages a shared, counted light and brackets the drawing of a model into a view's rectangle. A
 * successful begin pushes the view and the model transform and sets the light; the caller then
 * queues its model, and end renders the queues and undoes those changes. An end belongs only to a
 * begin that returned true. Separately, the pointer functions turn an orientation that the caller
 * keeps and can pass to a later begin.
 */
#include "ui/toolkit/ui_preview.h"

#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "render/render.h"
#include "tolv/def_obj.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"

namespace {

constexpr i32 preview_light_index = 0;   // the light table slot a preview lights its model by

// Writes one float's bits into three consecutive 32-bit words, starting at the given word index.
void put_triple(r_light_t* light, i32 word, f32 value)
{
    u32* words = reinterpret_cast<u32*>(light);
    for (i32 i = 0; i < 3; ++i) std::memcpy(&words[word + i], &value, sizeof value);
}

}  // namespace

// The light is white and unattenuated: diffuse (words 2-4), specular (words 10-12) and the
// vector (words 14-16) are 1, ambient (words 6-8) 0.5, and the specular's fourth word 0.
bool ui_preview_light_take(ui_preview_light_t* shared)
{
    if (shared->users == 0) {
        shared->light = host_new<r_light_t>();
        // A failed allocation leaves users at 0, so the next take tries again and there is nothing
        // for the failed caller to drop.
        if (!shared->light) {
            host->error("[ui_preview] no memory for the preview light");
            return false;
        }
        std::memset(shared->light, 0, sizeof *shared->light);
        put_triple(shared->light, 2, 1.0f);
        put_triple(shared->light, 6, 0.5f);
        put_triple(shared->light, 10, 1.0f);
        put_triple(shared->light, 14, 1.0f);
        reinterpret_cast<u32*>(shared->light)[13] = 0;
    }
    ++shared->users;
    return true;
}

void ui_preview_light_drop(ui_preview_light_t* shared)
{
    if (shared->users <= 0) return;
    if (--shared->users == 0) {
        host_delete(shared->light);
        shared->light = nullptr;
    }
}

psm_t* ui_preview_psm(c_item_t* instance)
{
    // The lock is local and ends on return, so the model pointer relies on the caller keeping the
    // instance referenced.
    res_lock_t lock(instance);
    const auto* inst = lock.get<pba_inst_t>();
    return inst ? inst->psm() : nullptr;
}

vec3 ui_preview_point(const def_obj_t* obj, const char* key, const vec3& fallback)
{
    f32 v[3];
    return obj->get_point(key, v) ? vec3(v[0], v[1], v[2]) : fallback;
}

bool ui_preview_begin(ui_preview_pass_t* pass, gfx_fbuffer_t* context, const ui_view_t* view, f32 fov,
                      const vec3& view_dist, const quat_t& orientation, const vec3& scale, const r_light_t* light)
{
    pass->table = gfx_table_find("default");
    if (!pass->table) return false;
    pass->context = context;
    // Without a window size, the reference mode stands in for it, both for the viewport here and
    // for the one restored at the end.
    if (!host->gfx_get_window_size(context, &pass->screen_w, &pass->screen_h)) {
        f32 w = 0.0f, h = 0.0f;
        ui_get_reference_mode(&w, &h);
        pass->screen_w = static_cast<i32>(w);
        pass->screen_h = static_cast<i32>(h);
    }
    gfx_view_t v{ui_preview_near, ui_preview_far, fov, 0, 0, 0, 0};
    view->uiref2view(pass->screen_w, pass->screen_h, &v.x, &v.y, &v.width, &v.height);
    // The rectangle's pixels count from the screen's bottom, as the reference screen's y grows
    // upward; a viewport's y counts from the top.
    v.y = pass->screen_h - v.y - v.height;
    // This is the last step that can fail, and it comes before the matrix, viewport and light are
    // touched.
    if (!gfx_view_push(&v)) return false;
    // Copied by value, because the load below replaces the current matrix.
    std::memcpy(&pass->saved_world.m[0][0], gfx_world_matrix(), sizeof pass->saved_world);
    const mat4 identity = mat4::identity();
    gfx_world_load(&identity.m[0][0]);
    host->gfx_viewport(context, v.x, v.y, v.width, v.height);

    mat4 turn;
    orientation.get_matrix(&turn);
    mat4 model = mat4::identity();
    model.m[0][0] = scale.x;
    model.m[1][1] = scale.y;
    model.m[2][2] = scale.z;
    model = model * turn;
    // The distance is written after the product, so neither scale nor orientation affects it: the
    // model turns in place instead of circling the origin.
    model.m[3][0] = view_dist.x;
    model.m[3][1] = view_dist.y;
    model.m[3][2] = view_dist.z;
    (void)gfx_push_mult(&model.m[0][0], nullptr);
    shdlib_proxy_light(context, preview_light_index, reinterpret_cast<const u32*>(light));
    return true;
}

void ui_preview_end(ui_preview_pass_t* pass)
{
    // Queued entries are drawn while the light, view and matrices of the pass still hold. Flushing
    // then keeps them out of the next user of the same table.
    for (i32 i = 0; i < pass->table->count; ++i) {
        r_queue_t* queue = pass->table->queues[i];
        (void)gfx_queue_render(pass->context, queue, 0);
        gfx_queue_flush(queue);
    }
    shdlib_proxy_light(pass->context, preview_light_index, nullptr);
    (void)gfx_pop();
    (void)gfx_view_pop();
    gfx_world_load(&pass->saved_world.m[0][0]);
    host->gfx_viewport(pass->context, 0, 0, pass->screen_w, pass->screen_h);
}

f32 ui_preview_turn(ui_view_t* view, i32 code, const ui_act_param_t* param, bool* rotating, f32* last_x,
                    f32* last_y, quat_t* orientation)
{
    // The activation reported below carries a null param, so a view that forwards its actions here
    // ends at this check.
    if (!param) return 0.0f;
    const ui_mouse_param_t& mouse = param->mouse;
    if (code == ui_act_mouse_down && (mouse.buttons & ui_mouse_first)) {
        *rotating = true;
        *last_x = mouse.x;
        *last_y = mouse.y;
        if (view->window) view->window->capture_events(view, true, true);
        (void)ui_pshow(-1);
        (void)view->action(view, ui_act_activate, nullptr);
    } else if (code == ui_act_mouse_up && (mouse.buttons & ui_mouse_first) && *rotating) {
        ui_preview_stop(view, rotating);
    } else if (code == ui_act_mouse_move && *rotating) {
        quat_t step;
        // The angle is the movement since the last event: from x 100 to 112 it is 12 degrees. The
        // step multiplies from the left, on top of the turns gathered so far.
        step.set(vec3(0.0f, 1.0f, 0.0f), mouse.x - *last_x);
        *orientation = step * *orientation;
        const f32 dy = mouse.y - *last_y;
        *last_x = mouse.x;
        *last_y = mouse.y;
        return dy;
    }
    return 0.0f;
}

void ui_preview_stop(ui_view_t* view, bool* rotating)
{
    // The flag is cleared before the capture is released, so if the release leads back here, the
    // second call does nothing.
    if (!*rotating) return;
    *rotating = false;
    (void)ui_pshow(0);
    if (view->window) view->window->capture_events(view, false, false);
}
