// The base of everything the hunter carries: the item's entry of the equipment definition file,
// its hand state (stowed, changing, raised), a use counter and the operations through which the
// hunter drives any item without knowing its kind.
#pragma once

#include "module/base/object_e.h"

class def_obj_t;

// Hand states of an item.
constexpr i32 hand_changing = 1;   // a raise or a lower is running
constexpr i32 hand_raised = 2;     // in the hands
constexpr i32 hand_stowed = 3;     // put away; what an item is at construction
// Engine entity flag every item carries.
constexpr u32 equipment_eflag = 0x100;
constexpr i32 equipment_name_size = 64;   // bytes of the name fields, terminator included

class equipment_t : public object_e {
public:
    char short_name[equipment_name_size];   // "short": the name shown in messages
    char def_name[equipment_name_size];     // the entry's own name in the definition pool
    char arms_anim[equipment_name_size];    // "arms_anim": the hunter's arm behaviour for it
    char icon[equipment_name_size];         // "icon"
    bool onstand_use = false;               // "onstand_use": usable on a stand or vehicle
    i32 hand_state = hand_stowed;           // hand_changing, hand_raised, hand_stowed
    i32 use_count = 0;                      // toggles so far
    f32 fov = 0.0f;                         // "fov"; degrees

    // Stowed, unused, the names empty and equipment_eflag set.
    equipment_t();

    const char* get_default_name() const override { return "equipment_t"; }
    // Runs the object_e init.
    i32 init(i32 stage) override;

    // The operations the hunter drives items by, in slot order.
    // Reads the entry: the definition name (the entity is named "i" + it), "short", "icon",
    // "arms_anim", "onstand_use" and "fov".
    virtual void load(const def_obj_t* def);
    // Into the hands; the base is raised at once.
    virtual void raise();
    // Out of the hands; the base is stowed at once.
    virtual void lower();
    // Counts a use; true when the item took it.
    virtual bool toggle();
    // Reads the frame's input while the item is held; the base reads none.
    virtual void input();
    virtual void spare_hook_0(intptr_t word);
    virtual void spare_hook_1(intptr_t word);
    // Hides (true) or shows again (false) what the item draws over the view.
    virtual void set_suspended(bool suspended);

    i32 get_hand_state() const { return hand_state; }

protected:
    // A sound its behaviour instance names, played once in the world; nothing without a path.
    void play_event_sound(const char* path);
    // A behaviour text: "arms:<c>:<behaviour>" makes the hunter play its own arm behaviour,
    // held unless c is '0'; a malformed one is reported, any other text passed over.
    void arms_text(const char* text);
};
