// A running world whose level script places a flat ground (y 0, x and z in [0, 400]) and a pond:
// a water map whose flat surface lies at y 50 over x in [0, 600] and z in [0, 400], so that it
// reaches 200 units past the ground's edge (a hole under the water).
#pragma once

#include <string>

#include "environment/utility/water.h"
#include "module/module.h"
#include "tests/module/entry/client_fixture.h"
#include "tools/map_writer.h"

constexpr f32 pond_surface = 50.0f;

// A flat map of width x depth samples 100 units apart at height y, of one matter.
inline std::vector<map_file_t> flat_sheet(u32 width, u32 depth, f32 y, u32 matter)
{
    map_source_t s;
    s.width = width;
    s.depth = depth;
    s.spacing = 100.0f;
    s.heights.assign(size_t{width} * depth, y);
    s.cell_size = 200;
    s.terrain_matter = matter;
    std::vector<map_file_t> files;
    std::string why;
    if (!map_build(s, &files, &why)) files.clear();
    return files;
}

// Writes the ground, the pond and the level script "/maps/ground/world.esc" (with extra entity
// text appended) through write.
template <class writer_t>
void write_pond_level(writer_t write, const std::string& extra = "")
{
    for (const map_file_t& f : flat_sheet(5, 5, 0.0f, 1)) write("/maps/ground/" + f.name, f.bytes);
    for (const map_file_t& f : flat_sheet(7, 5, pond_surface, 13)) write("/maps/pond/" + f.name, f.bytes);
    write("/maps/ground/world.esc", "entity \"world.map\" { evalues { \"path\" : \"/maps/ground\" } }\n"
                                    "entity \"utility.water\" { evalues { \"path\" : \"/maps/pond\" } }\n" +
                                        extra);
}

class water_world_t : public game_client_test_t {
protected:
    // Boots into the front-end world and spawns the pond level as its map script.
    void SetUp() override
    {
        game_client_test_t::SetUp();
        write_pond_level([this](const std::string& p, const std::string& b) { write_file(p, b); }, extra_entities());
        w = running();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->spawn_script("ground", "/maps/ground/world.esc", bridge_mode_hunt));
        c_item_t* item = w->bridge->get(slot_water);
        ASSERT_NE(item, nullptr);
        water = dynamic_cast<water_t*>(static_cast<entity_base_t*>(item->data));
        ASSERT_NE(water, nullptr);
    }
    // Entity text a test's level adds after the ground and the pond.
    virtual std::string extra_entities() const { return ""; }

    game_world_proc* w = nullptr;
    water_t* water = nullptr;   // borrowed from the bridge's slot
};
