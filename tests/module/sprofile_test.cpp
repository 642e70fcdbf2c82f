// The mini-game high-score tables against the running host: ranking, ties, a full table, entries
// of the wrong size, and the score file through save and load.
#include "module/sprofile.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"

namespace {

// A small record of the kind the mini games keep: points first, then a tag.
struct result_t {
    i32 points;
    char tag[12];
};
// The 4 + 12 bytes leave no padding. The size messages below expect 16, and the round trip
// compares whole records with memcmp.
static_assert(sizeof(result_t) == 16);

result_t result(i32 points, const char* tag)
{
    // Zeroing first and copying at most 11 characters keeps the tag terminated and gives the
    // unused bytes a known value.
    result_t r{};
    r.points = points;
    std::strncpy(r.tag, tag, sizeof r.tag - 1);
    return r;
}

// More points first; the record's mark byte is ignored, so equal records fall where qsort puts them.
int by_points(const void* a, const void* b)
{
    // Comparing instead of subtracting avoids overflow for points far apart. A negative result
    // puts a first, so 70 sorts before 50.
    const i32 pa = static_cast<const result_t*>(a)->points;
    const i32 pb = static_cast<const result_t*>(b)->points;
    return pa > pb ? -1 : pa < pb ? 1 : 0;
}

// More points first; on equal points the stored records before the new one (mark byte 1).
int by_points_new_last(const void* a, const void* b)
{
    const int order = by_points(a, b);
    if (order != 0) return order;
    // The mark byte lies directly behind the record, at offset 16, so this comparison works only
    // on the elements add_score sorts, not on a bare result_t. A new record against a stored one
    // marked 0 gives 1 and sorts later.
    return static_cast<const u8*>(a)[sizeof(result_t)] - static_cast<const u8*>(b)[sizeof(result_t)];
}

class sprofile_test_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        // The tests read and write the score file under this directory, and some put obstacles
        // there themselves.
        std::filesystem::create_directories(data_dir + "/saves");
    }

    void TearDown() override
    {
        // This leak check needs the host still bound. The sprofile_t objects are locals of the
        // test bodies, so they are already destroyed here.
        EXPECT_EQ(host_cache_items(nullptr, 0), 0) << "items left in the cache";
        // A test that stops early on a failed ASSERT may leave an allocation failure armed; it
        // must not reach the teardown or a later test.
        host_memory_fail_nth(0);
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    // Points of the stored table, best first.
    static std::vector<i32> table(const sprofile_t& s, i32 game)
    {
        std::vector<i32> out;
        result_t r{};
        // Ranks are contiguous from 0, so the first refused one ends the table and a game without
        // scores gives an empty vector. An entry of the wrong size would end the walk as well.
        for (i32 i = 0; s.get_score(game, i, &r, sizeof r); ++i) out.push_back(r.points);
        return out;
    }
};

TEST_F(sprofile_test_t, records_are_ranked_and_only_a_new_entry_saves)
{
    sprofile_t s;
    struct row_t { i32 points; i32 rank; std::vector<i32> after; };
    // The rows share one table and each builds on the result of the row before, so their order
    // matters. A table holds five records: 55 enters at rank 3 behind 90, 70 and 60, and pushes 10
    // out.
    const row_t rows[] = {
        {50, 0, {50}},
        {70, 0, {70, 50}},
        {60, 1, {70, 60, 50}},
        {10, 3, {70, 60, 50, 10}},
        {90, 0, {90, 70, 60, 50, 10}},
        {55, 3, {90, 70, 60, 55, 50}},   // the table is full: 10 drops out
        {5, -1, {90, 70, 60, 55, 50}},   // worse than all five
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.points);
        // No file exists before the first row, so its earlier content counts as empty.
        const std::string file_before = std::filesystem::exists(data_dir + "/saves/scores.def") ? read_file("/saves/scores.def") : "";
        const result_t rec = result(r.points, "x");
        EXPECT_EQ(s.add_score(3, &rec, sizeof rec, &by_points), r.rank);
        EXPECT_EQ(table(s, 3), r.after);
        if (r.rank < 0) {
            EXPECT_EQ(read_file("/saves/scores.def"), file_before);   // not saved
        } else {
            // A ranked entry changes the table, and add_score itself has to write that to disk;
            // nothing here calls save.
            EXPECT_NE(read_file("/saves/scores.def"), file_before);
        }
    }
    // Scores of game 3 must not show up under another game.
    EXPECT_TRUE(table(s, 4).empty());
}

