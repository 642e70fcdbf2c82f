// Face of the hunter, vehicles, weapons and equipment: the entity classes other subsystems
// may create, place and talk to. Everything else in actors/ is its own.
#pragma once

#include "actors/animaldb_starter.h"
#include "actors/atv.h"
#include "actors/demo_starter.h"
#include "actors/edit_starter.h"
#include "actors/equip_bait.h"
#include "actors/equip_blind.h"
#include "actors/equip_call.h"
#include "actors/equip_imap.h"
#include "actors/equip_scent.h"
#include "actors/equip_scope.h"
#include "actors/equip_treestand.h"
#include "actors/horse.h"
#include "actors/hunter.h"
#include "actors/player_start.h"
#include "actors/projectile.h"
#include "actors/shootables_manager.h"
#include "actors/trophy_starter.h"
#include "actors/ui_starter.h"
#include "actors/weapon_bow.h"
#include "actors/weapon_rifle.h"
