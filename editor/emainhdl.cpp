#include "editor/emainhdl.h"

emainhdl_t::emainhdl_t() = default;

void emainhdl_t::draw_labels()
{
    ++label_layouts;
}

void emainhdl_t::update_map_marker()
{
    ++marker_moves;
}
