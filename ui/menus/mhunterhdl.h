// Handler of the hunter profiles screen ("menu"/"hunter"); registered as "ui.handler.menu.hunter".
// It lists the hunter profiles of "/saves" by name with the current one selected, shows the
// current hunter with his statistics, makes a selected profile current at once, and creates,
// edits and deletes profiles (the hunter dialog, mnewhunterhdl_t, asks for name and model).
#pragma once

#include "ui/toolkit/toolkit.h"

// Views of "/ui/mhunter.esc".
constexpr u32 mhunter_list_view = 10;        // the profiles: mark-up the hunter's name, text the file name
constexpr u32 mhunter_delete_view = 20;
constexpr u32 mhunter_new_view = 30;
constexpr u32 mhunter_edit_view = 35;
constexpr u32 mhunter_preview_view = 40;     // ui_hunter_t
constexpr u32 mhunter_hunts_view = 50;
constexpr u32 mhunter_shots_view = 51;
constexpr u32 mhunter_hits_view = 52;        // "%d (%.0f%%)" of the shots
constexpr u32 mhunter_kills_view = 53;
constexpr u32 mhunter_bags_view = 54;        // "%d (%.0f%%)" of the kills
constexpr u32 mhunter_trophies_view = 55;
constexpr u32 mhunter_medals_view = 56;
constexpr u32 mhunter_challenge_view = 57;   // the challenge results over the open tiers
constexpr u32 mhunter_name_view = 70;
constexpr u32 mhunter_back_view = 100;

constexpr u32 mhunter_folder_block = 2047;   // characters of one read of the folder stream
constexpr u32 mhunter_path_size = 72;        // "/saves/<entry>" for any profile file name, terminator included
constexpr u32 mhunter_text_size = 512;       // a formatted statistic or question, terminator included

// Why the hunter dialog was opened last.
enum mhunter_mode_t : i32 {
    mhunter_mode_none = 0,
    mhunter_mode_create = 1,
    mhunter_mode_edit = 2,
};

class mhunterhdl_t : public basehdl_t {
public:
    i32 mode = mhunter_mode_none;   // mhunter_mode_*: what the dialog's result means at the next show
    bool pending_delete = false;    // the delete question is open and polled every frame

    mhunterhdl_t();

    // The profile file name a hunter's name makes, without the extension: lower case, and every
    // character that is not a letter, a digit or '_' made '_'. out holds hunter_name_size bytes.
    static void file_name_of(const char* name, char* out, u32 size);

    // Rebuilds list 10 from "/saves": one entry per file that loads as a profile, sorted by name
    // without regard to case, the current profile's entry selected without a sound or a
    // notification. A folder that cannot be opened leaves the list as it was. The entries listed.
    i32 list_profiles();
    // The statistics panel of the current profile, headed by the hunter's name on one line of
    // view 70 (a name too long for it cut, followed by "...").
    void show_hunter() const;

    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wshow() override;

private:
    ui_view_t* find(u32 view_id) const;
    ui_list_t* list() const;
    void set_text(u32 view_id, const char* text) const;
    // The player chose a profile (a list entry's text): the current one is saved with the
    // bindings, then the chosen one becomes current and is loaded.
    void select_profile(const char* file);
    // Selects entry index of list 10 with notification and without the selection sound.
    void select_quietly(i32 index);
    void ask_delete();
    void poll_delete();
    // The profile the dialog asked for, under the file name its name makes; a name whose file
    // exists, or a profile that cannot be saved, ends in the "cannot create" notice.
    void create_profile();
    void open_dialog(bool editing);
};
