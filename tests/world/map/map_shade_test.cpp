// The shading grid: filled octave by octave, it holds exactly the value noise of each cell.
#include "world/map/map_shade.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(map_shade_t, fill_gives_the_value_noise_of_every_cell_exactly)
{
    auto shade = std::make_unique<map_shade_t>();
    shade->fill();
    i32 differing = 0;
    for (u32 i = 0; i < map_shade_size; ++i)
        for (u32 j = 0; j < map_shade_size; ++j) {
            const float want = map_value_noise(static_cast<float>(i) * map_noise_step, static_cast<float>(j) * map_noise_step);
            if (shade->grid[i][j] != want && differing++ < 5) ADD_FAILURE() << i << ", " << j << ": " << shade->grid[i][j] << " != " << want;
        }
    EXPECT_EQ(differing, 0);
}

}  // namespace
