// Test kit: template placeholders left in the views of the UI's windows. A common component's
// template takes the parts of the view's value for "%0", "%1" ...; a part the value lacks leaves
// its placeholder in the view's mark-up, which the player would read as "%0". Every view of every
// window is looked at, shown or not, in each mark-up it can show: a text's and a frame's text, a
// button's states and the rows a list shows (its spare buttons, hidden, stand for no item).
#pragma once

#include <string>
#include <vector>

// Whether the mark-up holds a "%" followed by a digit.
bool holds_placeholder(const char* markup);

// One line per view whose mark-up holds a placeholder: "<where>: <group>/<name> view <id>
// holds "<mark-up>"".
std::vector<std::string> placeholder_views(const std::string& where);
