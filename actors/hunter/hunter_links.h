// What the hunter asks of the level's other services: the level controller's map marker and
// voice registration, the HUD's messages, panel, posture counter and crosshair, and the AI
// environment's animal choice and the carcass stimulus. Each call finds its service through the
// hunter's bridge and does nothing when the level has none.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
class def_obj_t;
class hunter_t;

// The height of the level's lowest ground (the map's collision bounds); false when the level has
// no map with collision.
bool hunter_level_floor(const hunter_t* h, f32* lowest);
// Drops every block of the level's grass, so that they grow again around the dead hunter.
void hunter_drop_grass(hunter_t* h);
void hunter_add_marker(hunter_t* h, const vec3& at, const char* icon, u8 group);
// Registers (on) or withdraws the hunter as the level controller's voice.
void hunter_register_voice(hunter_t* h, bool on);
// A timed HUD message; seconds <= 0: the HUD's default for the text's length.
void hunter_hud_message(hunter_t* h, const char* text, f32 seconds);
// Fades the HUD panel out (1) or back in (0).
void hunter_hud_fade_panel(hunter_t* h, i32 state);
// The posture number (or a utility's) on the HUD.
void hunter_hud_counter(hunter_t* h, i32 number);
void hunter_hud_crosshair(hunter_t* h, bool on);
// The HUD's held-item and weapon displays; null clears them.
void hunter_hud_item(hunter_t* h, const def_obj_t* item);
void hunter_hud_weapon(hunter_t* h, const def_obj_t* weapon);
// The HUD's item panel is out for browsing.
bool hunter_hud_browsing(hunter_t* h);
// Slides the item panel (step 0) or selects the next (1) or previous (-1) row of its list.
void hunter_hud_browse(hunter_t* h, i32 step);
// The level controller's activation of what the hunter stands at.
void hunter_activate(hunter_t* h);
// The animal the AI environment picks near a point, with one reference for the caller; null
// without an environment or animals.
c_item_t* hunter_pick_animal(hunter_t* h, const vec3& near);
// The "carcass" stimulus source: loaded at init, published at the hunter's place when he
// dies, released at destroy.
void hunter_load_carcass(hunter_t* h, const def_obj_t* definition);
bool hunter_publish_carcass(hunter_t* h);
void hunter_release_carcass(hunter_t* h);
