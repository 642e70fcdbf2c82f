// The game world interface's one checked place: a processor is a game world or it is not, and
// the clone of a block is complete or gone.
#include "module/base/game_world.h"

#include <new>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tests/support/null_world.h"
#include "tolv/c_item.h"
#include "tolv/entity_proc.h"

namespace {

// A processor that is a game world and logs what it is asked; clone_script answers the item it
// is given, init_block the answer it is given.
class world_double_t : public entity_proc_t, public null_world_t {
public:
    std::vector<std::string> calls;
    c_item_t* script_item = nullptr;   // what clone_script answers
    bool init_ok = true;               // what init_block answers
    game_bridge_t* own_bridge = nullptr;

    world_double_t() : entity_proc_t(0) {}
    vtimer_t* world_timer() override { return &timer; }
    i32 serial_number() const override { return 7; }
    game_bridge_t* world_bridge() override { return own_bridge; }
    c_item_t* clone_script(const char* path) override
    {
        calls.push_back(std::string("clone ") + path);
        return script_item;
    }
    bool init_block(c_item_t*) override
    {
        calls.emplace_back("init");
        return init_ok;
    }
};

class game_world_t_test : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
};

TEST_F(game_world_t_test, a_processor_of_another_kind_is_no_world_and_has_no_bridge)
{
    entity_proc_t plain(0);
    world_double_t world;
    auto* bridge = reinterpret_cast<game_bridge_t*>(&world.calls);   // only compared, never used
    world.own_bridge = bridge;

    EXPECT_EQ(game_world_of(nullptr), nullptr);
    EXPECT_EQ(game_world_of(&plain), nullptr);
    entity_proc_t* as_proc = &world;
    EXPECT_EQ(game_world_of(as_proc), static_cast<game_world_t*>(&world));
    EXPECT_EQ(game_world_of(as_proc)->serial_number(), 7);   // the same object, seen as a world

    EXPECT_EQ(game_world_bridge(nullptr), nullptr);
    EXPECT_EQ(game_world_bridge(&plain), nullptr);
    EXPECT_EQ(game_world_bridge(as_proc), bridge);
    world.own_bridge = nullptr;   // a purged world
    EXPECT_EQ(game_world_bridge(as_proc), nullptr);
}

// A world once found is found again without a cast; once destroyed it is forgotten, so that a
// processor of another kind made in its memory is no world. More worlds at once than are kept
// are still found.
TEST_F(game_world_t_test, a_world_is_forgotten_with_it_and_every_live_world_is_found)
{
    alignas(world_double_t) unsigned char memory[sizeof(world_double_t) > sizeof(entity_proc_t) ? sizeof(world_double_t)
                                                                                                   : sizeof(entity_proc_t)];
    auto* world = new (memory) world_double_t;
    entity_proc_t* as_proc = world;
    ASSERT_EQ(game_world_of(as_proc), static_cast<game_world_t*>(world));
    ASSERT_EQ(game_world_of(as_proc), static_cast<game_world_t*>(world));   // found again
    world->~world_double_t();
    auto* plain = new (memory) entity_proc_t(0);
    EXPECT_EQ(static_cast<void*>(plain), static_cast<void*>(as_proc));
    EXPECT_EQ(game_world_of(plain), nullptr);
    EXPECT_EQ(game_world_bridge(plain), nullptr);
    plain->~entity_proc_t();

    world_double_t many[9];
    for (world_double_t& w : many) EXPECT_EQ(game_world_of(&w), static_cast<game_world_t*>(&w));
    for (world_double_t& w : many) EXPECT_EQ(game_world_of(&w)->serial_number(), 7);
}

TEST_F(game_world_t_test, a_block_is_initialised_only_when_cloned_and_counts_only_when_both_succeed)
{
    c_item_t block{};
    struct row_t { const char* name; c_item_t* cloned; bool init_ok; bool answered; std::vector<std::string> calls; };
    const row_t rows[] = {
        {"clone_and_init", &block, true, true, {"clone /s.esc", "init"}},
        {"clone_refused", nullptr, true, false, {"clone /s.esc"}},
        {"init_discards_the_block", &block, false, false, {"clone /s.esc", "init"}},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        world_double_t world;
        world.script_item = r.cloned;
        world.init_ok = r.init_ok;
        EXPECT_EQ(world.clone_block("/s.esc"), r.answered ? &block : nullptr);
        EXPECT_EQ(world.calls, r.calls);
    }
}

}  // namespace
