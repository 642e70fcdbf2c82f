// What the tools ask of the level's other services: the hunter who carries them, the HUD's
// message line, the level controller's map markers and the AI environment's attractor notice
// and stimulus sources. Each call finds its service through the item's bridge and does nothing
// (or answers null or false) when the level has none.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
class def_obj_t;
class entity_base_t;
class hunter_t;
class stimulus_source_t;
struct level_marker_t;

// A window of the item's bridge (group, name, layer, layout), hidden, with one reference for the
// item; null (reported by the caller) when it cannot be had. A window of that group and name
// already on the bridge (a second item of the kind) is shared: *shared is set and it stays shown
// or hidden as it is.
c_item_t* equip_insert_window(const entity_base_t* item, const char* group, const char* name, i32 layer, const char* layout,
                              bool* shared);
// Drops the item's reference and clears the handle; the item that inserted the window also hides
// it and takes it off the bridge's list.
void equip_drop_window(const entity_base_t* item, c_item_t** window, bool shared);

// Map-marker group of the placed tools.
constexpr u8 equip_marker_group = 1;

// The level's avatar as a hunter, or null; the bridge holds it for the level's life.
hunter_t* equip_hunter(const entity_base_t* item);
// A timed HUD message; seconds <= 0: the HUD's default for the text's length.
void equip_hud_message(const entity_base_t* item, const char* text, f32 seconds);
// A marker of the map screen at a point with an icon name; null without a level controller.
level_marker_t* equip_add_marker(const entity_base_t* item, const vec3& at, const char* icon);
// Removes the marker and clears the handle; nothing for a null handle.
void equip_remove_marker(const entity_base_t* item, level_marker_t** marker);
// Tells every animal that the attractor item was used.
void equip_broadcast_attractor(const entity_base_t* item, c_item_t* attractor);
// Reads a stimulus source definition; the environment, when there is one, numbers it.
bool equip_load_stimulus(const entity_base_t* item, stimulus_source_t* source, const def_obj_t* definition);
// Publishes the item's source at a point, the item as owner; found again through its entity.
bool equip_publish_stimulus(const entity_base_t* item, const stimulus_source_t* source, const vec3& at);
// Withdraws every published copy of the source.
void equip_withdraw_stimulus(const entity_base_t* item, const stimulus_source_t* source);
