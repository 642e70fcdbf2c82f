/*
 * Holds the module's shared state and keeps the local text definitions locked in the cache from
 * load to release.
 */
#include "module/entry/game_module.h"

#include "module/base/cache_item.h"
#include "module/base/host_table.h"

game_stage_t game_stage = {stage_none, 0};
c_item_t* local_text_item = nullptr;
def_pool_t* local_text_pool = nullptr;
game_client* game_client_ptr = nullptr;

void game_load_local_text()
{
    // A repeated load keeps the item; a failed precache leaves null, so the next call tries again.
    if (local_text_item) return;
    local_text_item = host->mm_precache("/scripts/local.def");
    if (!local_text_item) return;
    local_text_pool = static_cast<def_pool_t*>(cache_item_lock(local_text_item));
}

void game_release_local_text()
{
    if (!local_text_item) return;
    // A null pool means no lock to undo, yet the reference is still dropped.
    if (local_text_pool) cache_item_unlock(local_text_item);
    host->ci_dec_refs(local_text_item);
    local_text_item = nullptr;
    local_text_pool = nullptr;
}
