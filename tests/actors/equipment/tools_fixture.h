// A hunt for the tools: the hunt fixture's map with a steep slope for x >= 1200 (rising 0.7 a
// unit along +x, ground normal (-0.573, 0.819, 0)), a tool model of one 40-unit box with the
// "cam_point" and "enter" bones, one-second put and get sounds and the scripts of the seven
// tools. The blind's and tree stand's scripts carry their climbing marker.
#pragma once

#include <string>

#include "actors/equipment/placeable.h"
#include "tests/actors/equipment/arms_data.h"
#include "tests/actors/hunter/hunt_fixture.h"

constexpr float tools_slope = 0.7f;            // rise per unit along +x beyond tools_slope_start
constexpr float tools_slope_start = 1200.0f;   // world x where the slope begins
constexpr long tools_second = 44100;           // samples of one second of sound

inline float tools_ground_y(float x)
{
    return x > tools_slope_start ? (x - tools_slope_start) * tools_slope : 0.0f;
}

inline std::vector<map_file_t> tools_slope_map()
{
    map_source_t s;
    s.width = 21;
    s.depth = 21;
    s.spacing = 100.0f;
    s.heights.assign(21 * 21, 0.0f);
    for (uint32_t j = 0; j < 21; ++j)
        for (uint32_t i = 0; i < 21; ++i) s.heights[j * 21 + i] = tools_ground_y(static_cast<float>(i) * 100.0f);
    s.cell_size = 500;
    std::vector<map_file_t> files;
    std::string why;
    if (!map_build(s, &files, &why)) files.clear();
    return files;
}

// Bones "root" at the base, "cam_point" 150 up and "enter" 60 ahead of the back (+z); one box.
inline std::string tools_model_bytes()
{
    psx_builder_t b;
    const float zero[3] = {0, 0, 0}, cam[3] = {0, 150, 0}, enter[3] = {0, 0, 60}, none[4] = {0, 0, 0, 1};
    const int root = b.add_bone("root", -1, zero, none);
    (void)b.add_bone("cam_point", root, cam, none);
    (void)b.add_bone("enter", root, enter, none);
    const int wood = b.add_material("/materials/wood", 1);
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    const float lo[3] = {-20, 0, -20}, hi[3] = {20, 40, 20};
    psx_box_vertices(lo, hi, root, &v, &idx);
    b.add_part("box", psx::part_visible, wood, 0, root, v, idx);
    b.add_variant("default", 0, 1);
    return hunter_bytes(b.bytes());
}

class tools_hunt_t : public hunt_fixture_t {
protected:
    void write_more_data() override
    {
        for (const map_file_t& f : tools_slope_map()) write_file("/maps/flat/" + f.name, f.bytes);
        write_file("/models/tools/tool.psx", tools_model_bytes());
        write_file("/sounds/tools/second.ogg", ogg_of_silence(tools_second));
        write_file("/sounds/tools/three.ogg", ogg_of_silence(3 * tools_second));
        write_file("/scripts/items/bait.esc", "entity \"equip.bait\" { }\n");
        write_file("/scripts/items/blind.esc", "entity \"equip.blind\" { entity \"utility.ladder\" { } }\n");
        write_file("/scripts/items/treestand.esc", "entity \"equip.treestand\" { entity \"utility.ladder\" { } }\n");
        write_file("/scripts/items/scent.esc", "entity \"equip.scent\" { }\n");
        write_file("/scripts/items/scope.esc", "entity \"equip.scope\" { }\n");
        write_file("/scripts/items/imap.esc", "entity \"equip.imap\" { }\n");
        write_arms_data([this](const std::string& p, const std::string& b) { write_file(p, b); });
    }

    // Starts the hunt carrying one tool of a class ("bait", ...) with these extra keys; the tool.
    template <class T>
    T* start_with(const std::string& script, const std::string& keys)
    {
        set_gear("tool : eqitem_base { script = \"/scripts/items/" + script + ".esc\" short = \"tool\" " + keys + " }\n");
        hunter_t* h = start();
        if (!h || !until_ready()) return nullptr;
        return dynamic_cast<T*>(h->get_item());
    }

    // A placeable tool with the test model and the put and get sounds.
    std::string placeable_keys(const std::string& more = "") const
    {
        return "psx = \"/models/tools/tool.psx\" put_sound = \"/sounds/tools/second.ogg\" "
               "get_sound = \"/sounds/tools/second.ogg\" " + more;
    }

    // Puts the hunter's eye 90 units over the ground at (x, z), looking level along heading.
    void stand_at(float x, float z, float heading)
    {
        hunter_t* h = hunter();
        h->eye_base = vec3(x, tools_ground_y(x), z);
        h->eye_offset = vec3(0.0f, hunter_data_eye, 0.0f);
        h->position = vec3(x, tools_ground_y(x) + 50.0f, z);
        h->angles = vec3(0.0f, heading, 0.0f);
    }
};
