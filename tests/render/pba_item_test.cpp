// The .pba loader's part of the shutdown purge: from its registration to its removal the world's
// purge also gives back the .pba file and behaviour-code types, which take two of the purge's
// places for other folders' types.
#include "tests/render/pba_fixture.h"
#include "world/world.h"

namespace {

class pba_item_t : public pba_fixture_t {};

TEST_F(pba_item_t, the_registered_loader_puts_its_two_types_in_the_world_purge)
{
    ci_ops_t others[world_purge_type_limit] = {};
    // The fixture registered the loader: its two types are in, a second add of either is no new one.
    EXPECT_TRUE(world_purge_type_add(pba_file_item_ops()));
    EXPECT_TRUE(world_purge_type_add(pba_code_item_ops()));
    for (u32 i = 0; i < world_purge_type_limit - 2; ++i) EXPECT_TRUE(world_purge_type_add(&others[i])) << i;
    EXPECT_FALSE(world_purge_type_add(&others[world_purge_type_limit - 2]));
    for (ci_ops_t& t : others) world_purge_type_remove(&t);
    world_resources_purge();   // nothing unreferenced of any type: a pass over the full list

    pba_unregister_loader(loader);
    for (ci_ops_t& t : others) EXPECT_TRUE(world_purge_type_add(&t));
    for (ci_ops_t& t : others) world_purge_type_remove(&t);
    loader = pba_register_loader();
}

}  // namespace
