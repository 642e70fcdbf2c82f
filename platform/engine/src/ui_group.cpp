// Groups: the ordered children of a view, and the depth-first search by view id.
#include <cstring>

#include "engine_mem.h"
#include "tolv/ui_view.h"

ui_group_t::ui_group_t()
{
    kind |= ui_kind_group;
}

ui_group_t::~ui_group_t()
{
    engine_free(children);
}

bool ui_group_t::insert_child(ui_view_t* child, const ui_view_t* after)
{
    if (child_count == child_capacity) {
        const u32 grown = engine_grown(child_capacity, child_count + 1, 8);
        if (!engine_resize(&children, &child_capacity, grown)) {
            engine_error("[ui_group_t] no memory for %u children", grown);
            return false;
        }
    }
    u32 at = child_count;
    if (after)
        for (u32 i = 0; i < child_count; ++i)
            if (children[i] == after) at = i + 1;
    std::memmove(children + at + 1, children + at, (child_count - at) * sizeof(ui_view_t*));
    children[at] = child;
    ++child_count;
    child->group = this;
    return true;
}

bool ui_group_t::remove_child(const ui_view_t* child)
{
    for (u32 i = 0; i < child_count; ++i) {
        if (children[i] != child) continue;
        std::memmove(children + i, children + i + 1, (child_count - i - 1) * sizeof(ui_view_t*));
        --child_count;
        return true;
    }
    return false;
}

// A public search stays public all the way down: only a nested group's own public views are
// found through it, and a hit that this group does not accept as public ends the search. A
// search that is not public walks every view of the tree.
ui_view_t* ui_group_t::find_component(u32 view_id, bool public_only) const
{
    if (id == view_id) return const_cast<ui_group_t*>(this);
    for (u32 i = 0; i < child_count; ++i) {
        ui_view_t* child = children[i];
        ui_view_t* hit = nullptr;
        if (child->kind & ui_kind_group) hit = static_cast<ui_group_t*>(child)->find_component(view_id, public_only);
        else if (child->id == view_id) hit = child;
        if (!hit) continue;
        return !public_only || public_component(child) ? hit : nullptr;
    }
    return nullptr;
}

bool ui_group_t::public_component(const ui_view_t*) const
{
    return true;
}