TEST_F(sprofile_test_t, a_tie_lands_where_the_comparison_puts_it_and_its_rank_follows_the_record)
{
    struct row_t { const char* name; score_compare_fn compare; };
    const row_t rows[] = {{"points_only", &by_points}, {"new_after_equal", &by_points_new_last}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row starts with an empty table although the row before left a score file, because
        // tables are read from disk only by load.
        sprofile_t s;
        const result_t stored[] = {result(80, "a"), result(60, "b"), result(60, "c")};
        for (const result_t& rec : stored) ASSERT_GE(s.add_score(1, &rec, sizeof rec, r.compare), 0);
        const result_t mine = result(60, "mine");
        const i32 rank = s.add_score(1, &mine, sizeof mine, r.compare);
        // 80 keeps rank 0, and the three records of 60 share ranks 1 to 3. qsort promises no order
        // among equal elements, so without the mark byte any of the three is right.
        ASSERT_GE(rank, 1);
        ASSERT_LE(rank, 3);
        result_t at{};
        ASSERT_TRUE(s.get_score(1, rank, &at, sizeof at));
        EXPECT_STREQ(at.tag, "mine");   // the rank names the new record, wherever qsort put it
        // With the mark byte the order is fixed: the new record goes behind both stored 60s, a and
        // b first, hence the last rank.
        if (r.compare == &by_points_new_last) { EXPECT_EQ(rank, 3); }
        EXPECT_EQ(table(s, 1), (std::vector<i32>{80, 60, 60, 60}));
    }
}

TEST_F(sprofile_test_t, an_entry_of_another_size_is_refused_before_anything_is_copied)
{
    sprofile_t s;
    const u8 longer[40] = {1, 2, 3};
    // The entry is put straight into the definition pool, past add_score, to get a stored size of
    // 40 where the reader asks for 16.
    ASSERT_TRUE(s.pool.find("mini_game", 2, true)->set_binary("score", longer, sizeof longer, 0));
    result_t out;
    // The fill pattern exposes even a partial copy: a refused read must leave all 16 bytes of the
    // caller's buffer as they were.
    std::memset(&out, 0xAA, sizeof out);
    EXPECT_FALSE(s.get_score(2, 0, &out, sizeof out));
    EXPECT_EQ(log_count(msg_error, "minigame 2d score 0d corrupted (expected 16 read 40d bytes)"), 1);
    const u8* bytes = reinterpret_cast<const u8*>(&out);
    for (size_t i = 0; i < sizeof out; ++i) ASSERT_EQ(bytes[i], 0xAA) << i;

    // Adding to that table skips the entry and reports it.
    const result_t rec = result(5, "new");
    // The unreadable entry takes no part in the ranking, so the new record lands at rank 0 and is
    // the only one left in the table.
    EXPECT_EQ(s.add_score(2, &rec, sizeof rec, &by_points), 0);
    // This text differs from the one above only in how it writes the score index: get_score prints
    // 0d, add_score prints 0. That is why each is found exactly once.
    EXPECT_EQ(log_count(msg_error, "minigame 2d score 0 corrupted (expected 16 read 40d bytes)"), 1);
    EXPECT_EQ(table(s, 2), (std::vector<i32>{5}));

    EXPECT_FALSE(s.get_score(2, 1, &out, sizeof out));   // no such rank
    EXPECT_FALSE(s.get_score(9, 0, &out, sizeof out));   // no such game
}

