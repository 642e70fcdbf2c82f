// Behaviour names to numbers: every name found in one walk, case ignored, the missing ones -1.
#include "actors/equipment/behavior_resolve.h"

#include "tests/render/pba_fixture.h"

namespace {

class pba_resolve_behaviors_t : public pba_fixture_t {
protected:
    c_item_t* inst = nullptr;   // one reference

    // Behaviours in file order: 0 "Open", 1 "idle", 2 "close", 3 "open2".
    void SetUp() override
    {
        pba_fixture_t::SetUp();
        const std::string one = "{ channels { \"c\" { 0 anim { anim : \"wave\" } } } }";
        write_file("/models/gun.pba", pba_text("features { \"posture\" { \"any\" } }",
                                               "behaviors { \"Open\" " + one + " \"idle\" " + one + " \"close\" " +
                                                   one + " \"open2\" " + one + " }"));
        inst = pba_inst_create("/models/gun.pba", 0, nullptr, nullptr, 1);
        ASSERT_NE(inst, nullptr);
    }
    void TearDown() override
    {
        if (inst) host->ci_dec_refs(inst);
        pba_fixture_t::TearDown();
    }
};

TEST_F(pba_resolve_behaviors_t, names_resolve_without_regard_to_case_in_any_order)
{
    const char* const names[] = {"CLOSE", "open", "idle"};
    i32 out[3] = {7, 7, 7};
    EXPECT_TRUE(pba_resolve_behaviors(inst, names, 3, out));
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 1);
}

TEST_F(pba_resolve_behaviors_t, a_missing_name_is_minus_one_and_the_call_fails)
{
    struct row_t { const char* name; bool with_instance; i32 open, fire; };
    const row_t rows[] = {{"fire_is_missing", true, 0, -1}, {"no_instance", false, -1, -1}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        const char* const names[] = {"open", "fire"};
        i32 out[2] = {7, 7};
        EXPECT_FALSE(pba_resolve_behaviors(r.with_instance ? inst : nullptr, names, 2, out));
        EXPECT_EQ(out[0], r.open);
        EXPECT_EQ(out[1], r.fire);
    }
}

// A table sends each name's number to its slot, whatever the order of its rows; a missing name
// leaves -1 in its slot and fails the call.
TEST_F(pba_resolve_behaviors_t, a_table_fills_the_slots_its_rows_name)
{
    const behavior_slot_t table[] = {{"close", 2}, {"OPEN", 0}, {"missing", 1}, {"", 0}};
    i32 out[3] = {7, 7, 7};
    EXPECT_FALSE(pba_resolve_behaviors(inst, table, out));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(out[2], 2);
}

}  // namespace
