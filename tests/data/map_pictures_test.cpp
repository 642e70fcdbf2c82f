// The hunt valleys' maps as the build ships them, read as the map screens show them: the area's
// "map_shd_ui" of "/defs/game.def", its picture, and the world window "map_lim". Each valley's
// map is drawn from its own ground and what its level places: every pine it places (the demo
// valley's plants, the wide valley's static models) stands in green on it, three or more of them in one wood; a boulder is a rock and the demo
// valley's hide is red where its level script stands them. The two valleys place their trees in
// different places, and there the two maps differ: where a pine of one stands and the other
// valley has no tree near the same place of its map, the other's map shows no wood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "tests/support/map_picture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tools/map_placements.h"

namespace {

// A valley's map and what its level places, by definition.
struct valley_map_t {
    std::string area;
    map_picture_t picture;
    f32 lim[4] = {};   // world x at the left and right edges, z at the bottom and top
    std::vector<map_placement_t> placed;

    // Where a world point lies on the picture.
    void on_map(const f32 position[3], f32* u, f32* v) const
    {
        *u = (position[0] - lim[0]) / (lim[1] - lim[0]);
        *v = (position[2] - lim[3]) / (lim[2] - lim[3]);
    }
    // Whether a pine of the valley stands within 600 units (12 m) of the place at (u, v) of its map.
    bool tree_near(f32 u, f32 v) const
    {
        for (const map_placement_t& p : of("/defs/plants/pine.def")) {
            f32 pu = 0.0f, pv = 0.0f;
            on_map(p.position, &pu, &pv);
            if (std::hypot((pu - u) * (lim[1] - lim[0]), (pv - v) * (lim[2] - lim[3])) < 600.0f) return true;
        }
        return false;
    }
    std::vector<map_placement_t> of(const std::string& def) const
    {
        std::vector<map_placement_t> out;
        for (const map_placement_t& p : placed)
            if (p.def == def) out.push_back(p);
        return out;
    }
};

class map_pictures_t : public host_fixture_t {
protected:
    void load(const char* area, valley_map_t* valley)
    {
        valley->area = area;
        const std::string text = file_text("/defs/game.def");
        def_pool_t game;
        ASSERT_TRUE(game.read_from(text.data(), static_cast<i32>(text.size()), "/defs/game.def"));
        const def_obj_t* entry = game.find((std::string("map_areas.") + area).c_str());
        ASSERT_NE(entry, nullptr) << area;
        ASSERT_TRUE(entry->get_rect("map_lim", valley->lim));
        ASSERT_TRUE(valley->picture.load(entry->get_dvalue("map_shd_ui", ""))) << valley->picture.why;
        TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
        const std::string folder = std::string(TW_BIN_DIR) + "/data" + entry->get_dvalue("path", "");
        TW_GCC_BOUNDS_WARNINGS_ON
        std::string why;
        // The plant list, where the valley has one, and the level script's static models.
        if (std::ifstream(folder + "/plants.pos")) { ASSERT_TRUE(map_read_placements(folder + "/plants.pos", &valley->placed, &why)) << why; }
        ASSERT_TRUE(map_read_placements(folder + "/world.esc", &valley->placed, &why)) << why;
    }

