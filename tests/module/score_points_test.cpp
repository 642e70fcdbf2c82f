// Trophy points of a score against its species' maximum, worked by hand.
#include "module/score_points.h"

#include <string>

#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/def_pool.h"

namespace {

// GoogleTest builds a new fixture object for each test, so defs starts empty and SetUp parses the
// three species again.
class species_score_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        // The base fixture comes up before the module is bound to its host; TearDown undoes the
        // two in the opposite order.
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        ASSERT_TRUE(defs.read_from("species { deer { score_max = 200 } flat { score_max = 0 } bare { } }", -1, "game.def"));
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    def_pool_t defs;
};

TEST_F(species_score_t, points_are_the_rounded_up_share_of_75_plus_25)
{
    struct row_t { const char* species; f32 score; bool ok; i32 points; const char* report; };
    const row_t rows[] = {
        {"deer", 200.0f, true, 100, nullptr},   // 1 x 75 + 25
        {"deer", 100.0f, true, 63, nullptr},    // 62.5 up
        {"DEER", 201.0f, true, 101, nullptr},   // 100.375 up; names ignore case
        {"deer", 0.0f, true, 25, nullptr},
        {"elk", 50.0f, true, 0, nullptr},      // no such species: no points
        {"flat", 50.0f, true, 0, nullptr},     // score_max 0: no points, nothing divided by it
        {"bare", 50.0f, true, 0, nullptr},     // no score_max
        {"deer", 1.0e30f, false, 0, "[species_score_points] score 1e+30 of species 'deer' is out of range"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(std::string(r.species) + " " + std::to_string(r.score));
        // No row expects -1, so a call that returns without writing points fails even where 0 is
        // expected.
        i32 points = -1;
        EXPECT_EQ(species_score_points(&defs, r.species, r.score, &points), r.ok);
        EXPECT_EQ(points, r.points);
        // The log is not reset between rows. The row with a report therefore has to stay last: a
        // row after it that expects no errors would still find that one.
        if (r.report) { EXPECT_EQ(log_count(msg_error, r.report), 1); }
        else { EXPECT_EQ(log_count_containing(msg_error, ""), 0); }
    }
}

}  // namespace
