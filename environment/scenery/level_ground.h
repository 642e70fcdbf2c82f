// The level map's collision geometry, which shadow decals are laid on, held for one draw: the map
// entity of the bridge's map slot stays locked while the object lives.
#pragma once

struct c_item_t;
class cd_geo_t;
class game_bridge_t;

class level_ground_t {
public:
    const cd_geo_t* geo = nullptr;   // the map's collision; borrowed while locked, null when not asked or none
    c_item_t* locked = nullptr;      // the map item this holds locked, or null

    // Locks the map of the bridge and takes its collision when wanted; nothing otherwise.
    level_ground_t(game_bridge_t* bridge, bool wanted);
    ~level_ground_t();
    level_ground_t(const level_ground_t&) = delete;
    level_ground_t& operator=(const level_ground_t&) = delete;
};
