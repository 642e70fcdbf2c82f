// The world's start-up registration: the .btr loader claims exactly the ".btr" paths, every map
// item holds one module reference from its making to its removal, the purge leaves no
// unreferenced map item, "p_profile_draws" turns draw profiling on by its first character, and
// each engine-level class record makes its class with its defaults.
#include <gtest/gtest.h>

#include "module/base/host_table.h"
#include "module/base/lifetime.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tests/world/map/map_folder_test.h"
#include "world/entities/box_helper.h"
#include "world/map/map_chunks.h"
#include "world/map/map_items.h"
#include "tolv/entity_base.h"
#include "tolv/entity_reg.h"
#include "tolv/vprocess.h"
#include "world/entities/world_classes.h"
#include "world/world_register.h"

namespace {

// A lifetime process of the test's own: the references the map items hold are its locks beyond
// the two the fixture keeps it alive with (a test may drop one more than it took).
constexpr int fixture_refs = 2;
vprocess_t* lifetime = nullptr;
int refs_held() { return lifetime ? lifetime->refs - fixture_refs : 0; }

class world_register_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        lifetime = new vprocess_t(0);
        ASSERT_NE(lifetime, nullptr);
        for (int i = 0; i < fixture_refs; ++i) lifetime->lock();
        game_lifetime = lifetime;
        ASSERT_TRUE(world_entities_register());
    }
    void TearDown() override
    {
        world_loaders_unregister();
        game_lifetime = nullptr;
        const int left = lifetime->refs;   // the last unlock ends the process
        for (int i = 0; i < left; ++i) lifetime->unlock();
        lifetime = nullptr;
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
};

TEST_F(world_register_t, btr_loader_claims_only_btr_paths)
{
    c_item_t* tree = host->mm_precache("/maps/a/aabb000000000000.btr");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->ops, &btr_ops);
    EXPECT_EQ(refs_held(), 1);
    c_item_t* other = host->mm_precache("/maps/a/aabb.btr2");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->ops, &btr_ops);
    EXPECT_EQ(refs_held(), 1);
    host->ci_dec_refs(other);
    host->ci_dec_refs(tree);
    EXPECT_EQ(refs_held(), 0);
}

TEST_F(world_register_t, map_items_hold_a_module_reference_until_removed)
{
    for (const map_file_t& f : small_map()) write_file("/maps/small/" + f.name, f.bytes);
    {
        map_chunks_t chunks;
        ASSERT_TRUE(chunks.open("/maps/small"));
        ASSERT_NE(chunks.acquire(0), nullptr);
        // The geometry, the light map, its one child and the material list.
        EXPECT_EQ(refs_held(), 4);
        chunks.release(0);
    }
    world_resources_purge();
    EXPECT_EQ(refs_held(), 0);
}

// Types of other folders join the purge once each, up to the limit; a removed one leaves it.
TEST_F(world_register_t, the_purge_takes_in_other_folders_types_up_to_its_limit)
{
    ci_ops_t types[world_purge_type_limit + 1] = {};
    for (ci_ops_t& t : types) host->ci_makeup_ops(&t);
    for (u32 i = 0; i < world_purge_type_limit; ++i) EXPECT_TRUE(world_purge_type_add(&types[i])) << i;
    EXPECT_TRUE(world_purge_type_add(&types[0]));   // already there
    EXPECT_FALSE(world_purge_type_add(&types[world_purge_type_limit]));
    EXPECT_EQ(log_count_containing(msg_error, "[world] cannot add a resource type to the purge"), 1);
    world_purge_type_remove(&types[1]);
    EXPECT_TRUE(world_purge_type_add(&types[world_purge_type_limit]));
    for (ci_ops_t& t : types) world_purge_type_remove(&t);
}

TEST_F(world_register_t, profile_draws_follows_the_first_character)
{
    EXPECT_FALSE(world_profile_draws());
    exec("set p_profile_draws 1");
    EXPECT_TRUE(world_profile_draws());
    exec("set p_profile_draws 0x");
    EXPECT_FALSE(world_profile_draws());
}

}  // namespace

