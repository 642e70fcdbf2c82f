// The trophy photo pose beside a downed animal, in the hunt on the strip map with the testdeer
// listed in the AI environment: a dead deer within 500 units of the hunter draws the camera's
// target to the point 0.4 of the way from the deer towards the hunter's eye lowered by 30; a
// dead deer farther off, or a living one, leaves the target at that eye point. The blob shadow
// under the hunter seen from outside widens for the pose.
#include "actors/hunter/hunter.h"

#include <string>
#include <vector>

#include "actors/hunter/hunter_tables.h"
#include "render/decals_wrap.h"
#include "tests/ai/simple/simple_world.h"
#include "tests/support/null_world.h"
#include "tolv/entity_proc.h"

namespace {

class hunter_pose_t : public simple_hunt_t {
protected:
    void SetUp() override
    {
        simple_hunt_t::SetUp();
        if (HasFatalFailure()) return;
        deer_item.refs = 1;
        deer_item.flags = ci_resident;
        deer_item.data = static_cast<entity_base_t*>(&deer);
        ASSERT_TRUE(env->add_animal(&deer_item));
        h = level_hunter();
        ASSERT_NE(h, nullptr);
        run_frames(10);
    }
    void TearDown() override
    {
        if (h) h->photo_pose(false);
        simple_hunt_t::TearDown();
    }
    // The hunter's eye point lowered by 30: the target without an animal.
    vec3 lowered_eye() const { return vec3(h->eye_base.x, h->eye_base.y + h->eye_offset.y - 30.0f, h->eye_base.z); }

    c_item_t deer_item = {};
    hunter_t* h = nullptr;
};

TEST_F(hunter_pose_t, a_downed_deer_near_the_hunter_draws_the_target)
{
    struct row_t { const char* name; f32 away; bool dead; bool pulled; };
    const row_t rows[] = {
        {"alive_at_300", 300.0f, false, false},
        {"dead_at_300", 300.0f, true, true},
        {"dead_at_499", 499.0f, true, true},
        {"dead_at_501", 501.0f, true, false},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        deer.state = 0;
        deer.position = h->position + vec3(row.away, 0.0f, 0.0f);
        if (row.dead) deer.kill(false);
        h->photo_pose(true);
        ASSERT_TRUE(h->posing);
        const vec3 eye = lowered_eye();
        // 0.4 of the way from the deer to the eye: 0.6 of the deer and 0.4 of the eye.
        const vec3 expected = row.pulled ? deer.position * 0.6f + eye * 0.4f : eye;
        EXPECT_NEAR((h->pose_target - expected).length(), 0.0f, 0.01f);
        h->photo_pose(false);
    }
}

// A game world that keeps the decals projected into it.
class decal_world_t : public entity_proc_t, public null_world_t {
public:
    struct projected_t {
        std::string path;
        decal_desc_t desc;
    };
    std::vector<projected_t> projected;

    decal_world_t() : entity_proc_t(0) {}
    c_item_t* project_decal(const vec3*, const vec3*, const cd_filter_t*, const char* path, const void* desc) override
    {
        projected.push_back({path, *static_cast<const decal_desc_t*>(desc)});
        return nullptr;
    }
};

// Seen from outside, the hunter standing casts a blob 22.5 across and 40.5 long; posing beside
// the trophy he kneels wider, 40.5 both ways.
TEST_F(hunter_pose_t, the_blob_shadow_widens_in_the_photo_pose)
{
    struct row_t { bool posing; f32 across; };
    for (const row_t& row : {row_t{false, 22.5f}, row_t{true, 40.5f}}) {
        SCOPED_TRACE(row.posing ? "posing" : "standing");
        decal_world_t world;
        entity_proc_t* const own = h->proc;
        const i32 view = h->view_mode;
        const u8 posing = h->posing;
        h->proc = &world;
        h->view_mode = hunter_view_external;
        h->posing = row.posing ? 1 : 0;
        h->pre_draw();
        h->posing = posing;
        h->view_mode = view;
        h->proc = own;
        ASSERT_EQ(world.projected.size(), 1u);
        EXPECT_EQ(world.projected[0].path, "/scripts/decals/shadow.esc");
        EXPECT_EQ(world.projected[0].desc.size_x, row.across);
        EXPECT_EQ(world.projected[0].desc.size_y, 40.5f);
        EXPECT_EQ(world.projected[0].desc.depth, 45.0f);
    }
}

}  // namespace
