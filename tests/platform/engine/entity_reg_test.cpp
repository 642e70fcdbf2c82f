/*
 * Checks the registry of entity classes and the items created from it. A record goes in through
 * entity_register, is found by name or index, and serves entity_item_create until it is
 * unregistered. The registry is shared state, filled by the fixture with three classes, so a test
 * that adds records takes them out again before they go out of scope. Refused records must leave
 * the registry as it was.
 */
#include "tolv/entity_reg.h"

#include <string>
#include <vector>

#include "entity_test_classes.h"

class entity_reg_t_test : public entity_fixture_t {};

TEST_F(entity_reg_t_test, finds_classes_without_regard_to_case)
{
    EXPECT_EQ(entity_find_class("test.probe"), &probe_reg);
    // Case is ignored, but the whole name has to match: "test.prob" below finds nothing although
    // it begins a registered name.
    EXPECT_EQ(entity_find_class("TEST.Probe"), &probe_reg);
    EXPECT_EQ(entity_find_class("test.probe_child"), &probe_child_reg);
    EXPECT_EQ(entity_find_class("test.prob"), nullptr);
    EXPECT_EQ(entity_find_class(nullptr), nullptr);
}

TEST_F(entity_reg_t_test, refuses_a_second_class_of_the_same_name)
{
    // Differs from probe_reg in case only, which makes it a duplicate. Being refused, this local
    // record leaves no pointer behind in the registry.
    const entity_reg_t twin = {"Test.PROBE", 0, 0, nullptr, nullptr, 8, &test_create<probe_entity_t>, &test_destroy};
    EXPECT_FALSE(entity_register(&twin));
    EXPECT_EQ(log_count(msg_error, "[entity_register] class Test.PROBE already registered"), 1);
    EXPECT_EQ(entity_find_class("test.probe"), &probe_reg);   // the first record stays
    EXPECT_FALSE(entity_register(&probe_reg));
}

TEST_F(entity_reg_t_test, holds_1024_classes_and_refuses_more_with_a_message)
{
    const i32 held = entity_class_count();   // the fixture's classes
    std::vector<std::string> names;
    // One name more than there is room for: with 3 classes held this makes 1022, of which 1021
    // fill the registry to 1024 and the last is refused.
    for (i32 i = 0; i < 1025 - held; ++i) names.push_back("test.filler" + std::to_string(i));
    std::vector<entity_reg_t> records;
    // All names exist before the first c_str() is taken, since a growing vector would move the
    // strings. For the same reason registration waits until records is complete: the registry
    // hands back the very address it was given.
    for (const std::string& n : names)
        records.push_back({n.c_str(), 0, 0, nullptr, nullptr, 8, &test_create<probe_entity_t>, &test_destroy});
    for (size_t i = 0; i + 1 < records.size(); ++i) ASSERT_TRUE(entity_register(&records[i])) << names[i];
    EXPECT_EQ(entity_class_count(), 1024);
    EXPECT_FALSE(entity_register(&records.back()));
    EXPECT_EQ(log_count(msg_error, "[entity_register] cannot register " + names.back() + " (more than 1024 classes)"), 1);
    EXPECT_EQ(entity_find_class(names.back().c_str()), nullptr);
    // Taking one out makes room again, and the order of the others stays.
    ASSERT_TRUE(entity_unregister(&records[0]));
    // records[0] stood at index held, right after the earlier classes. With it gone, records[1]
    // moves down into that place and the last index, 1023, is free for the newcomer.
    EXPECT_EQ(entity_class_at(held), &records[1]);
    EXPECT_TRUE(entity_register(&records.back()));
    EXPECT_EQ(entity_class_at(1023), &records.back());
    // records[0] is already out; its false answer is ignored.
    for (const entity_reg_t& r : records) entity_unregister(&r);
    EXPECT_EQ(entity_class_count(), held);
}