namespace {

TEST_F(world_register_t, world_map_class_holds_a_module_reference_per_instance)
{
    ASSERT_TRUE(world_classes_register());
    const entity_reg_t* record = entity_find_class("world.map");
    ASSERT_NE(record, nullptr);
    entity_base_t* map = record->create(nullptr);
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->get_default_name(), "world");
    EXPECT_EQ(refs_held(), 1);
    record->destroy(map, 0);
    EXPECT_EQ(refs_held(), 0);
    record->destroy(nullptr, 0);   // nothing to destroy: the reference still goes
    EXPECT_EQ(refs_held(), -1);
    world_classes_unregister();
    EXPECT_EQ(entity_find_class("world.map"), nullptr);
}

// The engine-level classes registered as start-up registers them.
class world_classes_t : public world_register_t {
protected:
    void SetUp() override
    {
        world_register_t::SetUp();
        ASSERT_TRUE(world_classes_register());
    }
    void TearDown() override
    {
        world_classes_unregister();
        world_register_t::TearDown();
    }
};

struct class_case_t {
    const char* name;
    const char* default_name;
    bool engine_words;   // the record repeats its size and functions in the engine's words
};
const class_case_t class_cases[] = {
    {"world.map", "world", true},
    {"sounds.plain_sound", "sound", true},
    {"decals.wrap.placer", "decal_placer", false},
    {"decals.wrap", "decals.wrap", false},
    {"decals.plain", "decals.plain", false},
    {"world.sky", "sky", false},
    {"helpers.box_helper", "dummy_box", false},
    {"particles.particle_wrapper", "particle_wrapper", false},
};

TEST_F(world_classes_t, each_record_makes_its_class_and_holds_the_module_while_it_lives)
{
    EXPECT_EQ(world_class_count(), 8);
    for (const class_case_t& c : class_cases) {
        SCOPED_TRACE(c.name);
        const entity_reg_t* reg = entity_find_class(c.name);
        ASSERT_NE(reg, nullptr);
        EXPECT_EQ(reg->flag, 1u);
        EXPECT_EQ(reg->second_size != 0, c.engine_words);
        EXPECT_EQ(reg->second_create != nullptr, c.engine_words);
        entity_base_t* e = reg->create(nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(refs_held(), 1);
        EXPECT_STREQ(e->get_default_name(), c.default_name);
        reg->destroy(e, 0);
        EXPECT_EQ(refs_held(), 0);
    }
}

// On an empty registry the eight classes come in the table's order, "world.sky" sixth.
TEST_F(world_classes_t, the_classes_are_registered_in_their_order)
{
    ASSERT_EQ(entity_class_count(), 8);
    for (i32 i = 0; i < 8; ++i) {
        const entity_reg_t* reg = entity_class_at(i);
        ASSERT_NE(reg, nullptr);
        EXPECT_STREQ(reg->name, class_cases[i].name) << i;
    }
}

TEST_F(world_classes_t, a_box_helper_starts_as_a_grey_100_unit_box_and_takes_the_levels_values)
{
    const entity_reg_t* reg = entity_find_class("helpers.box_helper");
    ASSERT_NE(reg, nullptr);
    auto* box = dynamic_cast<box_helper_t*>(reg->create(nullptr));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->eflags & helper_eflag, helper_eflag);
    EXPECT_FLOAT_EQ(box->size.x, 100.0f);
    EXPECT_FLOAT_EQ(box->size.z, 100.0f);
    EXPECT_FLOAT_EQ(box->draw_color[0], 128.0f);
    EXPECT_FLOAT_EQ(box->draw_color[2], 128.0f);
    EXPECT_TRUE(box->set_value("position", "1 2 3"));
    EXPECT_TRUE(box->set_value("size", "4 5 6"));
    EXPECT_TRUE(box->set_value("draw_color", "255 0 64 1"));
    EXPECT_FLOAT_EQ(box->position.y, 2.0f);
    EXPECT_FLOAT_EQ(box->size.z, 6.0f);
    EXPECT_FLOAT_EQ(box->draw_color[2], 64.0f);
    EXPECT_FALSE(box->set_value("size", "4 5"));   // three numbers or nothing changes
    EXPECT_FLOAT_EQ(box->size.x, 4.0f);
    reg->destroy(box, 0);
}

}  // namespace
