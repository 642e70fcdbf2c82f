// The gear dialog: which equipment a mission offers and which it hands the hunter without
// asking, with the scope of a preselected weapon and the second weapon slot; edits the mission's
// "gear" section; registered as "ui.handler.edit.gear_prop" (window "gear", "/ui/egear.esc").
#pragma once

#include "editor/eprophdl.h"
#include "tolv/def_pool.h"

struct c_item_t;
class ui_list_t;

constexpr u32 egear_group_size = 16;   // bytes of a group name ("weapons", "eqitems"), terminator included
constexpr u32 egear_name_size = 64;    // bytes of a category or record name, terminator included

// The groups and their categories are "gear_categories" of "/defs/game.def": each group has
// "slots", the equipment classes it lists ("class00", "class01", ...), the translated format of
// its summary ("available", two counts) and the view that shows it ("summary_view"), and one
// child object per category. A category's key in the section is '+' (all of it), '*' (each record
// by its own key "<category>(<record>)") or else nothing of it.
class egearhdl_t : public eprophdl_t {
public:
    static constexpr u32 ok_view = 1;            // button: hides the dialog
    static constexpr u32 secondary_view = 10;    // check box: "secondary_slot"
    static constexpr u32 weapons_view = 21;      // button: shows the group "weapons"
    static constexpr u32 eqitems_view = 22;      // button: shows the group "eqitems"
    static constexpr u32 category_view = 100;    // list: the group's categories by "name"
    static constexpr u32 state_view = 110;       // list: each category's state, one row per category
    static constexpr u32 record_view = 210;      // list: the current category's public records

    c_item_t* equipment = nullptr;               // "/defs/equipment.def", taken on creation; counted
    def_pool_t group_records;                    // clones of the shown group's records, by class; owned
    i32 group_slots = 0;                         // records of the group a hunter carries
    char group_name[egear_group_size];           // the shown group
    char category[egear_name_size];              // object name of the category shown in list 210
    i32 category_row = -1;                       // its row in lists 100 and 110; -1 none
    c_item_t* scope_pop = nullptr;               // the scope pop-up while its choice is pending; counted
    char scope_weapon[egear_name_size];          // the record that waits for the pop-up's scope

    egearhdl_t();

    // Takes the equipment definitions.
    void on_wcreate() override;
    // Drops a pending pop-up and the equipment definitions.
    void on_wdestroy() override;
    // Shows the group "weapons".
    void on_wshow() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    // Completes the scope pop-up once it is hidden.
    void handler() override;
    // Hints of the three lists' items.
    const char* get_hint_text(ui_view_t* view, ui_act_param_t* param) override;
    // The group's records name their pool, which lives inside the entity, as their parent.
    intptr_t mem_move(intptr_t delta) override;

    // Lists a group's records and categories and shows its first category; false, reported,
    // when game.def has no such group.
    bool show_group(const char* name);
    // Shows the records of a category of the shown group in list 210.
    void show_category(const char* name, i32 row);
    // Before a per-record change: a category not yet decided per record gives each of its listed
    // records its own key with the category's value, and becomes '*'.
    void set_per_item(const char* name);
    // A record click: available becomes not available and the other way round.
    void toggle_record(const char* record);
    // Frees a place for one more preselection (or, with room_for_one false, keeps the count
    // within the slots): the first preselected records in list order go back to '+'.
    void limit_preselection(bool room_for_one);
    // Preselects a record; a scoped weapon with scopes open asks the scope pop-up first.
    void preselect(const char* record);
    // Fills list 210 anew from the section.
    void refresh_records();
    // '*' or '+' becomes '-', anything else '+'; the category's record keys go, and turned off,
    // the weapons that carry one of its records as their scope keep none.
    void toggle_category(const char* name, i32 row);
    // Writes every group's counts of available and preselected records into its summary view.
    void update_summary();

    // The value of a record's key in the bound section; "" when missing or unbound.
    const char* record_value(const def_obj_t* record) const;

private:
    ui_view_t* view_of(u32 view_id) const;
    ui_list_t* list_of(u32 view_id) const;
    // The group object "gear_categories.<name>" of locked game definitions, or null.
    static const def_obj_t* group_def(const def_pool_t* game, const char* name);
    // Lists the records of a group's classes into out, from locked equipment definitions.
    static void list_group(const def_obj_t* group, const def_pool_t* records, def_pool_t* out);
    // The shown group's record of that name, or null.
    const def_obj_t* group_record(const char* name) const;
    // Whether a record belongs to the category (compared without regard to case).
    static bool in_category(const def_obj_t* record, const char* name);
    bool set_record(const def_obj_t* record, const char* value);
    // The state text of a category's key: all, per item or not available.
    const char* category_state(const char* name) const;
    void press_ok();
    // Finishes a pending scope pop-up: the weapon takes the choice, the window goes.
    void complete_scope();
};
