// The trail dialog: name, bond, species and blood of one "trail" record of the mission;
// registered as "ui.handler.edit.trail_prop" (window "trail_props", "/ui/etrail.esc").
#pragma once

#include "editor/eprophdl.h"

class ui_dropdown_t;

// Trails form chains: an anchor ("bond" "-") starts one, every other trail is bonded to one trail
// and takes its species and blood from it. The bond list offers the trails no other trail bonds
// to yet ("referenced", kept by the editor's main window), plus this trail's own bond.
class etrailhdl_t : public eprophdl_t {
public:
    static constexpr u32 close_view = 1;       // button: hides the dialog
    static constexpr u32 name_view = 10;       // input line: "name"
    static constexpr u32 bond_view = 20;       // drop-down: "bond", item 0 the anchor ("-")
    static constexpr u32 species_view = 30;    // drop-down of the species of "/defs/game.def": "species"
    static constexpr u32 blood_view = 40;      // check box: "blood"
    static constexpr u32 intensity_view = 50;  // slider 0 to 100: "blood_intensity" x 100
    static constexpr u32 anchor_panel = 60;    // shown only while the trail is an anchor

    bool showing = false;                      // on_wshow fills the views: the species list writes nothing

    etrailhdl_t();

    // Lists the species; the slider's range is 0 to 100.
    void on_wcreate() override;
    // Fills the views from the record, lists the trails it may bond to and selects its bond, with
    // notification: a trail without a bond is bonded at once to the last free trail of the list,
    // or made an anchor when there is none.
    void on_wshow() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;

private:
    ui_view_t* view_of(u32 view_id) const;
    ui_dropdown_t* dropdown(u32 view_id) const;
    // Whether the view is the drop-down view_id or its list (which reports under its own id).
    bool is_dropdown(const ui_view_t* view, u32 view_id) const;
    // Lists the trails this one may bond to and selects its bond.
    void fill_bonds();
    // Writes the bond and takes species and blood from the bonded trail.
    void set_bond(const char* bond);
    // Check box 40 and the slider's activity from blood.
    void show_blood(bool blood);
    void press_close();
};
