// The matter database: names from the matter-names file, holds counted, damaged files refused
// whole so that no index shifts.
#include <fstream>
#include <iterator>

#include "testkit/testkit.h"
#include "engine_guard.h"
#include "tolv/matter_db.h"

namespace {

// Writes small matter-names files, requests the matter database and checks the indices, hold
// counts and error messages that follow. A request made with nothing held reads the file and a
// later one only adds a hold, so a test's file must be in place before its first request. The
// database is shared by the tests, so teardown releases whatever a test still holds; default stays
// in the table while a hold exists, even after a bad file, so a count above zero means holds are
// left.
class matter_db_test_t : public host_fixture_t {
protected:
    void TearDown() override
    {
        while (matter_db_count() > 0) (void)matter_db_release();
        host_fixture_t::TearDown();
    }
};

TEST_F(matter_db_test_t, names_take_indices_in_line_order_after_default)
{
    write_file("/materials/matters.txt", "# surfaces\ngrass\n\n  Mud  # wet ground\r\nwood\n");
    EXPECT_EQ(matter_db_request(), 1);
    EXPECT_EQ(matter_db_count(), 4);
    EXPECT_EQ(matter_name2idx("default"), 0);
    EXPECT_EQ(matter_name2idx("grass"), 1);
    EXPECT_EQ(matter_name2idx("MUD"), 2);
    EXPECT_EQ(matter_name2idx("wood"), 3);
    EXPECT_EQ(matter_name2idx("metal"), -1);
    EXPECT_EQ(matter_name2idx(nullptr), -1);
    // Lookup ignores case, but the name comes back as the file spells it.
    EXPECT_STREQ(matter_idx2name(2), "Mud");
    EXPECT_EQ(matter_idx2name(4), nullptr);
    EXPECT_EQ(matter_idx2name(-1), nullptr);
    EXPECT_EQ(matter_db_release(), 0);
}

TEST_F(matter_db_test_t, holds_are_counted_and_the_last_release_empties)
{
    write_file("/materials/matters.txt", "grass\n");
    EXPECT_EQ(matter_db_request(), 1);
    write_file("/materials/matters.txt", "snow\n");   // not read again while held
    EXPECT_EQ(matter_db_request(), 2);
    EXPECT_EQ(matter_name2idx("grass"), 1);
    EXPECT_EQ(matter_db_release(), 1);
    EXPECT_EQ(matter_name2idx("grass"), 1);
    EXPECT_EQ(matter_db_release(), 0);
    EXPECT_EQ(matter_name2idx("grass"), -1);
    EXPECT_EQ(matter_name2idx("default"), -1);
    EXPECT_EQ(matter_db_release(), 0);
    EXPECT_EQ(log_count(msg_error, "[matter_db] released more often than requested"), 1);
}

struct damaged_case_t { const char* name; std::string text; const char* message; };

TEST_F(matter_db_test_t, a_damaged_file_leaves_default_alone)
{
    std::string many;
    for (int i = 0; i < matter_max_count; ++i) many += "m" + std::to_string(i) + "\n";
    const damaged_case_t cases[] = {
        {"repeated", "grass\nGRASS\n", "[matter_db] /materials/matters.txt line 2: matter 'GRASS' named twice"},
        {"default_again", "default\n", "[matter_db] /materials/matters.txt line 1: matter 'default' named twice"},
        {"blank_inside", "tall grass\n", "[matter_db] /materials/matters.txt line 1: a name holds a blank or a control byte"},
        {"too_long", "a\n" + std::string(32, 'x') + "\n", "[matter_db] /materials/matters.txt line 2: name longer than 31 bytes"},
        {"too_many", many, "[matter_db] /materials/matters.txt line 256: more than 256 matters"},
    };
    for (const damaged_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        host_messages_reset();
        write_file("/materials/matters.txt", c.text);
        (void)matter_db_request();
        EXPECT_EQ(log_count(msg_error, c.message), 1);
        // Good names ahead of the damaged line are dropped too: 'a' in too_long and 'grass' in
        // repeated leave no entry.
        EXPECT_EQ(matter_db_count(), 1);
        EXPECT_EQ(matter_name2idx("default"), 0);
        (void)matter_db_release();
    }
}

TEST_F(matter_db_test_t, a_missing_file_is_reported_and_the_hold_taken)
{
    EXPECT_EQ(matter_db_request(), 1);
    EXPECT_EQ(log_count(msg_error, "[matter_db] cannot read /materials/matters.txt (no such file)"), 1);
    EXPECT_EQ(matter_name2idx("default"), 0);
    EXPECT_EQ(matter_db_release(), 0);
}

TEST_F(matter_db_test_t, the_shipped_file_reads_cleanly)
{
    std::ifstream in(TW_SOURCE_DIR "/data/materials/matters.txt", std::ios::binary);
    write_file("/materials/matters.txt", std::string(std::istreambuf_iterator<char>(in), {}));
    (void)matter_db_request();
    EXPECT_EQ(error_count(), 0);
    EXPECT_GT(matter_db_count(), 1);
    // Index 1 belongs to the first name in the file, so grass has to stay ahead of the other
    // shipped matters.
    EXPECT_EQ(matter_name2idx("grass"), 1);
    (void)matter_db_release();
}

}  // namespace
