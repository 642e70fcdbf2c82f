// The mission editor's main screen as the editor camera sees it: after the view changed, the
// camera asks the screen to lay its object labels out again and to move its overview-map marker.
// The editor's main window handler implements it; edit_screen_of finds it on a window.
#pragma once

struct c_item_t;

class edit_screen_t {
public:
    // Rebuilds the on-screen labels of the mission objects for the current view.
    virtual void draw_labels() = 0;
    // Moves the overview map's marker to the editor camera's place.
    virtual void update_map_marker() = 0;

protected:
    ~edit_screen_t() = default;   // never deleted through the interface
};

// The screen of a window whose handler is one; null for any other window or null.
edit_screen_t* edit_screen_of(c_item_t* window);
