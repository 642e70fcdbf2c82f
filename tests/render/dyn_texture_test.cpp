// The dynamic texture list: order of updates, removal by swapping in the last entry, the 17th
// texture refused; and the water-noise texture's life from start to shutdown.
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "render/render_internal.h"
#include "tests/support/module_host.h"

namespace {

class dyn_texture_test_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
    void TearDown() override
    {
        for (auto& t : pool) dyn_texture_remove(&t);
        proc_textures_stop();
        EXPECT_EQ(dyn_texture_count(), 0);
        host_fixture_t::TearDown();
    }

    // A texture that writes its tag and the time into a shared log.
    struct tagged_t : dyn_texture_t {
        std::vector<std::string>* log = nullptr;
        char tag = '?';
        void update(f32 time) override { log->push_back(std::string(1, tag) + std::to_string(static_cast<int>(time))); }
    };
    tagged_t pool[dyn_texture_max + 1];
    std::vector<std::string> log;

    tagged_t* make(int i)
    {
        pool[i].log = &log;
        pool[i].tag = static_cast<char>('a' + i);
        return &pool[i];
    }
};

TEST_F(dyn_texture_test_t, updates_in_list_order_and_removal_moves_the_last_entry)
{
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(dyn_texture_add(make(i)));
    dyn_texture_update_all(7.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"a7", "b7", "c7", "d7"}));
    log.clear();
    dyn_texture_remove(&pool[1]);     // d takes b's place
    dyn_texture_remove(&pool[9]);     // not listed: nothing changes
    dyn_texture_update_all(2.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "d2", "c2"}));
    EXPECT_EQ(dyn_texture_count(), 3);
}

TEST_F(dyn_texture_test_t, a_17th_texture_is_refused)
{
    for (int i = 0; i < dyn_texture_max; ++i) ASSERT_TRUE(dyn_texture_add(make(i)));
    EXPECT_FALSE(dyn_texture_add(make(dyn_texture_max)));
    EXPECT_EQ(log_count(msg_error, "[dyn_texture] list full (16 textures): texture refused"), 1);
    EXPECT_EQ(dyn_texture_count(), dyn_texture_max);
    dyn_texture_update_all(1.0f);
    EXPECT_EQ(log.size(), static_cast<size_t>(dyn_texture_max));
    EXPECT_FALSE(dyn_texture_add(nullptr));
}

TEST_F(dyn_texture_test_t, the_water_noise_texture_lives_from_start_to_stop)
{
    const i64 blocks = host_memory_live_blocks();
    water_noise_t* w = proc_textures_start();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(dyn_texture_count(), 1);
    EXPECT_EQ(w->width, 64u);
    dyn_texture_update_all(1.0f);
    EXPECT_EQ(w->texels()[4 * 5460 + 1], 0xFF);
    proc_textures_stop();
    EXPECT_EQ(dyn_texture_count(), 0);
    EXPECT_EQ(host_memory_live_blocks(), blocks);
}

}  // namespace
