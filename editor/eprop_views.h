// The views of the property dialogs as their handlers use them: found by id, filled from the
// bound object without actions, pressed from code, and the character rules of the texts that
// go into the mission file.
#pragma once

#include "tolv/ui_types.h"

class basehdl_t;
class def_obj_t;
class ui_view_t;

// The view of the handler's window with the id, searched through the whole tree; null when the
// window or the view is missing.
ui_view_t* eprop_view(const basehdl_t* hdl, u32 view_id);
// Writes the exposed "value" of a view (a text's or a button's mark-up); nothing without a view.
void eprop_set_value(ui_view_t* view, const char* text);
// Puts a text into an input line without reporting a change; nothing when the view is none.
void eprop_set_input(ui_view_t* view, const char* text);
// Checks or unchecks a button without an action; nothing when the view is no button.
void eprop_set_checked(ui_view_t* view, bool on);
// Gives a slider its range; nothing when the view is no slider.
void eprop_set_range(ui_view_t* view, i32 low, i32 high);
// Places a slider's knob at a value without an action; a value outside the slider's range puts
// the knob at that end.
void eprop_place_slider(ui_view_t* view, i32 value);
// Presses a button of the dialog as the player would, without its click: the handler gets the
// button's action 2. False when the view is no button (nothing happens then).
bool eprop_press(basehdl_t* hdl, u32 view_id);
// Whether the action is the Escape key let go in the handler's own window.
bool eprop_escape(const basehdl_t* hdl, const ui_view_t* view, i32 code, const ui_act_param_t* param);

// Names of placed objects: letters, digits and "_" only (ASCII); an empty name passes.
bool eprop_name_text(const char* text);
// The actions of a dialog's name line: the proposed text checked as a name (action 3), each
// change written into the bound object's "name" (action 4; nothing without an object). False for
// other actions and without a parameter.
bool eprop_name_line(def_obj_t* bound, i32 code, ui_act_param_t* param);
// Texts written into the mission file between double quotes: no double quote in them.
bool eprop_quote_free(const char* text);
// The nearest integer of a real, kept within [low, high]; what a slider shows of a stored size.
i32 eprop_round_within(f32 value, i32 low, i32 high);
