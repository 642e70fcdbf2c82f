#include "ui/ingame/ggrouphdl.h"

#include <cmath>

#include "module/base/host_table.h"
#include "tolv/bmem_manager.h"
#include "tolv/c_item.h"
#include "tolv/ui_frame.h"

namespace {

// Group records of every instance; set up by the first constructor. Two records a block: a
// display has one or two groups.
bmem_manager_t group_pool;
constexpr u32 groups_per_block = 2;

// A move below this many units on both axes is the arrival.
constexpr f32 least_move = 0.5f;

// The view of a group's item; null when the item holds none now (the call skips it).
ui_view_t* view_of(const c_item_t* item)
{
    return item && item->data ? ui_view_of(item) : nullptr;
}

// Moves a view with everything it holds: the engine moves a group's own rectangle only, so a
// group slides with its children here. The children go first, so that a list, which lays its
// rows out again from its own rectangle when that moves, has the last word on where they stand.
// dy grows upward, as the views' rectangles do.
void offset_tree(ui_view_t* view, f32 dx, f32 dy)
{
    if (view->kind & ui_kind_group) {
        const auto* g = static_cast<const ui_group_t*>(view);
        for (u32 i = 0; i < g->child_count; ++i)
            if (g->children[i]) offset_tree(g->children[i], dx, dy);
    }
    view->offset(dx, dy, 3);
}

// Puts a view's top-left corner at (x, y) of the reference screen, y growing downward, as
// ui_view_t::move_to does, its children with it.
void move_tree_to(ui_view_t* view, f32 x, f32 y)
{
    f32 left = 0.0f, top = 0.0f;
    view->position(&left, &top);
    offset_tree(view, x - left, top - y);
}

void place(const ggroup_t* group, f32 x, f32 y)
{
    if (ui_view_t* view = view_of(group->view)) move_tree_to(view, x, y);
}

}  // namespace

ggrouphdl_t::ggrouphdl_t()
{
    if (group_pool.get_record_size() == 0) (void)group_pool.set_pars(sizeof(ggroup_t), groups_per_block);
    if (!groups.init_mm(sizeof(ggroup_t), groups_per_block, &group_pool))
        host->error("[ggrouphdl_t] the group list has no pool");
}

ggrouphdl_t::~ggrouphdl_t()
{
    drop_groups();
}

void ggrouphdl_t::drop_groups()
{
    shown = sliding = pending = nullptr;
    while (auto* group = static_cast<ggroup_t*>(groups.first())) {
        if (group->view) host->ci_dec_refs(group->view);
        groups.remove(group);
    }
}

void ggrouphdl_t::show_hint(const char*) {}

void ggrouphdl_t::on_slide_done(i32, u8) {}

void ggrouphdl_t::on_slide_start(i32, u8) {}

void ggrouphdl_t::on_wdestroy()
{
    basehdl_t::on_wdestroy();
    drop_groups();
}

void ggrouphdl_t::on_whide()
{
    ui_handler_t::on_whide();
    reset_groups();
}

ggroup_t* ggrouphdl_t::find_group(i32 id) const
{
    for (void* r = groups.first(); r; r = groups.next(r)) {
        auto* group = static_cast<ggroup_t*>(r);
        if (group->id == id) return group;
    }
    return nullptr;
}

