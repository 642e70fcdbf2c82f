// The player start dialog: names the mission's start position, the key "name" of a
// "start_position" record; registered as "ui.handler.edit.playerstart_prop", window
// "playerstart_props", layout "/ui/eplayerstart.esc".
#pragma once

#include "editor/eprophdl.h"

// View ids of "/ui/eplayerstart.esc".
constexpr u32 eplayerstart_close_view = 1;   // button: hides the dialog
constexpr u32 eplayerstart_name_view = 10;   // input line: "name"; letters, digits and "_"

// The name is written into the bound record as it is typed; an empty name is stored empty, and
// the editor then labels the start with the record's object name.
class eplayerstarthdl_t : public eprophdl_t {
public:
    eplayerstarthdl_t();

    // View 1 plays the accept sound.
    void on_wcreate() override;
    // The name, or the record's object name when it has none.
    void on_wshow() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
};
