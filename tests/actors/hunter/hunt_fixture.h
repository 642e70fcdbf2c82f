// A running hunt on a flat builder map (ground at y 0, 2000 units square, a low roof box 90 units
// up over x, z in [1400, 1600]), started the way the menus start it: the level controller spawns
// the hunter and puts it on the map's player start. Input comes from a table the test fills in
// place of the host's impulse functions.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "actors/hunter/hunter.h"
#include "module/module.h"
#include "ui/ingame/ingame.h"
#include "tests/actors/hunter/hunter_data.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tools/map_writer.h"

namespace hunt_input {

inline std::map<i32, f32> held;        // impulse -> value
inline std::set<i32> pressed;          // impulses activated in the next frame only

inline f32 fake_value(i32 impulse)
{
    const auto it = held.find(impulse);
    return it == held.end() ? 0.0f : it->second;
}
inline bool fake_activated(i32 impulse)
{
    return pressed.count(impulse) > 0;
}

}  // namespace hunt_input

inline std::vector<map_file_t> hunt_flat_map()
{
    map_source_t s;
    s.width = 21;
    s.depth = 21;
    s.spacing = 100.0f;
    s.heights.assign(21 * 21, 0.0f);
    s.cell_size = 500;
    s.boxes.push_back({{1400, 90, 1400}, {1600, 200, 1600}, 2});   // the low roof
    std::vector<map_file_t> files;
    std::string why;
    if (!map_build(s, &files, &why)) files.clear();
    return files;
}

class hunt_fixture_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        hunt_input::held.clear();
        hunt_input::pressed.clear();
        write_file("/scripts/helpers/game_support.esc", "entity \"ai.environment\" { name \"ai\" }\n"
                                                        "entity \"logic.level_ctrl\" { name \"level_ctrl\" }\n");
        write_file("/defs/game.def", "map_areas { hunt { name = \"Hunt\" path = \"/maps/flat\" interactive = true\n"
                                     "  avatar = \"/scripts/profiles/player.esc\" weather_off = true } }\n"
                                     "species { deer { index = 2 } }\n");
        write_file("/maps/flat/world.esc", "entity \"world.map\" { evalues { \"path\" : \"/maps/flat\" } }\n"
                                           "entity \"player_start\" { evalues { \"position\" : \"1000 300 1000\" "
                                           "\"rotation\" : \"0 90 0\" } }\n");
        for (const map_file_t& f : hunt_flat_map()) write_file("/maps/flat/" + f.name, f.bytes);
        write_file("/ui/ghud.esc", "entity \"ui.handler.ingame.hud\" { }\n");
        write_file("/ui/gflash.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        write_file("/ui/sload.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n"
                                    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"100\" \"area\" : \"0 600 100 0\" } }\n");
        write_file("/missions/h.def", "general { area = \"hunt\" }\n");
        write_hunter_data([this](const std::string& p, const std::string& b) { write_file(p, b); });
        write_more_data();
        boot();
        run_frames(2);
        table.inp_impulse_value = &hunt_input::fake_value;
        table.inp_impulse_is_activated = &hunt_input::fake_activated;
        host_messages_reset();
    }

    // Files a derived fixture adds to the hunt's, or writes in their place, before the boot.
    virtual void write_more_data() {}

    // Starts the hunt of a game type; the hunter, or null.
    hunter_t* start(i32 game_type = 3)
    {
        def_obj_t* context = game_get_context();
        if (!context || !context->set_int("game_type", game_type)) return nullptr;
        exec("start /missions/h.def");
        run_frames(1);
        return hunter();
    }

    game_bridge_t* bridge() const { return world() ? world()->bridge : nullptr; }

    hunter_t* hunter() const
    {
        c_item_t* item = bridge() ? bridge()->get(slot_avatar) : nullptr;
        return item ? hunter_of(static_cast<entity_base_t*>(item->data)) : nullptr;
    }

    // Frames until play begins; false when it has not after 60.
    bool until_ready()
    {
        for (int i = 0; i < 60 && !bridge()->scene_ready; ++i) run_frames(1);
        return bridge()->scene_ready;
    }

    // One frame with these impulses activated.
    void press(i32 impulse)
    {
        hunt_input::pressed.insert(impulse);
        run_frames(1);
        hunt_input::pressed.clear();
    }

    // Frames until the posture change has settled (the body behaviours run one second each).
    void settle(hunter_t* h)
    {
        for (int i = 0; i < 240 && h->posture_change; ++i) run_frames(1);
    }

    vec3 box_size(const hunter_t* h) const { return static_cast<const cd_geo_box_t*>(h->geom)->size; }

    ghudhdl_t* hud() const { return ghudhdl_of(bridge()); }

    // The profile's gear as "-map" fills it: the weapons, then the items of a definition text
    // whose entries are based on "weapon_base" or "eqitem_base" (both defined by this call).
    void set_gear(const std::string& entries)
    {
        def_pool_t pool;
        ASSERT_TRUE(pool.read_from(("weapon_base { }\neqitem_base { }\nvehicle_base { }\n" + entries).c_str(), -1, "gear"));
        pprofile_t* profile = game_get_profile();
        ASSERT_NE(profile, nullptr);
        profile->gear.clear();
        (void)pool.list_by_class("weapon_base", &profile->gear, true);
        (void)pool.list_by_class("eqitem_base", &profile->gear, true);
        (void)pool.list_by_class("vehicle_base", &profile->gear, true);
    }
};
