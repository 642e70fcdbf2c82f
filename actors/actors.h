// Face of the hunter, vehicles, weapons and equipment: the entity classes other subsystems
// may create, place and talk to. Everything else in actors/ is its own.
#pragma once

#include "actors/ballistics/projectile.h"
#include "actors/ballistics/shootables_manager.h"
#include "actors/equipment/equip_bait.h"
#include "actors/equipment/equip_blind.h"
#include "actors/equipment/equip_call.h"
#include "actors/equipment/equip_imap.h"
#include "actors/equipment/equip_scent.h"
#include "actors/equipment/equip_scope.h"
#include "actors/equipment/equip_treestand.h"
#include "actors/equipment/weapon_bow.h"
#include "actors/equipment/weapon_rifle.h"
#include "actors/hunter/hunter.h"
#include "actors/hunter/player_start.h"
#include "actors/starters/animaldb_starter.h"
#include "actors/starters/demo_starter.h"
#include "actors/starters/edit_starter.h"
#include "actors/starters/trophy_starter.h"
#include "actors/starters/ui_starter.h"
#include "actors/vehicles/atv.h"
#include "actors/vehicles/horse.h"