    static std::string file_text(const std::string& virtual_path)
    {
        TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
        std::ifstream in(std::string(TW_BIN_DIR) + "/data" + virtual_path, std::ios::binary);
        TW_GCC_BOUNDS_WARNINGS_ON
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// The most pines that stand in one wood of a map: one connected run of green texels.
int most_pines_in_one_wood(const valley_map_t& valley)
{
    const map_picture_t& p = valley.picture;
    std::vector<int> region(static_cast<size_t>(p.width) * p.height, -1);
    int regions = 0;
    for (int start = 0; start < p.width * p.height; ++start) {
        const auto shows = [&](int i) {
            return p.at((static_cast<float>(i % p.width) + 0.5f) / static_cast<float>(p.width),
                        (static_cast<float>(i / p.width) + 0.5f) / static_cast<float>(p.height));
        };
        if (region[static_cast<size_t>(start)] >= 0 || shows(start) != map_shows_t::wood) continue;
        std::vector<int> pending = {start};
        region[static_cast<size_t>(start)] = regions;
        while (!pending.empty()) {
            const int i = pending.back();
            pending.pop_back();
            const int x = i % p.width, y = i / p.width;
            for (const int n : {x > 0 ? i - 1 : -1, x + 1 < p.width ? i + 1 : -1, y > 0 ? i - p.width : -1,
                                y + 1 < p.height ? i + p.width : -1}) {
                if (n < 0 || region[static_cast<size_t>(n)] >= 0 || shows(n) != map_shows_t::wood) continue;
                region[static_cast<size_t>(n)] = regions;
                pending.push_back(n);
            }
        }
        ++regions;
    }
    std::vector<int> pines(static_cast<size_t>(regions), 0);
    for (const map_placement_t& pine : valley.of("/defs/plants/pine.def")) {
        f32 u = 0.0f, v = 0.0f;
        valley.on_map(pine.position, &u, &v);
        const int x = std::clamp(static_cast<int>(u * static_cast<f32>(p.width)), 0, p.width - 1);
        const int y = std::clamp(static_cast<int>(v * static_cast<f32>(p.height)), 0, p.height - 1);
        const int r = region[static_cast<size_t>(y) * p.width + x];
        if (r >= 0) ++pines[static_cast<size_t>(r)];
    }
    return pines.empty() ? 0 : *std::max_element(pines.begin(), pines.end());
}

TEST_F(map_pictures_t, each_valleys_map_shows_its_own_woods_rocks_and_hide_and_the_two_differ_where_their_trees_stand)
{
    valley_map_t valleys[2];
    load("demo_hunt", &valleys[0]);
    load("wide_hunt", &valleys[1]);
    ASSERT_FALSE(HasFatalFailure());
    for (int which = 0; which < 2; ++which) {
        const valley_map_t& valley = valleys[which];
        const valley_map_t& other = valleys[1 - which];
        SCOPED_TRACE(valley.area);
        const std::vector<map_placement_t> pines = valley.of("/defs/plants/pine.def");
        EXPECT_GE(pines.size(), 12u);
        int apart = 0;
        for (const map_placement_t& pine : pines) {
            f32 u = 0.0f, v = 0.0f;
            valley.on_map(pine.position, &u, &v);
            EXPECT_EQ(map_shows_name(valley.picture.around(u, v)), std::string("wood"))
                << "the pine at (" << pine.position[0] << ", " << pine.position[2] << ")";
            // The same place of the other valley's map, where that valley has no tree near.
            if (other.tree_near(u, v)) continue;
            ++apart;
            EXPECT_NE(map_shows_name(other.picture.around(u, v)), std::string("wood"))
                << other.area << "'s map at the place of the pine at (" << pine.position[0] << ", " << pine.position[2] << ")";
        }
        EXPECT_GE(apart * 2, static_cast<int>(pines.size())) << "most pines stand where the other valley has none";
        EXPECT_GE(most_pines_in_one_wood(valley), 3) << "no wood of three pines or more";
        for (const map_placement_t& rock : valley.of("/defs/scenery/boulder.def")) {
            f32 u = 0.0f, v = 0.0f;
            valley.on_map(rock.position, &u, &v);
            EXPECT_EQ(map_shows_name(valley.picture.around(u, v)), std::string("rock"))
                << "the boulder at (" << rock.position[0] << ", " << rock.position[2] << ")";
        }
    }
    const std::vector<map_placement_t> hides = valleys[0].of("/defs/scenery/hide.def");
    ASSERT_EQ(hides.size(), 1u);
    f32 u = 0.0f, v = 0.0f;
    valleys[0].on_map(hides[0].position, &u, &v);
    EXPECT_EQ(map_shows_name(valleys[0].picture.around(u, v)), std::string("hide"));
    EXPECT_FALSE(valleys[1].picture.middle_of(map_shows_t::hide, &u, &v)) << "a hide on the wide valley's map";
}

}  // namespace
