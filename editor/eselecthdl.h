// Handler of the editor's mission chooser; registered as "ui.handler.edit.select". The user names
// a new mission and picks its area; the chooser writes the mission's plain file and starts the
// editor on it, asking first whether an existing mission of that name is to be replaced.
#pragma once

#include "ui/toolkit/toolkit.h"

// View ids of "/ui/eselect.esc".
constexpr u32 eselect_ok_view = 1;         // create; inactive while the name is empty
constexpr u32 eselect_cancel_view = 2;
constexpr u32 eselect_areas_view = 30;     // the public areas: text the area's object name
constexpr u32 eselect_name_view = 40;      // input line of the mission's name

class eselecthdl_t : public basehdl_t {
public:
    bool asking = false;   // the replace question is open: its answer is this chooser's to collect

    eselecthdl_t();

    // Lists the public areas of "/defs/game.def" in file order and selects the first.
    void on_wcreate() override;
    // An empty name and OK inactive; the window takes the keys.
    void on_wshow() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    // Collects the replace question's answer: Yes deletes the old file and tries again.
    void handler() override;

    // Starts a new mission of a name on an area: when a file of that name exists, asks in a
    // message box whether to replace it and stops; otherwise writes the new plain file and queues
    // "edit" with its path as one console word. True only when the file was written and the
    // editor queued; a name that forms no mission path or a file that cannot be written is
    // reported.
    bool new_mission(const char* area, const char* name);
    // new_mission with the area selected in list 30 and the name of input line 40.
    bool new_mission();

    // Whether a typed name may stand: letters, digits and "_" only (empty passes), and short
    // enough that its path keeps ".def" within the 63 characters of a mission path.
    static bool name_allowed(const char* text);

private:
    ui_view_t* view_of(u32 id) const;
    // Presses a button of the window without its sound, as a choice of the player's would.
    void press(u32 id);
    // The name typed in view 40; "" without the view.
    const char* typed_name() const;
};
