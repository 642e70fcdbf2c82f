/*
 * Returns finished files as pairs of path and bytes, leaving the writing to the caller. The
 * placeable tools are made from box coordinates given here, while the hand items come from text
 * descriptions read at run time. A hand item that fails empties the whole list, so the caller
 * never gets a partial set.
 */
#include "tools/psx_equipment.h"

#include <cstdio>

#include "tools/psx_builder.h"
#include "tools/psx_description.h"

std::vector<psx_equipment_file_t> psx_equipment_files()
{
    const float blind_cam[3] = {0, 90, 0}, blind_enter[3] = {0, 0, 120};
    // The eye is 46 units above the seat's top (390 against 344), and the entry point 26 units
    // before the ladder's front at z = -34.
    const float stand_cam[3] = {0, 390, 0}, stand_enter[3] = {0, 0, -60};
    return {
        {"bait.psx", psx_wood_boxes({{"pile", {-20, 0, -20}, {20, 12, 20}}}, nullptr, nullptr)},
        {"blind.psx", psx_wood_boxes({{"wall", {-60, 0, -62}, {60, 140, -58}},
                                      {"wall", {-62, 0, -60}, {-58, 140, 60}},
                                      {"wall", {58, 0, -60}, {62, 140, 60}},
                                      {"wall", {-60, 130, -60}, {60, 140, 60}}},
                                     blind_cam, blind_enter)},
        {"treestand.psx", psx_wood_boxes({{"platform", {-30, 296, -30}, {30, 300, 30}},
                                          {"seat", {-20, 340, 10}, {20, 344, 30}},
                                          {"ladder", {-15, 0, -34}, {15, 296, -30}}},
                                         stand_cam, stand_enter)},
    };
}

std::vector<psx_weapon_file_t> psx_hand_item_files()
{
    // Each item's folder, the description of its arms and the behaviours' group in it.
    struct item_t { const char* folder; const char* description; const char* group; };
    // The group must match the one in the description, which can differ from the folder, as
    // "spray" does.
    const item_t items[] = {{"binoculars", "binoculars.desc", "binoculars"},
                            {"map", "map.desc", "map"},
                            {"scent_spray", "scent_spray.desc", "spray"}};
    std::vector<psx_weapon_file_t> files;
    for (const item_t& item : items) {
        psx_description_t d;
        if (!d.read(psx_description_path(item.description))) return {};
        const std::string folder = item.folder;
        files.push_back({folder + "/arms.psx", d.model("arms")});
        files.push_back({folder + "/arms.pba",
                         described_pba(d, item.group, item.folder, "arms.psx", "features { \"hands\" { \"any\" } }\n")});
        add_anims(d, item.group, folder, &files);
    }
    // An unknown set or too many vertices shows only as empty bytes, so one pass checks every file
    // collected above.
    for (const psx_weapon_file_t& f : files)
        if (f.bytes.empty()) {
            std::fprintf(stderr, "psm_build: %s could not be built from its description\n", f.path.c_str());
            return {};
        }
    return files;
}
