// Classes in host memory: new takes the block from the host's allocator and delete gives it
// back; a failed allocation yields null, constructs nothing and throws nothing.
#include "module/base/host_alloc.h"

#include "platform/host/host.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"

namespace {

int constructed = 0;   // probes constructed in the test
int destroyed = 0;     // probes destroyed in the test

class probe_t : public host_allocated_t {
public:
    u64 words[8] = {};
    probe_t() { ++constructed; }
    ~probe_t() { ++destroyed; }
};

class host_alloc_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        constructed = destroyed = 0;
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
};

TEST_F(host_alloc_t, lives_in_a_host_block_that_delete_gives_back)
{
    const i64 before = host_memory_live_blocks();
    probe_t* probe = new probe_t();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(host_memory_live_blocks(), before + 1);
    delete probe;
    EXPECT_EQ(host_memory_live_blocks(), before);
    EXPECT_EQ(destroyed, 1);
}

// The host refuses the block, or no host is bound yet: either way new answers null.
TEST_F(host_alloc_t, a_refused_block_yields_null_and_constructs_nothing)
{
    const i64 before = host_memory_live_blocks();
    host_memory_fail_nth(1);
    EXPECT_EQ(new probe_t(), nullptr);
    module_set_host(nullptr);
    EXPECT_EQ(new probe_t(), nullptr);
    EXPECT_EQ(constructed, 0);
    EXPECT_EQ(host_memory_live_blocks(), before);
}

}  // namespace
