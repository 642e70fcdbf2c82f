// The engine-level world classes as the registry makes them: each record creates its class
// with the class's defaults, holding one module reference until it is destroyed, and the level
// script's values reach the fields.
#include <gtest/gtest.h>

#include "module/base/host_table.h"
#include "platform/testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/entity_reg.h"
#include "world/box_helper.h"
#include "world/world_register.h"

namespace {

// Net count of module references: take adds one and drop removes one. It sits at file scope
// because the hooks are plain function pointers with no object to carry it.
int refs_held = 0;
void take() { ++refs_held; }
void drop() { --refs_held; }

class world_classes_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        // The count outlives each test, so it restarts here; a reference left over by one test
        // would otherwise shift the next one's numbers.
        refs_held = 0;
        // The hooks go in before a test creates its first entity, so that creation is already
        // counted.
        module_set_item_ref_hooks(&take, &drop);
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(world_classes_register());
    }
    void TearDown() override
    {
        // Undoes SetUp from the last step back: classes, then hooks, then the host they were set
        // up on.
        world_classes_unregister();
        module_set_item_ref_hooks(nullptr, nullptr);
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
};

struct class_case_t {
    const char* name;
    const char* default_name;
    bool engine_words;   // the record repeats its size and functions in the engine's words
};
// One row per registered class; a new class needs a row here and a higher count in the test below.
const class_case_t class_cases[] = {
    {"world.map", "world", true},
    {"world.sky", "sky", false},
    {"helpers.box_helper", "dummy_box", false},
    {"particles.particle_wrapper", "particle_wrapper", false},
};

TEST_F(world_classes_t, each_record_makes_its_class_and_holds_the_module_while_it_lives)
{
    EXPECT_EQ(world_class_count(), 4);
    for (const class_case_t& c : class_cases) {
        SCOPED_TRACE(c.name);
        const entity_reg_t* reg = entity_find_class(c.name);
        ASSERT_NE(reg, nullptr);
        EXPECT_EQ(reg->flag, 1u);
        // For "world.map" both second fields must be set; for the other three rows the size must
        // be 0 and the function null.
        EXPECT_EQ(reg->second_size != 0, c.engine_words);
        EXPECT_EQ(reg->second_create != nullptr, c.engine_words);
        entity_base_t* e = reg->create(nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(refs_held, 1);
        EXPECT_STREQ(e->get_default_name(), c.default_name);
        // Each entity goes before the next row creates its own, so the count runs 0, 1, 0 for
        // every class.
        reg->destroy(e, 0);
        EXPECT_EQ(refs_held, 0);
    }
}

TEST_F(world_classes_t, a_box_helper_starts_as_a_grey_100_unit_box_and_takes_the_levels_values)
{
    const entity_reg_t* reg = entity_find_class("helpers.box_helper");
    ASSERT_NE(reg, nullptr);
    // The record returns the base type; the cast gives null if it made some other class, and the
    // test stops before reading box fields.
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
