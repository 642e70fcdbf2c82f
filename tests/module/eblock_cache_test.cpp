// The entity block cache: one block per path and world, bucket limits that drop the oldest
// placement, a trim that walks the whole bucket once, projection and release.
#include "module/eblock_cache.h"

#include <new>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tests/platform/engine/entity_test_classes.h"
#include "tests/support/module_host.h"
#include "tolv/entity.h"
#include "tolv/entity_proc.h"
#include "tolv/entity_reg.h"
#include "world/world.h"

namespace {

// A block that keeps its placements as a count; drop_oldest refuses while "stubborn" is set.
class test_block_t : public entity_t, public eblock_t {
public:
    i32 placed = 0;
    i32 dropped = 0;
    i32 resets = 0;
    bool stubborn = false;

    test_block_t() { bucket = 10; }
    bool place(const cd_hit_t*, const void*, bool) override
    {
        ++placed;
        return true;
    }
    bool drop_oldest(i32 n) override
    {
        if (stubborn || placed - dropped < n) return false;
        dropped += n;
        return true;
    }
    void reset() override { ++resets; }
};

const entity_reg_t block_class = {"test.block", 0, 0, nullptr, nullptr, sizeof(test_block_t),
                                  &test_create<test_block_t>, &test_destroy};

class eblock_cache_t_test : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        ASSERT_TRUE(entity_register(&block_class));
        write_file("/decals/shadow.esc", "entity \"test.block\" { }\n");
        write_file("/decals/hole.esc", "entity \"test.block\" { }\n");
        proc = new entity_proc_t(0);
        proc->lock();
        ASSERT_EQ(eblock_cache_init(-1), 1u);
    }
    void TearDown() override
    {
        EXPECT_EQ(eblock_cache_release(), 0u);
        proc->shutdown();
        proc->unlock();
        (void)entity_unregister(&block_class);
        host_fixture_t::TearDown();
    }

    test_block_t* block(c_item_t* item) { return item ? static_cast<test_block_t*>(item->data) : nullptr; }

    c_item_t* get(const char* path, i32 serial = 1)
    {
        const eblock_world_t world{proc, serial, nullptr};
        cd_hit_t hit;
        return eblock_cache_get(&world, &hit, path, nullptr, false);
    }

    entity_proc_t* proc = nullptr;
};

TEST_F(eblock_cache_t_test, one_block_per_path_and_world)
{
    c_item_t* a = get("/decals/shadow.esc");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(get("/decals/shadow.esc"), a);
    EXPECT_NE(get("/decals/hole.esc"), a);
    c_item_t* next_world = get("/decals/shadow.esc", 2);
    EXPECT_NE(next_world, a);
    EXPECT_EQ(block(a)->placed, 2);
}

TEST_F(eblock_cache_t_test, a_bucket_at_its_limit_drops_the_oldest_first)
{
    eblock_cache_set_limit(10, 3);
    c_item_t* a = get("/decals/shadow.esc");
    for (int i = 0; i < 3; ++i) (void)get("/decals/shadow.esc");
    EXPECT_EQ(block(a)->placed, 4);
    EXPECT_EQ(block(a)->dropped, 1);
    EXPECT_EQ(eblock_cache_count(10), 3u);
}

TEST_F(eblock_cache_t_test, a_limit_of_zero_asks_every_listed_block_once_then_lists_the_new_one)
{
    c_item_t* a = get("/decals/shadow.esc");   // limit 0 in bucket 10 after init(-1)
    c_item_t* b = get("/decals/hole.esc");
    EXPECT_EQ(block(a)->dropped, 1);
    EXPECT_EQ(block(b)->dropped, 0);
    EXPECT_EQ(eblock_cache_count(10), 1u);
}

// Blocks that refuse to drop: the trim walks the bucket once and stops where it began. The item
// that closes the cycle stays listed, so the count still equals the placements held.
TEST_F(eblock_cache_t_test, a_trim_that_closes_a_full_cycle_keeps_every_listing)
{
    eblock_cache_set_limit(10, 2);
    c_item_t* a = get("/decals/shadow.esc");
    c_item_t* b = get("/decals/hole.esc");
    block(a)->stubborn = true;
    block(b)->stubborn = true;
    for (int i = 0; i < 3; ++i) (void)get("/decals/shadow.esc");
    const i32 held = block(a)->placed - block(a)->dropped + block(b)->placed - block(b)->dropped;
    EXPECT_EQ(eblock_cache_count(10), static_cast<u32>(held));
    EXPECT_EQ(held, 5);
}