TEST_F(entity_reg_t_test, refuses_incomplete_records)
{
    const entity_reg_t no_create = {"test.a", 0, 0, nullptr, nullptr, 8, nullptr, &test_destroy};
    const entity_reg_t no_name = {nullptr, 0, 0, nullptr, nullptr, 8, &test_create<probe_entity_t>, &test_destroy};
    EXPECT_FALSE(entity_register(&no_create));
    EXPECT_FALSE(entity_register(&no_name));
    EXPECT_FALSE(entity_register(nullptr));
    // The record without a create function is reported by its name.
    EXPECT_EQ(log_count(msg_error, "[entity_register] invalid class record test.a"), 1);
    EXPECT_EQ(entity_find_class("test.a"), nullptr);
}

TEST_F(entity_reg_t_test, an_unregistered_class_can_no_longer_be_created)
{
    const i32 before = entity_class_count();
    EXPECT_TRUE(entity_unregister(&probe_child_reg));
    // A second removal finds nothing and answers false.
    EXPECT_FALSE(entity_unregister(&probe_child_reg));
    EXPECT_EQ(entity_class_count(), before - 1);
    EXPECT_EQ(entity_item_create("test.probe_child"), nullptr);
    EXPECT_EQ(log_count(msg_error, "[entity_item] unknown entity class test.probe_child"), 1);
    EXPECT_EQ(cache_item_count(), 0);
}

TEST_F(entity_reg_t_test, the_item_owns_its_entity)
{
    c_item_t* item = nullptr;
    probe_entity_t* probe = make<probe_entity_t>("Test.Probe", &item);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->reg, &probe_reg);
    EXPECT_EQ(probe->item, item);
    // No script has named the entity, so it carries the class's default name.
    EXPECT_STREQ(probe->name, "probe");
    EXPECT_EQ(entity_live_count(), live_at_start + 1);
    EXPECT_EQ(cache_item_count(), 1);
    // This is the only reference, so the item goes and takes the entity with it.
    tw_ci_dec_refs(item);
    EXPECT_EQ(entity_live_count(), live_at_start);
    EXPECT_EQ(cache_item_count(), 0);
}

TEST_F(entity_reg_t_test, a_failed_allocation_leaves_nothing)
{
    host_memory_fail_nth(1);   // the class's own allocation
    EXPECT_EQ(entity_item_create("test.probe"), nullptr);
    // The class is known here, so the message differs from the one for an unknown class.
    EXPECT_EQ(log_count(msg_error, "[entity_item] cannot create an entity of class test.probe"), 1);
    EXPECT_EQ(entity_live_count(), live_at_start);
    EXPECT_EQ(cache_item_count(), 0);
}

// user type 0b0110 (bits 2 and 4).
TEST_F(entity_reg_t_test, type_tests_follow_their_mode)
{
    c_item_t* item = nullptr;
    probe_entity_t* e = make<probe_entity_t>("test.probe", &item);
    e->user_type = 0x6;
    e->parent_types = 0x100;
    struct row_t { u32 mask; i32 how; bool expected; };
    // Worked against 0x6: any needs a shared bit, so 0x3 passes and 0x9 fails. All needs the whole
    // mask inside the type, so 0x7 fails on bit 1. Only needs the whole type inside the mask, so
    // 0xe passes and 0x2 fails because bit 4 is left over. A mode of 0 matches nothing.
    const row_t rows[] = {
        {0x2, match_any, true},  {0x9, match_any, false}, {0x3, match_any, true},
        {0x6, match_all, true},  {0x7, match_all, false}, {0x2, match_all, true},
        {0x6, match_only, true}, {0x2, match_only, false}, {0xe, match_only, true}, {0x8, match_only, false},
        {0x2, 0, false},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(testing::Message() << "mask " << r.mask << " how " << r.how);
        EXPECT_EQ(e->match_type_user(r.mask, r.how), r.expected);
    }
    EXPECT_TRUE(e->parent_type(0x100));
    // 0x2 is set in user_type but not in parent_types, so the two masks are kept apart.
    EXPECT_FALSE(e->parent_type(0x2));
    tw_ci_dec_refs(item);
}
