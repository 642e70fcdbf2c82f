// The fact and fade pop-up: edits how strongly an animal reacts to one stimulus and how fast the
// reaction fades; registered as "ui.handler.edit.fact2fade_prop".
#pragma once

#include "editor/eprophdl.h"

struct c_item_t;
class def_obj_t;

// Window "animal_fact/fade" of group "edit_dlg_02" ("/ui/efactfade.esc"). The animal dialog and the
// script editor bind it to the object holding the values (an animal record or a command's
// "factors") and set the stimulus's perception row of animal_factor_table before showing it; the
// fact row is the next row, the fade row the one after. Every move is written at once.
class efactfadehdl_t : public eprophdl_t {
public:
    static constexpr u32 close_view = 1;        // button: hides the pop-up
    static constexpr u32 fact_slider_view = 10; // the reaction factor
    static constexpr u32 fact_text_view = 11;   // its stored value, "%.02f"
    static constexpr u32 fade_slider_view = 20; // the reaction's fade
    static constexpr u32 fade_text_view = 21;   // its stored value, "%.02f"

    u32 row = 0;   // perception row of the edited stimulus in animal_factor_table

    efactfadehdl_t();

    // Accept sound on view 1; the sliders are silent.
    void on_wcreate() override;
    // Places both sliders and their texts from the bound object.
    void on_wshow() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;

    // Sets the stimulus to edit by its perception row; false (and no change) for a row whose next
    // two rows are not a reaction factor and its fade.
    bool set_row(u32 perception_row);

    // Opens the pop-up for one stimulus: finds or inserts its window, binds it to holder and
    // owner_item, sets the row and shows it above its opener. Answers the window with a
    // reference the caller holds (drop it with item_ref_reset); null, reported, when it cannot open.
    static c_item_t* open(def_obj_t* holder, c_item_t* owner_item, u32 perception_row);
    // The pop-up's handler of a window item, or null when the item holds no such window.
    static efactfadehdl_t* of(const c_item_t* window);

private:
    void show_row(u32 slider_view, u32 text_view, u32 table_row);   // slider and text of a row
    void show_value(u32 text_view, f32 value);                      // "%.02f" into a text view
};
