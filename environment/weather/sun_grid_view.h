// The grid of the sun colour window: hour labels and one filled cell per hour and column in the
// colour of the edited sun data, laid out by the window handler's grid model; registered as
// "ui.comp.sun_grid". Its mouse presses go up to the handler, which picks the cell.
#pragma once

#include "tolv/pml.h"
#include "tolv/ui_view.h"

constexpr const char* sun_grid_cell_material = "/materials/ui/white.mat";

class sun_grid_view_t : public ui_view_t {
public:
    pml_buffer_t buffer;    // labels and cells as last built
    bool built = false;     // buffer matches the model and the rectangle

    sun_grid_view_t();
    const char* get_default_name() const override { return "sun_grid"; }

    // Built again when the colours or the rectangle changed.
    void changed(u32 bits) override;
    void draw_view(ui_draw_list_t* list) override;

private:
    void build();
};
