// The wide valley's rim seen whole from each of its starts, as the GL device draws the map the
// build ships ("map wide_hunt", 320 x 240 offscreen): from every player start, looking level at
// the valley's corner farthest from it (its rim the farthest ground the start sees), the picture
// at the far clip a hunt takes (the environment's far clip at the default view distance) is the
// picture with no far plane in reach at all. A rim cut away by the far plane shows as the sky where the far picture has
// rock. The valley's woods and lone pines stand in the ground, and where a trunk meets it far off
// the depth buffer's precision, which follows the far plane, may give a pixel to either: a view
// may change by a few such pixels (with the shadows off, whose decals lie on the ground within
// that precision), where a far plane of 12800 units, which cuts the rim, changes 123 to 224
// pixels of each view across a corner. TW_FRAME_DUMP=<folder> keeps the frames of a view that
// differs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "module/game_bridge.h"
#include "tests/support/gl_level.h"
#include "tolv/c_item.h"
#include "tolv/vptrlist.h"
#include "world/world.h"

namespace {

constexpr f32 unlimited_far = 60000.0f;   // beyond the level's every point from anywhere in it
constexpr int changed_threshold = 24;     // channel sum a pixel must change by to count
constexpr long stray_pixels = 4;          // pixels a view may change where things meet the ground far off

class valley_rim_frames_t : public gl_level_test_t {
protected:
    std::vector<u8> frame(const std::string& name)
    {
        std::vector<u8> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(read_gl_frame(1, name, &pixels, &width, &height));
        return pixels;
    }
};

long changed_pixels(const std::vector<u8>& a, const std::vector<u8>& b)
{
    long n = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > changed_threshold) ++n;
    return n;
}

TEST_F(valley_rim_frames_t, the_wide_valleys_rim_stands_whole_from_every_start)
{
    game_world_proc* w = open_gl_level("320x240x32x0", "map wide_hunt");
    if (skipped_no_egl) GTEST_SKIP() << "no EGL surfaceless platform here";
    ASSERT_NE(w, nullptr);
    run_frames(30);   // the fade in from black
    exec("set g_shadows 0");
    hunter_t* h = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
    ASSERT_NE(h, nullptr);
    c_item_t* map = w->bridge->get(slot_map_script);
    vec3 lo, hi;
    ASSERT_TRUE(map && world_map_get_bounds(static_cast<const entity_base_t*>(map->data), &lo, &hi));
    const f32 far_clip = w->bridge->far_clip;
    std::printf("the hunt's far clip: %.0f units\n", static_cast<double>(far_clip));

    u32 starts = 0, views = 0;
    for (const vptrlist_node_t* n = w->bridge->player_starts.first(); n; n = n->next) {
        const auto* start = static_cast<const object_e*>(static_cast<entity_base_t*>(static_cast<c_item_t*>(n->data)->data));
        ASSERT_NE(start, nullptr);
        ++starts;
        // The far corner: that of the edges farther from the start in x and in z.
        const f32 far_x = start->position.x - lo.x > hi.x - start->position.x ? lo.x : hi.x;
        const f32 far_z = start->position.z - lo.z > hi.z - start->position.z ? lo.z : hi.z;
        {
            const vec3 corner(far_x, 0.0f, far_z);
            char name[96];
            std::snprintf(name, sizeof name, "start_%.0f_%.0f_to_%.0f_%.0f", static_cast<double>(start->position.x),
                          static_cast<double>(start->position.z), static_cast<double>(corner.x), static_cast<double>(corner.z));
            SCOPED_TRACE(name);
            const vec3 way = corner - start->position;
            const vec3 level = cartes_2_ypr(vec3(way.x, 0.0f, way.z));
            h->place_avatar(start->position, vec3(0.0f, level.y, 0.0f));
            for (int i = 0; i < 3; ++i) {
                h->angles = vec3(0.0f, level.y, 0.0f);
                run_frames(1);
            }
            w->freeze(true);
            const std::vector<u8> hunt = frame(std::string(name) + "_hunt");
            w->bridge->far_clip = unlimited_far;
            const std::vector<u8> whole = frame(std::string(name) + "_whole");
            w->bridge->far_clip = far_clip;
            w->freeze(false);
            ++views;
            EXPECT_LE(changed_pixels(hunt, whole), stray_pixels) << "pixels the far plane cut away";
        }
    }
    EXPECT_EQ(starts, 28u);
    EXPECT_EQ(views, starts);
}

}  // namespace
