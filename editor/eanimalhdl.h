// Property dialog of a placed animal: name, species and type, mate, body scale, antlers, AI preset
// and base factors; registered as "ui.handler.edit.animal_prop".
#pragma once

#include "editor/eprophdl.h"

struct c_item_t;
class def_obj_t;

// Window "animal_props" of group "edit_dlg" ("/ui/eanimal.esc"). Every change is written into the
// bound animal record at once. Its script button hands the record over to the script editor
// (window "animal_script") in place of the dialog; hiding the script editor hands it back, and the
// dialog then comes back as it was left.
class eanimalhdl_t : public eprophdl_t {
public:
    static constexpr u32 close_view = 1;
    static constexpr u32 script_view = 2;        // opens the script editor
    static constexpr u32 name_view = 10;         // input line: "name"
    static constexpr u32 species_view = 20;      // list: "species"
    static constexpr u32 type_view = 30;         // list: "type"
    static constexpr u32 mate_view = 35;         // list: "mate"
    static constexpr u32 scale_view = 40;        // slider 70..130, label 50
    static constexpr u32 left_part_view = 60;    // list of main beam parts, left antler
    static constexpr u32 right_part_view = 70;   // the same, right antler
    static constexpr u32 left_scale_view = 80;   // slider 70..100, label 90
    static constexpr u32 right_scale_view = 100; // slider 70..100, label 110
    static constexpr u32 typicality_view = 120;  // slider 50..150, label 130
    static constexpr u32 atypicality_view = 140; // slider 0..150, label 150
    static constexpr u32 bonus_view = 180;       // check box: "bonus_tag"
    static constexpr u32 preset_view = 200;      // list: "aipreset"

    u8 suppress_selection = 0;        // set while on_wshow selects species and mate: no preset is applied
    u8 script_open = 0;               // handed over to the script editor: the next show only clears it
    c_item_t* factor_popup = nullptr; // the fact and fade pop-up's window while open; counted

    eanimalhdl_t();

    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    void on_whide() override;
    // Hints go to the dialog's own hint line.
    void show_hint(const char* text) override;

    // Hands the bound record over to the script editor: finds or inserts "animal_script", binds
    // it to the record and this dialog's owner, hides this dialog and shows the editor; the
    // owner's open dialog becomes the script editor. False, reported, when it cannot open.
    bool open_script_editor();
    // The script editor's way back, called from its on_whide with its owner: shows the animal
    // dialog again as it was left and makes it the owner's open dialog again. False when there is
    // no animal dialog to come back to.
    static bool return_from_script(c_item_t* owner_item);
    // Redraws the factor controls from the record (sliders, and the pair buttons' texts).
    void show_factors();
    // The dialog's handler of a window item, or null when the item holds no such window.
    static eanimalhdl_t* of(const c_item_t* window);
    // Whether a record may be the mate of another: its index (the last two digits of its object
    // name) is lower, so that chains of mates end. Names without two final digits are neither.
    static bool is_earlier_animal(const def_obj_t* candidate, const def_obj_t* animal);

private:
    ui_view_t* view_of(u32 id) const;
    void set_slider(u32 slider_view, u32 label_view, i32 position);   // knob and "%d %" label
    void set_percent_label(u32 label_view, i32 position);
    void fill_mates();                                // list 35
    void choose_species(const char* key);             // list 20
    void choose_type(const char* key);                // list 30: the type cascade
    void choose_preset(const char* key);              // list 200
    void choose_part(u32 list_view, const char* key); // lists 60 and 70
    void normalise_factors();                         // every base factor key written once
    void show_antlers();                              // parts, scales and shape of the sides
    bool open_factor_popup(u32 row);                  // the fact and fade pop-up of row's group
};
