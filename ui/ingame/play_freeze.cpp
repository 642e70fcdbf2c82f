#include "ui/ingame/play_freeze.h"

#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/ui_frame.h"

namespace {

// The sound tag of the running world's process: the tag its sounds were made with. Without a
// world the UI's tag stays the one that plays.
i32 world_sound_tag()
{
    const game_bridge_t* bridge = game_get_bridge();
    if (!bridge || !bridge->world) return play_ui_sound_tag;
    return host->snd_get_tag(reinterpret_cast<intptr_t>(bridge->world));
}

}  // namespace

void play_world_sounds_current()
{
    const game_bridge_t* bridge = game_get_bridge();
    if (!bridge || !bridge->world) return;
    const i32 tag = world_sound_tag();
    host->_snd_enable_tag(tag, false);
    (void)host->snd_set_current_tag(tag);
}

void play_freeze_t::hold(bool with_pointer)
{
    if (held) return;
    held = true;
    pointer = with_pointer;
    game_freeze_world(true);
    host->_snd_enable_tag(play_ui_sound_tag, true);
    (void)host->snd_set_current_tag(play_ui_sound_tag);
    if (pointer) (void)ui_pshow(0);
}

void play_freeze_t::release()
{
    if (!held) return;
    held = false;
    game_freeze_world(false);
    const i32 tag = world_sound_tag();
    host->_snd_enable_tag(tag, true);
    (void)host->snd_set_current_tag(tag);
    if (pointer) (void)ui_pshow(-1);
    pointer = false;
}
