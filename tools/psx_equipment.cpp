#include "tools/psx_equipment.h"

#include <cstdio>
#include <filesystem>

#include "tools/psx_builder.h"

namespace {

constexpr uint32_t matter_wood = 9;   // data/materials/matters.txt
constexpr uint32_t solid = psx::part_visible | psx::part_collide;

struct box_t {
    const char* part;
    float lo[3], hi[3];
};

const float origin[3] = {0, 0, 0};
const float upright[4] = {0, 0, 0, 1};

// One model of wooden boxes on its root bone, with the climbing bones where given.
std::vector<uint8_t> boxes_model(const std::vector<box_t>& boxes, const float* cam_point, const float* enter)
{
    psx_builder_t b;
    const int root = b.add_bone("root", -1, origin, upright);
    if (cam_point) (void)b.add_bone("cam_point", root, cam_point, upright);
    if (enter) (void)b.add_bone("enter", root, enter, upright);
    const int wood = b.add_material("/materials/scenery/wood.mat", matter_wood);
    for (const box_t& x : boxes) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        psx_box_vertices(x.lo, x.hi, root, &v, &idx);
        b.add_part(x.part, solid, wood, 0, root, v, idx);
    }
    b.add_variant("default", 0, static_cast<uint32_t>(boxes.size()));
    return b.bytes();
}

}  // namespace

std::vector<psx_equipment_file_t> psx_equipment_files()
{
    const float blind_cam[3] = {0, 90, 0}, blind_enter[3] = {0, 0, 120};
    const float stand_cam[3] = {0, 390, 0}, stand_enter[3] = {0, 0, -60};
    return {
        {"bait.psx", boxes_model({{"pile", {-20, 0, -20}, {20, 12, 20}}}, nullptr, nullptr)},
        {"blind.psx", boxes_model({{"wall", {-60, 0, -62}, {60, 140, -58}},
                                   {"wall", {-62, 0, -60}, {-58, 140, 60}},
                                   {"wall", {58, 0, -60}, {62, 140, 60}},
                                   {"wall", {-60, 130, -60}, {60, 140, 60}}},
                                  blind_cam, blind_enter)},
        {"treestand.psx", boxes_model({{"platform", {-30, 296, -30}, {30, 300, 30}},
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
