// A menu's text kept to one line of its view: the hunter's name on the main menu and at the head
// of the hunter screen.
#pragma once

#include "ui/toolkit/toolkit.h"

constexpr u32 menu_line_size = 256;   // the text as shown, terminator included

// Shows the text in a text view ("value" of a common text, else "text") on one line inside the
// view's rectangle: a text too long for it is cut to the longest beginning that fits, followed
// by "...". A cut never splits a character of several bytes; a view not laid out yet takes the
// text whole.
void menu_text_on_one_line(ui_view_t* view, const char* text);
