// Handler of the hunter dialog ("menu"/"new_hunter"); registered as "ui.handler.menu.new_hunter".
// The hunter screen opens it to create a hunter (a name typed, a model chosen) or to edit the
// current one (model and hat only); the choice goes back through hunter_handover, which the
// hunter screen reads when it is shown again.
#pragma once

#include "ui/toolkit/toolkit.h"

constexpr u32 hunter_name_size = 64;            // a hunter's name, terminator included

// Views of "/ui/mnewhunter.esc".
constexpr u32 mnewhunter_ok_view = 1;
constexpr u32 mnewhunter_cancel_view = 2;
constexpr u32 mnewhunter_caption_view = 5;
constexpr u32 mnewhunter_name_view = 10;        // the name's input line
constexpr u32 mnewhunter_preview_view = 20;     // ui_hunter_t
constexpr u32 mnewhunter_previous_view = 30;    // the model before
constexpr u32 mnewhunter_next_view = 35;        // the model after

// What the hunter screen and its dialog hand each other: set by the screen before it opens the
// dialog, changed by the dialog, read by the screen at its next show.
struct hunter_handover_t {
    char name[hunter_name_size];   // the hunter's name: typed when creating, shown when editing
    i32 model;                     // index of the "hunters.models.model" object of "/defs/player.def"
    i32 hat;                       // hat number of the model
    bool confirmed;                // the dialog was closed with OK
    bool editing;                  // the dialog edits the current hunter; else it creates one
};
extern hunter_handover_t hunter_handover;

class mnewhunterhdl_t : public basehdl_t {
public:
    i32 model_count = 0;   // objects "hunters.models.model" of "/defs/player.def", counted at creation

    mnewhunterhdl_t();

    // Whether a name may hold the text: ASCII letters, digits, '_' and blanks only (the file
    // name is made from it, and it is written into the profile).
    static bool name_allowed(const char* text);

    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wshow() override;

private:
    ui_view_t* find(u32 view_id) const;
    // The preview: the hand-over's model and hat, with the current hunter's camouflage when
    // editing and none when creating.
    void show_preview() const;
    // OK is offered only while there is a name.
    void update_ok() const;
    // Steps the model by -1 or +1, round the model count; the hat goes back to 0.
    void step_model(i32 step);
    // Closes the dialog with or without OK: the hunter screen comes back and reads the result.
    void close(bool ok);
};
