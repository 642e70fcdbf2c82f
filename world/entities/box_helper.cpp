#include "world/entities/box_helper.h"

#include "tolv/edit_draw_list.h"

void box_helper_t::edit_draw(i32, edit_draw_list_t* list)
{
    if (!list) return;
    const vec3 half = size * 0.5f;
    (void)list->add_box(position - half, position + half, edit_color());   // a refusal is reported by the list
}
