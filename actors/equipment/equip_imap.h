// Equipment: the hunter's map; registered as "equip.imap". Held up, it shows the level map
// window ("/ui/gmap.esc", group "map", layer equip_map_layer); the paper in the hands shows the
// area's map material.
#pragma once

#include "actors/equipment/hand_item.h"

constexpr i32 equip_map_layer = 116;           // layer of the map window
constexpr f32 equip_map_parked_y = 768.0f;     // root view's y while suspended: below the screen
constexpr const char* equip_map_layout = "/ui/gmap.esc";
constexpr const char* equip_map_default_area = "az";

class equip_imap_t : public hand_item_t {
public:
    c_item_t* window = nullptr;    // the map window; counted, listed with the bridge
    bool window_shared = false;    // the window was inserted by another map
    intptr_t use_sound = 0;        // "use_sound"; owned (snd_delete)

    static const entity_stages_t destroy_stages;   // stage 0

    equip_imap_t();
    ~equip_imap_t() override;

    const char* get_default_name() const override { return "equip_imap_t"; }
    // Stage 0 releases the window and the sound.
    void destroy(i32 stage) override;
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    // The hand-item keys, "use_sound", the hidden map window and the area's "map_shd_gm" on
    // the arms' "map_part".
    void load(const def_obj_t* def) override;
    // true parks the window's root view below the screen and hides the arms; false brings both back.
    void set_suspended(bool flag) override;
    // (raised, true) shows the window, (raised, false) hides it, (stowed, false) plays the sound.
    void on_hand_state(i32 state, bool finished) override;

private:
    void apply_area_material();
};
