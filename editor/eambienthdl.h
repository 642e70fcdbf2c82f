// The ambient animal dialog: the name and the kind of one "ambient_animal" record of the mission;
// registered as "ui.handler.edit.ambient_prop" (window "ambient_props", "/ui/eambient.esc").
#pragma once

#include "editor/eprophdl.h"

class ui_dropdown_t;

// The kinds are the children of "ambient_animals" in "/defs/game.def", shown by their "name".
// The container dialog shares showing and handling and takes its kinds from elsewhere.
class eambienthdl_t : public eprophdl_t {
public:
    static constexpr u32 close_view = 1;   // button: hides the dialog
    static constexpr u32 name_view = 10;   // input line: "name"
    static constexpr u32 type_view = 30;   // drop-down of the kinds: "type", keyed by object name

    bool showing = false;                  // on_wshow is filling the views: selections write nothing

    eambienthdl_t();

    // Lists the kinds of "ambient_animals"; without that object the list stays empty and inactive.
    void on_wcreate() override;
    // Name (the record's object name when it has none) and kind; a record without "type" shows
    // the first kind but keeps no type until the user picks one.
    void on_wshow() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;


protected:
    ui_view_t* view_of(u32 view_id) const;
    // The drop-down of view 30, or null when the layout has none there.
    ui_dropdown_t* type_dropdown() const;

private:
    // Presses the close button without its sound, as Escape does.
    void press_close();
};
