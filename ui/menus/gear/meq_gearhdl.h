// Base of the two equipment screens that fill the gear pool by dragging list entries into slots:
// the list of equipment records, the slots naming their gear-pool clones, the drag of a held
// entry onto a slot, the return to the opening screen and the slot order kept on hiding.
#pragma once

#include "tolv/ui_types.h"
#include "ui/toolkit/toolkit.h"

class def_obj_t;
class def_pool_t;
struct c_item_t;

constexpr u32 meq_max_slots = 8;              // slots of the larger screen (items)
constexpr u32 meq_slot_name_size = 64;        // gear-pool object name, terminator included
constexpr u32 meq_entry_size = 512;           // list entry mark-up, terminator included
constexpr u32 meq_back_view = 1;              // back button
constexpr u32 meq_list_view = 10;             // list of equipment records
constexpr const char* meq_equipment_path = "/defs/equipment.def";

// Drag states of the held list entry.
constexpr i32 meq_drag_idle = 0;              // nothing held
constexpr i32 meq_drag_held = 1;              // button pressed on an entry, not moved yet
constexpr i32 meq_drag_moving = 2;            // the entry is being dragged

// A window the back button shows: group and name; both null when the return code names none.
struct meq_return_t {
    const char* group;
    const char* name;
};

class meq_gearhdl_t : public basehdl_t {
public:
    c_item_t* equipment = nullptr;                        // counted: "/defs/equipment.def", precached
                                                          //   on create, dropped on destroy
    char slot_names[meq_max_slots][meq_slot_name_size];   // gear-pool object of each slot, "" empty
    i32 drag_state = meq_drag_idle;                       // meq_drag_*
    bool drop = false;                                    // the button went up during a hold or drag;
                                                          //   the frame handler ends the drag
    char held_pml[meq_entry_size];                        // mark-up of the held entry
    char held_text[meq_slot_name_size];                   // its text: the record's object name
    const def_obj_t* section = nullptr;                   // borrowed: the copied gear section ("gear" of
                                                          //   "__dpool"), or null; looked up again at each
                                                          //   show and before each use
    const u32 slot_count;                                 // 8 items, 2 weapons
    const u32 drag_icon_view;                             // view of the pointer layer showing the held entry
    const char* const record_class;                       // "eqitem_base" or "weapon_base"
    const char* const tag;                                // the class name messages begin with

    meq_gearhdl_t(const meq_gearhdl_t&) = delete;
    meq_gearhdl_t& operator=(const meq_gearhdl_t&) = delete;

    // The slot of a slot view of this screen, or -1 for any other view.
    virtual i32 slot_of_view(u32 view_id) const = 0;
    // The view showing a slot.
    virtual u32 view_of_slot(u32 slot) const = 0;
    // Where the back button goes for the screen's current return code.
    virtual meq_return_t return_window() const = 0;
    // Whether a list entry of the record is active under the copied gear section (null: none):
    // the record is available by the section's rules.
    static bool entry_active(const def_obj_t* gear, const def_obj_t* record);
    // The slot that holds the gear-pool object of that name, or -1.
    i32 slot_holding(const char* name) const;

    // Empties the slots and shows the gear pool's objects of the screen's class in them: by their
    // running count (renumber) or by their "hinted_idx", which a shown object gets written back;
    // objects at or past the slot count stay unshown and keep their place and "hinted_idx".
    virtual void refresh_slots(bool renumber);
    // Puts a clone of the equipment record named text into the slot of the view: a copy held in
    // another slot and the slot's own object leave the gear pool first. False when nothing changed
    // (no such record or slot, the slot refuses, or memory ran out).
    bool put_entry(const ui_view_t* slot_view, const char* text);
    // Takes the slot's object out of the gear pool; false for an empty slot.
    bool empty_slot(u32 slot);

    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    void on_whide() override;
    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;

protected:
    meq_gearhdl_t(const char* handler_tag, u32 slots, u32 icon_view, const char* class_name);
    // Drops the equipment file should the window go without its destroy event.
    ~meq_gearhdl_t() override;

    // The screen's own answers: the entry mark-up of a record, a filled and an empty slot's value,
    // the icon the pointer shows while an entry is dragged, and a double-clicked entry (text: the
    // record's name).
    virtual void entry_pml(const def_obj_t* record, char* out, u32 size) const = 0;
    virtual void slot_pml(const def_obj_t* clone, char* out, u32 size) const = 0;
    virtual const char* empty_slot_pml() const = 0;
    virtual void drag_icon_pml(const char* pml, char* out, u32 size) const = 0;
    virtual void entry_double_clicked(const char* text) = 0;
    // A slot view pressed: empties the slot (the weapons screen moves the second weapon up).
    virtual void slot_pressed(u32 slot);
    // Whether a drop onto the slot view may fill it (the weapons screen refuses an inactive slot).
    virtual bool slot_accepts(const ui_view_t* slot_view) const;

    // The gear pool (the current profile's), or null before start-up.
    static def_pool_t* gear_pool();
    // The gear-pool object named in a slot, or null.
    def_obj_t* slot_object(u32 slot) const;
    // Writes a view's "value" (text and button components) or "text" (plain text views).
    void set_view_value(u32 view_id, const char* text);
    void activate_view(u32 view_id, bool on);
    // The copied gear section, looked up now (null without one).
    const def_obj_t* take_section();
    // The pointer layer's drag icon view, or null.
    ui_view_t* drag_icon() const;
    // The hint of a list entry under the pointer: the refusal when the hunt does not allow the
    // entry (its row is inactive and takes no drag), else the screen's own hint.
    const char* entry_hint(const ui_view_t* view, const ui_act_param_t* param, const char* refused, const char* allowed) const;
    // Fills the list from the equipment file: one entry per record of the screen's class that
    // offer() takes, in file order.
    void fill_list();
    virtual bool offer(const def_obj_t* record) const;
};
