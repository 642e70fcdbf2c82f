#include "tolv/id_sys.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine_guard.h"

namespace {

// One step of a script: 'g' get(arg) must give expect; 'r' release(arg) must give expect (0/1).
struct id_op_t {
    char kind;
    i32 arg;
    i32 expect;
};

struct id_case_t {
    const char* name;
    bool fifo;
    i32 id_count;
    std::vector<id_op_t> ops;
    const char* error;     // the one error message the script causes, or null
};

const id_case_t id_cases[] = {
    // Off: a freed id is handed out again at once, the last freed first.
    {"off_reuses_at_once", false, 16,
     {{'g', -1, 0}, {'g', -1, 1}, {'g', -1, 2}, {'r', 1, 1}, {'g', -1, 1},
      {'r', 0, 1}, {'r', 2, 1}, {'g', -1, 2}, {'g', -1, 0}, {'g', -1, 3}}, nullptr},
    // On: never-used ids first, then the freed ones in the order they were freed.
    {"on_delays_reuse", true, 5,
     {{'g', -1, 0}, {'g', -1, 1}, {'g', -1, 2}, {'r', 1, 1}, {'g', -1, 3},
      {'r', 0, 1}, {'g', -1, 4}, {'g', -1, 1}, {'g', -1, 0}}, nullptr},
    // Asking for an id above all used ones queues the skipped ids in ascending order.
    {"off_asked_id_queues_the_gap", false, 16,
     {{'g', 4, 4}, {'g', -1, 0}, {'g', -1, 1}, {'g', 2, 2}, {'g', -1, 3}, {'g', -1, 5}}, nullptr},
    {"on_asked_id_leaves_the_gap_for_later", true, 6,
     {{'g', 3, 3}, {'g', -1, 4}, {'g', -1, 5}, {'g', -1, 0}, {'g', -1, 1}, {'g', -1, 2}}, nullptr},
    {"asked_id_in_use", false, 16, {{'g', 5, 5}, {'g', 5, -1}}, "[id_sys_t] id 5 already in use"},
    {"asked_id_out_of_range", false, 8, {{'g', 8, -1}}, "[id_sys_t] id 8 out of range (0 to 7)"},
    {"all_ids_used", true, 2, {{'g', -1, 0}, {'g', -1, 1}, {'g', -1, -1}}, "[id_sys_t] no free id (2 in use)"},
    {"release_twice", false, 16, {{'g', -1, 0}, {'r', 0, 1}, {'r', 0, 0}},
     "[id_sys_t] release of id 0, which is not in use"},
    {"release_never_used", true, 16, {{'r', 40, 0}}, "[id_sys_t] release of id 40, which is not in use"},
};

class id_sys_script_t : public testing::TestWithParam<id_case_t> {};

}  // namespace

TEST_P(id_sys_script_t, hands_out_ids_in_order)
{
    const id_case_t& c = GetParam();
    engine_guard_t guard;
    id_sys_t ids(c.id_count);
    ids.set_fifo(c.fifo);
    for (size_t i = 0; i < c.ops.size(); ++i) {
        const id_op_t& op = c.ops[i];
        SCOPED_TRACE(testing::Message() << "step " << i << " " << op.kind << "(" << op.arg << ")");
        if (op.kind == 'g') {
            EXPECT_EQ(ids.get(op.arg), op.expect);
        } else {
            EXPECT_EQ(ids.release(op.arg), op.expect != 0);
        }
    }
    EXPECT_EQ(error_count(), c.error ? 1 : 0);
    if (c.error) { EXPECT_EQ(log_count(msg_error, c.error), 1); }
}

INSTANTIATE_TEST_SUITE_P(cases, id_sys_script_t, testing::ValuesIn(id_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(id_sys_t, data_follows_the_id_and_is_cleared_on_release)
{
    engine_guard_t guard;
    id_sys_t ids;
    ids.set_fifo(false);
    int item = 0;
    const i32 id = ids.get(1234);
    ASSERT_EQ(id, 1234);
    EXPECT_TRUE(ids.set_data(id, &item));
    EXPECT_EQ(ids.get_data(id), &item);
    EXPECT_EQ(ids.get_data(1233), nullptr);    // queued, not in use
    EXPECT_EQ(ids.get_data(70000), nullptr);
    EXPECT_EQ(ids.get_data(-1), nullptr);
    ASSERT_TRUE(ids.release(id));
    EXPECT_EQ(ids.get_data(id), nullptr);
    EXPECT_EQ(ids.get(-1), id);                // reused at once, without the old data
    EXPECT_EQ(ids.get_data(id), nullptr);
    EXPECT_FALSE(ids.set_data(1233, &item));
    EXPECT_EQ(log_count(msg_error, "[id_sys_t] set_data on id 1233, which is not in use"), 1);
}

TEST(id_sys_t, every_id_of_the_range_can_be_used_once)
{
    engine_guard_t guard;
    id_sys_t ids;
    std::vector<bool> seen(0x10000, false);
    for (int i = 0; i < 0x10000; ++i) {
        const i32 id = ids.get(-1);
        ASSERT_GE(id, 0);
        ASSERT_LT(id, 0x10000);
        ASSERT_FALSE(seen[static_cast<size_t>(id)]) << "id " << id << " handed out twice";
        seen[static_cast<size_t>(id)] = true;
    }
    EXPECT_EQ(ids.get(-1), -1);
    EXPECT_EQ(ids.get_in_use(), 0x10000);
}

TEST(id_sys_t, failed_growth_gives_no_id)
{
    engine_guard_t guard;
    id_sys_t ids;
    host_memory_fail_nth(1);
    EXPECT_EQ(ids.get(-1), -1);
    EXPECT_EQ(log_count(msg_error, "[id_sys_t] out of memory for 64 ids"), 1);
    EXPECT_EQ(ids.get(-1), 0);                 // nothing was taken by the failed call
    EXPECT_EQ(ids.get_in_use(), 1);
}
