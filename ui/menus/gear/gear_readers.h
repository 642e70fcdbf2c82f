// The gear readers: fill the hunter's gear pool with the weapons and items that the gear section
// copied into "__dpool" preselects, in the order of "/defs/equipment.def".
#pragma once

class def_pool_t;

// Every weapon (based on "weapon_base") that the copied section preselects is cloned into the gear
// pool under its record name, with "scope" set to the scope the section names (may be empty).
// Nothing happens without the equipment file, a copied section or a profile.
void preselect_gear_weapons();
// The same for the items (based on "eqitem_base"), without "scope".
void preselect_gear_items();

// What the missions, challenges and tournaments screens do before a hunt or the equipment
// screens: find the file's "gear" object, clone it into "__dpool", empty the gear pool, then
// preselect the weapons and the items. False, with nothing changed, when the file has no "gear"
// (the caller refuses the file) or the copy fails.
bool take_file_gear(const def_pool_t* file);

// What the "map" command does for a hunt started without a mission: the gear pool emptied, then
// every weapon and item of "/defs/equipment.def" listed into it. False, with the gear kept, when
// the file cannot be read (its loader names it) or there is no profile.
bool take_every_gear();
