/*
 * Hands a table of boxes and two bone positions to psx_wood_boxes, which makes the model's bytes.
 */
#include "tools/psx_container.h"

#include "tools/psx_builder.h"

std::vector<uint8_t> psx_high_seat_model()
{
    // cam_point is 90 units above the platform's top at y 250, where the rail also starts.
    const float cam_point[3] = {0, 340, 0}, enter[3] = {0, 0, -80};
    return psx_wood_boxes({{"post", {-50, 0, -50}, {-42, 250, -42}},
                           {"post", {42, 0, -50}, {50, 250, -42}},
                           {"post", {-50, 0, 42}, {-42, 250, 50}},
                           {"post", {42, 0, 42}, {50, 250, 50}},
                           {"platform", {-55, 246, -55}, {55, 250, 55}},
                           {"rail", {-55, 250, 51}, {55, 300, 55}},
                           {"ladder", {-20, 0, -64}, {20, 246, -58}}},
                          cam_point, enter);
}
