// Equipment: a hand-held scope; registered as "equip.scope". Raised, it shows its scope window
// (group "scope", layer equip_scope_layer) in place of the arms and zooms on the zoom impulses;
// lowering it hides the window and jolts the hunter's view a little.
#pragma once

#include "actors/equipment/hand_item.h"

constexpr i32 equip_scope_layer = 20;         // layer of the scope window
constexpr f32 equip_scope_jolt = 2.0f;        // degrees: pitch and yaw each move by up to half this
constexpr i32 equip_scope_zoom_in = 135;      // input impulse "scope_zoomin"
constexpr i32 equip_scope_zoom_out = 136;     // input impulse "scope_zoomout"

class gscopehdl_t;

class equip_scope_t : public hand_item_t {
public:
    c_item_t* window = nullptr;   // the scope window; counted, listed with the bridge
    bool window_shared = false;   // the window was inserted by another scope
    bool suspended = false;       // the overlay is parked by set_suspended

    static const entity_stages_t destroy_stages;   // stage 0

    equip_scope_t();
    ~equip_scope_t() override;

    const char* get_default_name() const override { return "equip_scope_t"; }
    // Stage 0 takes the window off the bridge and releases it.
    void destroy(i32 stage) override;
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }
    // Unless suspended, a scope in the hands without its arms updates the overlay's range read-out;
    // then the hand-item draw.
    void draw() override;

    // The hand-item keys and the window of the entry's "scope" layout, hidden, with the range
    // "zoom_min", "zoom_max", "zoom_step".
    void load(const def_obj_t* def) override;
    // Unless suspended, raised with a window: "scope_zoomin" and "scope_zoomout" step the zoom.
    void input() override;
    // Remembers the flag and parks (true) or brings back (false) the overlay.
    void set_suspended(bool flag) override;
    // (raised, true) shows the window instead of the arms; (raised, false) hides it, draws the
    // arms again and jolts the hunter's view.
    void on_hand_state(i32 state, bool finished) override;

    gscopehdl_t* overlay() const;
};
