// Handler of the map database, registered as "ui.handler.menu.mapdb" with the layout
// "/ui/mmapdb.esc": pages through the areas "/defs/game.def" marks as public, each with its
// name, description and four pictures; previous and next go round.
#pragma once

#include "ui/menus/mbrowserhdl.h"

class def_obj_t;

constexpr u32 mmapdb_previous_view = 10;
constexpr u32 mmapdb_next_view = 20;
constexpr u32 mmapdb_desc_view = 50;
constexpr u32 mmapdb_name_view = 60;
constexpr u32 mmapdb_first_picture = 100;   // the pictures are views 100 to 103
constexpr i32 mmapdb_picture_count = 4;
constexpr const char* mmapdb_blank_picture = "/materials/ui/white.mat";

class mmapdbhdl_t : public mbrowserhdl_t {
public:
    i32 current = -1;   // index in the pool of the area shown, -1 none

    mmapdbhdl_t();

    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    // Copies the public areas into the pool, in file order, and shows the first.
    void on_wcreate() override;

    // Shows the area at the index of the pool; -1 (or an index past the pool) shows blanks.
    void show_area(i32 index);
    // The area before (-1) or after (+1) the one shown, going round.
    void step(i32 direction);
};
