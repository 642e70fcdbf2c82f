/*
 * Takes and drops process locks, which callers must pair one for one.
 */
#include "module/base/lifetime.h"

#include "tolv/vprocess.h"

vprocess_t* game_lifetime = nullptr;

void lifetime_ref_take()
{
    if (game_lifetime) game_lifetime->lock();
}

void lifetime_ref_drop()
{
    if (game_lifetime) game_lifetime->unlock();
}
