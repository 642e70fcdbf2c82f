// The ground the animal body tests stand on: a flat builder map of seven strips, one matter each,
// and a stand-in of the level's water (an entity of user type 64 with a box whose top is the
// surface) that a test places over a strip.
//
//   x:    0    400   800  1200  1600  2000  2400  2800     z: 0 .. 800, ground at y 0
//         |  1  |  2  |  3  |  6  |  8  |  13 |  16 |
#pragma once

#include <string>
#include <vector>

#include "module/base/object_e.h"
#include "tolv/entity_reg.h"
#include "tools/map_writer.h"
#include "world/world.h"

constexpr u32 ground_strip_matters[] = {1, 2, 3, 6, 8, 13, 16};
constexpr u32 ground_strip_count = sizeof ground_strip_matters / sizeof ground_strip_matters[0];
constexpr f32 ground_strip_width = 400.0f;   // world units along x
constexpr f32 ground_depth = 800.0f;         // world units along z

// The centre of strip i, on the ground.
inline vec3 ground_strip_centre(u32 i)
{
    return vec3((static_cast<f32>(i) + 0.5f) * ground_strip_width, 0.0f, 0.5f * ground_depth);
}

// The files of the map: 4 quads of 100 units a chunk, seven chunks along x and two along z.
inline std::vector<map_file_t> ground_strip_map()
{
    map_source_t s;
    s.width = 4 * ground_strip_count + 1;
    s.depth = 9;
    s.spacing = 100.0f;
    s.heights.assign(static_cast<size_t>(s.width) * s.depth, 0.0f);
    s.tile_quads = 4;
    s.cell_size = 400;
    for (u32 row = 0; row < 2; ++row)
        for (u32 m : ground_strip_matters) s.chunk_matters.push_back(m);
    std::vector<map_file_t> files;
    std::string why;
    if (!map_build(s, &files, &why)) files.clear();
    return files;
}

// A pond: the level's water as the traces meet it, a placed entity of user type 64 whose box
// (matter 13) reaches down from the surface at its position.
class test_water_t : public object_e {
public:
    cd_geo_box_t* box = nullptr;   // owned; inserted while placed
    physproc* physics = nullptr;   // borrowed from the world it was placed in

    test_water_t()
    {
        user_type = 64;
        parent_types |= 256;
    }
    ~test_water_t() override { remove(); }

    // The surface at centre.y over a square of side size; false when it cannot be placed.
    bool place(physproc* into, const vec3& centre, f32 size)
    {
        position = centre;
        const vec3 extent(size, 100.0f, size);
        box = cd_geo_box_t::build(&extent, nullptr, 13, -1);
        if (!box) return false;
        box->owner_entity = static_cast<entity_base_t*>(this);
        const vec3 middle(centre.x, centre.y - 50.0f, centre.z);
        box->set_position(&middle);
        physics = into;
        return phys_geom_insert(physics, box);
    }
    void remove()
    {
        if (box && physics) (void)phys_geom_remove(physics, box);
        if (box) box->release(1);
        box = nullptr;
        physics = nullptr;
    }
};
