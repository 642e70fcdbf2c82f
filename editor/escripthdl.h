// Editor of an animal's behaviour script: 19 command rows and the exit row, each own, inherited
// along the mate chain or unset; registered as "ui.handler.edit.animal_script".
#pragma once

#include "editor/eprophdl.h"

struct c_item_t;
class def_obj_t;
class def_pool_t;
class ui_list_t;

// Window "animal_script" of group "edit_dlg" ("/ui/escript.esc"). The animal dialog binds it to
// its animal record and hides itself; hiding the editor shows the animal dialog again. Every
// change is written into the mission at once, as in every property dialog.
class escripthdl_t : public eprophdl_t {
public:
    static constexpr u32 close_view = 1;
    static constexpr u32 row_view = 10;            // 10..28 the commands' radio buttons, 29 the exit row's
    static constexpr u32 own_view = 30;            // 30..49 "own" check box of each row
    static constexpr u32 action_view = 50;         // drop-down of the editor actions
    static constexpr u32 param_view = 60;          // drop-down of the parameters
    static constexpr u32 factor_set_view = 300;    // 300 + k "set" check box of factor row k
    static constexpr u32 exit_set_view = 350;      // 350 + k "set" check box of exit row k
    static constexpr u32 factor_view = 600;        // 600 + k control of factor row k (0..26)
    static constexpr u32 exit_view = 650;          // 650 + k control of exit row k (0..6)
    static constexpr u32 inherited_view = 800;     // shown for inherited data
    static constexpr u32 panel_view = 805;         // the property panel, shown for any data
    static constexpr u32 empty_view = 810;         // shown for a row without data
    static constexpr u32 title_view = 820;
    static constexpr u32 command_panel_view = 830; // action and parameter, command rows only
    static constexpr i32 command_rows = 19;        // rows 0..18 are commands
    static constexpr i32 exit_row = 19;
    static constexpr i32 row_count = 20;
    static constexpr i32 shown_factor_rows = 27;   // factor rows 0..26 (27 and 28: animal dialog only)
    static constexpr u32 param_choice_room = 256;  // parameters listed at most (script points or animals)

    def_obj_t* located = nullptr;      // current row's "cmd" (command row) or "script" (exit row); null when unset; borrowed
    def_obj_t* conditions = nullptr;   // its "conditions" / "exit_conditions", null when missing; borrowed
    def_obj_t* factors = nullptr;      // its "factors" / "exit_factors", null when missing; borrowed
    u8 own = 0;                        // 1 when the located data is the edited animal's own
    i32 current_row = -1;              // 0..18 a command, 19 the exit row, -1 none
    c_item_t* factor_popup = nullptr;  // the factor/fade pop-up's window while open; counted
    bool asking = false;               // the message box asks whether to remove the current row's own data
    bool showing = false;              // a row is being shown: its lists' selections write nothing

    escripthdl_t();

    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    // Silences the controls, sets the slider ranges and fills the action list.
    void on_wcreate() override;
    void on_wdestroy() override;
    // Shows the first command row.
    void on_wshow() override;
    // Hands back to the animal dialog.
    void on_whide() override;
    // Hints go to the editor's own hint line (view 999).
    void show_hint(const char* text) override;
    // The hint of an item of the action list: its editor action's hint key.
    const char* get_hint_text(ui_view_t* view, ui_act_param_t* param) override;

    // Finds the data of row r (own, or along the mate chain) and sets located, conditions,
    // factors and own. A walk that meets a record twice ends unset.
    void locate(i32 row);
    // Redraws the 20 row buttons and "own" boxes, then locates the current row again.
    void refresh_rows();
    // Redraws panels, title and every factor and exit control of the current row.
    void show_properties();
    // Refills the parameter list for an action id and selects the stored "param".
    void fill_params(i32 action_id);
    // Orders two list items by their translated mark-up, without regard to case.
    static i32 compare_translated(const ui_list_t* list, u32 a, u32 b);

    // The animal record of the mission's "animals" named name (without regard to case), or null.
    const def_obj_t* find_animal(const char* name) const;
    // The editor's handler of a window item, or null when the item holds no such window.
    static escripthdl_t* of(const c_item_t* window);

private:
    ui_view_t* view_of(u32 view_id) const;
    void show_view(u32 view_id, bool on) const;
    void activate_view(u32 view_id, bool on) const;
    void set_text(u32 view_id, const char* text) const;
    void set_check(u32 view_id, bool on) const;
    void set_slider(u32 view_id, i32 position) const;
    // Presses a button muted, so that the same code runs as for the player's click.
    void press(u32 view_id);
    // Selects with notification the item whose key is text, else item 0, as showing: the
    // notification fills what depends on the list but writes nothing. False for no list.
    bool select_or_first(u32 view_id, const char* text);
    // Writes the selected item of a list (its key) into the located data under key.
    void write_selection(u32 view_id, const char* key);
    // The row's own data: made at once when its box is checked; removed after the Yes.
    void make_own_data();
    void remove_own_data();
    void set_factor_row(i32 k, bool on);
    void set_exit_row(u32 k, bool on);
    void add_behaviours(ui_list_t* list);
    void open_factor_popup(i32 k);
    void drop_factor_popup();
    void handle_press(u32 id, bool checked);
    // The row's caption of its "own" box.
    const char* own_caption() const;
};
