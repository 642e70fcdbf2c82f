// The level controller's side of the animals: a carcass listed for bagging until it is taken
// back, and the animals' markers on the map screen.
#include <gtest/gtest.h>

#include "rules/level/level_ctrl.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/c_item.h"

namespace {

// A dead animal as the controller sees it: an entity that is usable.
class carcass_t : public entity_t, public activatable_t {
public:
    i32 uses = 0;
    // Not negative, because the controller activates its first map object only when its priority
    // is at least 0.
    f64 use_priority(i32) override { return 1.0; }
    void activated(i32) override { ++uses; }
};

// The items are built by hand around carcasses owned by the fixture. Each test's controller is a
// local, so it is gone before TearDown unbinds the host it calls.
class level_carcass_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table);
        for (c_item_t* item : {&first, &second}) {
            // This one reference is the test's own, so a count of 2 later means that the
            // controller holds exactly one more.
            item->refs = 1;
            item->flags = ci_resident | ci_held;
        }
        // carcass_t has two bases, so the pointer is converted to entity_base_t first, the type
        // the data is cast back to.
        first.data = static_cast<entity_base_t*>(&first_carcass);
        second.data = static_cast<entity_base_t*>(&second_carcass);
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    host_api_t table{};
    carcass_t first_carcass, second_carcass;
    c_item_t first{}, second{};
};

TEST_F(level_carcass_t, an_offered_carcass_is_used_until_it_is_withdrawn)
{
    level_ctrl_t level;
    hunt_referee_t& referee = level;
    ASSERT_TRUE(referee.offer_carcass(&first));
    ASSERT_TRUE(referee.offer_carcass(&second));
    EXPECT_FALSE(referee.offer_carcass(nullptr));
    EXPECT_EQ(first.refs, 2);
    const auto* entry = static_cast<const map_object_t*>(level.map_objects.first());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->hint, level_carcass_hint);
    EXPECT_EQ(entry->user, 0);
    // A new entry starts with a large negative priority and would not be used; the refresh asks
    // the carcasses for theirs. Both answer 1.0, so the test only requires that one of them was
    // used, whichever came first.
    level.refresh_map_objects();
    level.poll_first_map_object();
    EXPECT_EQ(first_carcass.uses + second_carcass.uses, 1);

    referee.withdraw_carcass(&first);
    // Refreshing is the step that drops entries whose item has been taken away, so the list is
    // counted after it.
    level.refresh_map_objects();
    EXPECT_EQ(first.refs, 1);
    ASSERT_EQ(level.map_objects.get_count(), 1u);
    EXPECT_EQ(static_cast<const map_object_t*>(level.map_objects.first())->item, &second);
}

TEST_F(level_carcass_t, an_animal_is_marked_in_the_animals_group_until_unmarked)
{
    level_ctrl_t level;
    hunt_referee_t& referee = level;
    ASSERT_TRUE(referee.mark_animal(&first, vec3(1, 2, 3), "/f/deer.mat"));
    ASSERT_TRUE(referee.mark_animal(&second, vec3(4, 5, 6), "/f/boar.mat"));
    const auto* marker = static_cast<const level_marker_t*>(level.markers.first());
    ASSERT_NE(marker, nullptr);
    EXPECT_STREQ(marker->name, "/f/deer.mat");
    EXPECT_EQ(marker->group, level_animal_markers);
    EXPECT_EQ(first.refs, 2);
    // No refresh is needed here: the marker and its reference are gone as soon as the call
    // returns.
    referee.unmark_animal(&first);
    EXPECT_EQ(first.refs, 1);
    ASSERT_EQ(level.markers.get_count(), 1u);
    EXPECT_EQ(static_cast<const level_marker_t*>(level.markers.first())->item, &second);
    // The referee's clock is the controller's own time_left, not a separate count.
    EXPECT_EQ(referee.hunt_clock(), level.time_left);
}

}  // namespace