TEST_F(sprofile_test_t, the_score_file_round_trips_and_a_damaged_one_is_kept)
{
    sprofile_t s;
    // A missing file makes load return false, but it does not block saving: the records added next
    // do reach the disk.
    EXPECT_FALSE(s.load());   // no file yet
    const result_t a = result(300, "first");
    const result_t b = result(-4, "neg");
    ASSERT_EQ(s.add_score(0, &a, sizeof a, &by_points), 0);
    ASSERT_EQ(s.add_score(7, &b, sizeof b, &by_points), 0);
    // The file begins with the cipher's magic, so the scores are stored enciphered and not as
    // plain definition text.
    EXPECT_EQ(read_file("/saves/scores.def").substr(0, 4), "\x89TWC");

    // A second object sees only what add_score wrote to disk, so this proves both the automatic
    // save and the load. Whole records are compared, including negative points and the tag bytes.
    sprofile_t back;
    ASSERT_TRUE(back.load());
    result_t r{};
    ASSERT_TRUE(back.get_score(0, 0, &r, sizeof r));
    EXPECT_EQ(std::memcmp(&r, &a, sizeof r), 0);
    ASSERT_TRUE(back.get_score(7, 0, &r, sizeof r));
    EXPECT_EQ(std::memcmp(&r, &b, sizeof r), 0);

    // Plain text lacks the cipher's magic, so load has to treat this as a damaged file.
    write_file("/saves/scores.def", "not enciphered");
    sprofile_t damaged;
    EXPECT_FALSE(damaged.load());
    // A failed load leaves the pool empty and not partly filled.
    EXPECT_EQ(damaged.pool.count(), 0);
    EXPECT_EQ(read_file("/saves/scores.def.bad"), "not enciphered");
    EXPECT_EQ(log_count(msg_warning, "[sprofile_t] /saves/scores.def cannot be read; kept as /saves/scores.def.bad, "
                                     "starting without scores"),
              1);
}

// A copy kept at an earlier start is never overwritten: the next damaged file goes beside it,
// and the same damaged file met again (no save replaced it) is kept once.
TEST_F(sprofile_test_t, a_damaged_file_is_kept_beside_the_copies_kept_before)
{
    // The first backup name is already taken by other content, so the copy has to go to the next
    // one, .bad2.
    write_file("/saves/scores.def.bad", "kept before");
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        // Both starts meet the same damaged bytes. The second must recognise them in .bad2 and
        // name that copy again instead of making .bad3.
        write_file("/saves/scores.def", "damaged now");
        sprofile_t s;
        EXPECT_FALSE(s.load());
        EXPECT_EQ(log_count(msg_warning, "[sprofile_t] /saves/scores.def cannot be read; kept as "
                                         "/saves/scores.def.bad2, starting without scores"),
                  start + 1);
    }
    EXPECT_EQ(read_file("/saves/scores.def.bad"), "kept before");
    EXPECT_EQ(read_file("/saves/scores.def.bad2"), "damaged now");
    EXPECT_FALSE(file_exists("/saves/scores.def.bad3"));
}

TEST_F(sprofile_test_t, a_damaged_file_that_cannot_be_kept_aside_is_never_written_over)
{
    write_file("/saves/scores.def", "not enciphered");
    // A directory occupying the backup's name stops the copy from being written there.
    std::filesystem::create_directories(data_dir + "/saves/scores.def.bad");   // the copy cannot be made
    sprofile_t s;
    EXPECT_FALSE(s.load());
    EXPECT_EQ(log_count(msg_error, "[sprofile_t] /saves/scores.def cannot be read nor kept aside; scores are not saved"),
              1);
    const result_t a = result(10, "a");
    // The rank describes the table in memory, so it is 0 although the save behind it is refused.
    EXPECT_EQ(s.add_score(0, &a, sizeof a, &by_points), 0);   // kept in memory for this session
    EXPECT_EQ(read_file("/saves/scores.def"), "not enciphered");
    EXPECT_FALSE(s.save());
    // Two reports: one from the save inside add_score, one from the explicit save.
    EXPECT_EQ(log_count(msg_error, "[sprofile_t] cannot save /saves/scores.def (the damaged file there is kept)"), 2);
}

