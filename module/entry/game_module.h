// Module-wide state of the game module's entry: the stage record, the localisation text, the
// lifetime process and the game client.
#pragma once

#include "module/base/lifetime.h"
#include "tolv/c_item.h"
#include "tolv/types.h"

class vprocess_t;
class def_pool_t;
class game_client;

// Stage states.
constexpr i32 stage_none = 0;          // no stage has run
constexpr i32 stage_game = 1;          // stage 0 ran: the game client exists
constexpr i32 stage_localisation = 2;  // stage 1 ran: localised texts only

struct game_stage_t {
    i32 state;           // stage_none, stage_game or stage_localisation
    intptr_t argument;   // stage 1's argument: a host callback (1 -> render context)
};

extern game_stage_t game_stage;
extern c_item_t* local_text_item;     // counted: "/scripts/local.def", locked while the pool is set
extern def_pool_t* local_text_pool;   // borrowed from local_text_item's data
extern game_client* game_client_ptr;  // the game client, set by its constructor

// Loads "/scripts/local.def" as the localisation text (stage 1 and the client's start-up).
// A text that cannot be loaded leaves the pool null.
void game_load_local_text();
// Releases the localisation text: its lock, when the pool was set, and its reference.
void game_release_local_text();