// One block listed once per placement: a limit lowered below its placements brings them down to
// the limit at the next placement, not one at a time.
TEST_F(eblock_cache_t_test, a_lowered_limit_brings_one_blocks_placements_down_to_it)
{
    eblock_cache_set_limit(10, 100);
    c_item_t* a = get("/decals/shadow.esc");
    for (int i = 0; i < 9; ++i) (void)get("/decals/shadow.esc");
    ASSERT_EQ(eblock_cache_count(10), 10u);
    eblock_cache_set_limit(10, 3);
    (void)get("/decals/shadow.esc");
    EXPECT_EQ(eblock_cache_count(10), 3u);
    EXPECT_EQ(block(a)->placed - block(a)->dropped, 3);
    (void)get("/decals/hole.esc");
    EXPECT_EQ(eblock_cache_count(10), 3u);
}

// A stubborn block among willing ones: the willing ones' placements still go.
TEST_F(eblock_cache_t_test, a_block_that_refuses_does_not_stop_the_others_from_dropping)
{
    eblock_cache_set_limit(10, 100);
    c_item_t* a = get("/decals/shadow.esc");
    c_item_t* b = get("/decals/hole.esc");
    for (int i = 0; i < 4; ++i) (void)get("/decals/hole.esc");
    block(a)->stubborn = true;
    eblock_cache_set_limit(10, 2);
    (void)get("/decals/hole.esc");
    EXPECT_EQ(block(a)->placed - block(a)->dropped, 1);
    EXPECT_EQ(block(b)->placed - block(b)->dropped, 1);   // the new one: every older one was dropped
    EXPECT_EQ(eblock_cache_count(10), 2u);
}

TEST_F(eblock_cache_t_test, release_check_and_remove)
{
    eblock_cache_set_limit(10, 100);
    c_item_t* a = get("/decals/shadow.esc");
    (void)get("/decals/shadow.esc");
    EXPECT_TRUE(eblock_cache_release_check(a));
    EXPECT_EQ(block(a)->resets, 1);
    EXPECT_FALSE(eblock_cache_release_check(nullptr));
    eblock_cache_remove(a, false);
    EXPECT_EQ(eblock_cache_count(10), 0u);
    eblock_cache_remove(a, true);
    EXPECT_FALSE(eblock_cache_release_check(a));
}

// Projection with a radius marks every geom whose bounds (widened by the leaf margin of 1) lie
// in the box around the hit point. The ground box is hit at (0, 1, 0); with radius 1 the box
// runs from (-1, 0, -1) to (1, 2, 1). The near box's bounds (x from 0.5) overlap it; the far
// one's (x from 1.3) do not, though the sphere through the box's corners (radius 1.73) reaches them.
TEST_F(eblock_cache_t_test, projection_with_a_radius_marks_the_geoms_in_the_box_around_the_hit)
{
    physproc phys;
    const vec3 ground_size(2, 2, 2), small(1, 1, 1);
    struct place_t { vec3 centre; const vec3* size; };
    const place_t places[] = {{{0, 0, 0}, &ground_size}, {{2.0f, 1, 0}, &small}, {{2.8f, 1, 0}, &small}};
    std::vector<cd_geo_box_t*> boxes;
    for (const place_t& p : places) {
        cd_geo_box_t* b = cd_geo_box_t::build(p.size, nullptr, -1, -1);
        ASSERT_NE(b, nullptr);
        b->set_position(&p.centre);
        ASSERT_TRUE(phys.insert_geom(b));
        boxes.push_back(b);
    }
    eblock_cache_set_limit(10, 100);
    const eblock_world_t world{proc, 1, &phys};
    const vec3 from(0, 5, 0), to(0, -5, 0);
    struct row_t { f32 radius; i32 placed; };
    const row_t rows[] = {{-1.0f, 1}, {1.0f, 2}, {0.0f, 1}, {2.5f, 3}};
    i32 before = 0;
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.radius);
        c_item_t* item = eblock_cache_project(&world, &from, &to, nullptr, "/decals/shadow.esc", nullptr, false, r.radius);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(block(item)->placed - before, r.placed);
        before = block(item)->placed;
    }
    const vec3 aside(9, 5, 0), aside_to(9, -5, 0);
    EXPECT_EQ(eblock_cache_project(&world, &aside, &aside_to, nullptr, "/decals/shadow.esc", nullptr, false, 1.0f),
              nullptr);
    for (cd_geo_box_t* b : boxes) {
        (void)phys.remove_geom(b);
        b->release(1);
    }
}

}  // namespace