// Every host allocation of the load failing in turn: out of memory is not damage, so the file is
// neither copied aside nor written over by a later save.
TEST_F(sprofile_test_t, a_load_out_of_memory_keeps_the_file_and_saves_nothing_over_it)
{
    {
        // The inner scope writes a file with five games, whose points run from 100 down to 96, and
        // destroys its object before the loads begin.
        sprofile_t s;
        for (i32 i = 0; i < 5; ++i) {
            const result_t r = result(100 - i, "kept");
            ASSERT_GE(s.add_score(i, &r, sizeof r, &by_points), 0);
        }
    }
    const std::string original = read_file("/saves/scores.def");
    i32 refused = 0;
    // Each pass lets one later allocation fail. Once nth exceeds the number of allocations load
    // makes, nothing fails any more, load succeeds and the loop ends.
    for (i32 nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        sprofile_t s;
        host_memory_fail_nth(nth);
        const bool loaded = s.load();
        // The failure is disarmed at once, so that an unused one cannot hit the add_score and save
        // below and blur what is tested.
        host_memory_fail_nth(0);
        if (loaded) {
            // Game 4 was stored with 100 - 4 = 96 points; reading it back shows that the last game
            // arrived too.
            EXPECT_EQ(table(s, 4), std::vector<i32>{96});
            break;
        }
        ++refused;
        EXPECT_FALSE(std::filesystem::exists(data_dir + "/saves/scores.def.bad"));
        const result_t r = result(1, "new");
        (void)s.add_score(9, &r, sizeof r, &by_points);   // kept in memory, not saved
        EXPECT_FALSE(s.save());
        EXPECT_EQ(read_file("/saves/scores.def"), original);
        // The bound stops the test if load fails for some other reason and would never succeed.
        ASSERT_LT(nth, 5000) << "the load never succeeds";
    }
    // At least four passes must have failed inside load; otherwise the loop would have proved next
    // to nothing.
    EXPECT_GT(refused, 3);
    // Each refused load reports once, so the messages match the number of passes that failed.
    EXPECT_EQ(log_count(msg_error, "[sprofile_t] /saves/scores.def is not read (out of memory); scores are not saved"),
              refused);
}

TEST_F(sprofile_test_t, a_failing_save_keeps_the_previous_file_and_the_scores_in_memory)
{
    sprofile_t s;
    const result_t a = result(10, "a");
    ASSERT_EQ(s.add_score(0, &a, sizeof a, &by_points), 0);
    const std::string before = read_file("/saves/scores.def");
    // A save goes through this temporary name, and a directory in its place makes it fail before
    // the real file is touched.
    std::filesystem::create_directories(data_dir + "/saves/scores.def.tmp");
    const result_t b = result(20, "b");
    // add_score still returns the rank when saving fails; the failure shows only in the log and in
    // the result of save.
    EXPECT_EQ(s.add_score(0, &b, sizeof b, &by_points), 0);
    EXPECT_EQ(log_count(msg_error, "[sprofile_t] cannot save /saves/scores.def (Is a directory)"), 1);
    EXPECT_EQ(read_file("/saves/scores.def"), before);
    EXPECT_EQ(table(s, 0), (std::vector<i32>{20, 10}));
    EXPECT_FALSE(s.save());
}

TEST_F(sprofile_test_t, clear_empties_a_table_and_saves_only_when_it_exists)
{
    sprofile_t s;
    // Clearing a game without a table must not create one or write a file.
    s.clear(4);
    EXPECT_FALSE(file_exists("/saves/scores.def"));
    const result_t a = result(10, "a");
    ASSERT_EQ(s.add_score(4, &a, sizeof a, &by_points), 0);
    s.clear(4);
    EXPECT_TRUE(table(s, 4).empty());
    sprofile_t back;
    ASSERT_TRUE(back.load());
    // The cleared game keeps its record in the file, only without scores, so the loaded pool finds
    // it while its table is empty.
    EXPECT_NE(back.pool.find("mini_game", 4), nullptr);
    EXPECT_TRUE(table(back, 4).empty());
}

TEST_F(sprofile_test_t, records_of_no_size_or_too_large_are_refused)
{
    sprofile_t s;
    // The buffer is one byte longer than the largest record, so it covers the size named in each
    // row.
    const u8 big[score_record_max + 1] = {};
    struct row_t { u32 size; i32 game; const char* report; };
    const row_t rows[] = {
        {0, 0, "[sprofile_t] cannot add a score of 0 bytes to mini game 0"},
        {score_record_max + 1, 0, "[sprofile_t] cannot add a score of 1025 bytes to mini game 0"},
        {4, -1, "[sprofile_t] cannot add a score of 4 bytes to mini game -1"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.report);
        EXPECT_EQ(s.add_score(r.game, big, r.size, &by_points), -1);
        EXPECT_EQ(log_count(msg_error, r.report), 1);
    }
    // A refusal comes before anything is created for the game, so the pool still has no entries.
    EXPECT_EQ(s.pool.count(), 0);
    EXPECT_EQ(s.add_score(0, big, score_record_max, &by_points), 0);   // the largest record fits
}

}  // namespace
