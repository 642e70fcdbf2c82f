// What an options tab asks of the menu that frames it: Back, which a tab's Escape presses. The
// options menu's handler implements it; options_frame_of finds it on the menu's window, the one
// place it is looked up, so that the tabs need not know the menus.
#pragma once

struct c_item_t;

class options_frame_t {
public:
    // Acts exactly as a click on the menu's Back button: the menu closes and the tabs revert.
    virtual void press_back() = 0;

protected:
    ~options_frame_t() = default;   // destroyed as the handler entity it is
};

// The frame of a window whose handler is one; null for any other window or null.
options_frame_t* options_frame_of(const c_item_t* window);