void ggrouphdl_t::register_group(c_item_t* view_item, i32 id, f32 speed)
{
    ui_view_t* view = view_of(view_item);
    if (!view) {
        error("[ggrouphdl_t::register_group] group %d has no view", id);
        return;
    }
    f32 width = 0.0f, height = 0.0f;
    ui_get_reference_mode(&width, &height);
    const ui_rect_t r = view->screen_rect();   // left, right; top above bottom, downward
    f32 x = 0.0f, y = 0.0f;
    view->position(&x, &y);
    ggroup_t record{id, view_item, std::fabs(speed), 0.0f, 0.0f, x, y, x, y, 0};
    if (r.left < 0.0f) {
        record.dir_x = 1.0f;
        record.in_x = 0.0f;
    } else if (r.right > width) {
        record.dir_x = -1.0f;
        record.in_x = width - std::fabs(r.left - r.right);
    } else if (r.top < 0.0f) {
        record.dir_y = 1.0f;
        record.in_y = 0.0f;
    } else if (r.bottom > height) {
        record.dir_y = -1.0f;
        record.in_y = height - std::fabs(r.top - r.bottom);
    } else {
        return;   // wholly on the screen: nothing to slide
    }
    auto* group = static_cast<ggroup_t*>(groups.append());
    if (!group) {
        error("[ggrouphdl_t::register_group] no memory for group %d", id);
        return;
    }
    *group = record;
    host->ci_inc_refs(view_item);
}

void ggrouphdl_t::start_slide(ggroup_t* group)
{
    sliding = group;
    on_slide_start(group->id, group->state);
}

void ggrouphdl_t::scroll(i32 id)
{
    ggroup_t* group = find_group(id);
    if (!group) {
        error("trying to scroll unregistered group");
        return;
    }
    if (shown) {
        // The shown group goes out first; another group waits for it.
        ggroup_t* out = shown;
        shown = nullptr;
        sliding = out;
        if (out == group) {
            pending = nullptr;
            on_slide_start(out->id, out->state);
        } else {
            pending = group;
        }
    } else if (sliding) {
        pending = group;
    } else {
        start_slide(group);
    }
}

void ggrouphdl_t::handler()
{
    basehdl_t::handler();
    if (sliding) step_slide(host->sys_get_lastdelta());
}

void ggrouphdl_t::step_slide(f32 dt)
{
    ggroup_t* group = sliding;
    if (!group) return;
    const f32 step = dt * group->speed * (pending ? 2.0f : 1.0f);
    const bool going_in = group->state == 0;
    const f32 target_x = going_in ? group->in_x : group->out_x;
    const f32 target_y = going_in ? group->in_y : group->out_y;
    const f32 sign = going_in ? 1.0f : -1.0f;
    ui_view_t* view = view_of(group->view);
    if (!view) return;   // skipped this frame
    f32 x = 0.0f, y = 0.0f;
    view->position(&x, &y);
    const f32 move_x = std::fabs(x - target_x) >= step ? sign * group->dir_x * step : 0.0f;
    const f32 move_y = std::fabs(y - target_y) >= step ? sign * group->dir_y * step : 0.0f;
    if (std::fabs(move_x) >= least_move || std::fabs(move_y) >= least_move) {
        // The view's own y grows upward where move_to's grows downward.
        offset_tree(view, move_x, -move_y);
        return;
    }
    move_tree_to(view, target_x, target_y);
    group->state = going_in ? 1 : 0;
    shown = group->state == 1 ? group : nullptr;
    on_slide_done(group->id, group->state);
    if (sliding != group) return;   // the notice already started something else
    if (pending) {
        if (shown) {
            // The group that just came in goes straight back out for the one waiting.
            sliding = shown;
            shown = nullptr;
        } else {
            sliding = pending;
            pending = nullptr;
        }
        on_slide_start(sliding->id, sliding->state);
    } else {
        sliding = nullptr;
    }
}

void ggrouphdl_t::move(i32 id, u8 state)
{
    ggroup_t* group = find_group(id);
    if (!group) {
        error("trying to move unregistered group");
        return;
    }
    state = state ? 1 : 0;
    if (group->state == state) return;
    on_slide_start(group->id, group->state);
    if (state) place(group, group->in_x, group->in_y);
    else place(group, group->out_x, group->out_y);
    group->state = state;
    on_slide_done(group->id, state);
}

void ggrouphdl_t::reset_groups()
{
    ggroup_t* group = sliding ? sliding : shown;
    if (group) {
        place(group, group->out_x, group->out_y);
        group->state = 0;
        sliding = nullptr;
        shown = nullptr;
        on_slide_done(group->id, 0);
    }
    pending = nullptr;
}
