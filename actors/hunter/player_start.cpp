/*
 * Gives a spawn marker its exposed values, its single init stage and its response to an edit. At
 * init the marker adds its cache item to the bridge's player starts and is then put to sleep. In
 * the editor, a change of one value runs a vertical trace through the marker and passes the hit
 * point to the move callback.
 */
#include "actors/hunter/player_start.h"

#include <cstring>

#include "module/module.h"
#include "tolv/entity_proc.h"

// The entries form a linked list: the first points to defs[1], which continues into
// object_e::defs, so an inserted entry must be linked in by hand.
const evalue_def_t player_start_t::defs[] = {
    {"drop_to_ground", "false", ev_bool, 0, sizeof(bool), ev_field<&player_start_t::drop_to_ground>, nullptr, nullptr,
     &defs[1]},
    {"rotation", nullptr, ev_vec3, player_start_rotation_flags, sizeof(vec3), ev_field<&player_start_t::angles>, nullptr,
     nullptr, object_e::defs},
};

const entity_stages_t player_start_t::init_stages = {1, {-10}};

player_start_t::player_start_t()
{
    angles = vec3(0.0f, 0.0f, 0.0f);
    flags &= static_cast<u8>(~entity_on_draw_list);
}

i32 player_start_t::init(i32 stage)
{
    const i32 result = object_e::init(stage);
    if (result != 0) return result;
    if (stage != -10) return 0;
    if (game_bridge_t* bridge = game_world_bridge(proc)) (void)bridge->add_player_start(item);
    if (proc) (void)proc->entity_sleep(item);
    return 0;
}

// The new value is not read: switching the flag either way is the editor's "drop" button.
bool player_start_t::edit_val_changed(const char* value_name, i32, const char*, const char*, edit_trace_fn trace,
                                      edit_move_fn move)
{
    if (!value_name || std::strcmp(value_name, "drop_to_ground") != 0) return false;
    // Starting above the marker also finds ground it has sunk beneath: at y = 100 the trace runs
    // from 50100 down to -49900.
    const vec3 from(position.x, position.y + player_start_drop_reach, position.z);
    const vec3 to(position.x, position.y - player_start_drop_reach, position.z);
    vec3 hit;
    if (trace && trace(&from, &to, &hit) && move) move(&hit);
    return true;
}
