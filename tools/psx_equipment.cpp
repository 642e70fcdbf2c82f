#include "tools/psx_equipment.h"

#include <cstdio>
#include <filesystem>

#include "tools/psx_builder.h"

std::vector<psx_equipment_file_t> psx_equipment_files()
{
    const float blind_cam[3] = {0, 90, 0}, blind_enter[3] = {0, 0, 120};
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

int psx_equipment_write(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    for (const psx_equipment_file_t& f : psx_equipment_files()) {
        const std::string path = folder + "/" + f.path;
        if (!psx_write_file(path.c_str(), f.bytes)) {
            std::fprintf(stderr, "psm_build: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
