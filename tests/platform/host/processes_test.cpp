// The host's process manager: calling order, sleep, and the order in which processes end.
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tolv/vprocess.h"

namespace {

// Shared by every probe and written from destructors too, so entries outlive the objects they
// name. Most tests compare the whole vector, so an extra or misplaced call fails them as surely as
// a missing one.
std::vector<std::string> journal;   // "<name>:<event>" in the order things happened

// Records handler calls, state changes and destruction under the process's name. The run state is
// left out, since it comes even to a sleeping process and would bury the entries the tests
// compare.
class probe_t : public vprocess_t {
public:
    probe_t(const char* n, i32 priority) : vprocess_t(priority) { set_name(n); }
    ~probe_t() override { journal.push_back(std::string(name) + ":destroyed"); }
    void handler() override { journal.push_back(std::string(name) + ":handler"); }
    void system(i32 s) override
    {
        if (s != process_state_run) journal.push_back(std::string(name) + ":system" + std::to_string(s));
        // The entry is written before the base class acts, so whatever the base call sets off is
        // journalled after it.
        vprocess_t::system(s);
    }
};

// The same record for a lifetime process. There is no handler override here, so a guard that is
// still listed during a frame adds nothing to the journal.
class guard_probe_t : public dlguard_proc_t {
public:
    guard_probe_t() { set_name("guard"); }
    ~guard_probe_t() override { journal.push_back("guard:destroyed"); }
    void system(i32 s) override
    {
        if (s != process_state_run) journal.push_back("guard:system" + std::to_string(s));
        dlguard_proc_t::system(s);
    }
};

class processes_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        // The journal is global and would otherwise carry entries from one test into the next.
        journal.clear();
    }
};

TEST_F(processes_t, calls_by_ascending_priority_and_insertion_order)
{
    tw_process_add(new probe_t("b", 5), 0);
    tw_process_add(new probe_t("a", -100), 0);
    tw_process_add(new probe_t("c", 5), 0);
    // Sorted by priority the four run as a (-100), d (0), then b and c. Those two share priority
    // 5, so b, added first, goes first.
    tw_process_add(new probe_t("d", 0), 0);
    run_frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:handler", "d:handler", "b:handler", "c:handler"}));
}

TEST_F(processes_t, an_asleep_process_gets_no_handler_until_woken)
{
    auto* p = new probe_t("p", 0);
    tw_process_add(p, 0);
    tw_process_sleep(p);
    run_frames(2);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(p->state, process_state_run);   // the system call still comes
    tw_process_wakeup(p);
    run_frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"p:handler"}));
}

TEST_F(processes_t, a_process_added_during_a_frame_is_first_called_in_the_next)
{
    class spawner_t : public probe_t {
    public:
        spawner_t() : probe_t("spawner", 10) {}
        void handler() override
        {
            probe_t::handler();
            // The child's -10 sorts ahead of the spawner's 10. It is still absent from the first
            // frame, and in the second it runs before the spawner. The flag keeps that second
            // frame from adding another child.
            if (!spawned) tw_process_add(new probe_t("child", -10), 0);
            spawned = true;
        }
        bool spawned = false;
    };
    tw_process_add(new spawner_t, 0);
    run_frames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"spawner:handler", "child:handler", "spawner:handler"}));
}

TEST_F(processes_t, the_lifetime_process_ends_after_every_other_and_then_the_callback_runs)
{
    auto* guard = new guard_probe_t;
    tw_process_add(guard, 0);
    tw_process_add(new probe_t("client", -100), 0);
    tw_process_add(new probe_t("world", 100), 0);
    guard->lock();   // a live object of the module
    host_process_on_all_ended([](void*) { journal.push_back("unload"); }, nullptr);
    run_frames(1);
    // Drops the handler entries of the frame just run, leaving only the ending to compare.
    journal.clear();
    tw_process_terminate_all();
    // States go round by round: both ordinary processes get state 1 in priority order, then both
    // get 2, then 3. Destruction runs the other way, world before client. The guard starts its own
    // states only after that, and "guard:destroyed" is absent because the lock above still holds
    // it.
    const std::vector<std::string> expected = {
        "client:system1", "world:system1", "client:system2", "world:system2", "client:system3", "world:system3",
        "world:destroyed", "client:destroyed",
        "guard:system1", "guard:system2", "guard:system3",
        "unload"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(log_count(msg_warning, "[process] guard still counts 1 live objects at its end"), 1);
    journal.clear();
    guard->unlock();   // the last object goes: the lifetime process with it
    EXPECT_EQ(journal, (std::vector<std::string>{"guard:destroyed"}));
}

// A lifetime process removed on its own waits, listed and called, until no ordinary process is
// left, then ends at the end of that frame or call.
TEST_F(processes_t, a_removed_lifetime_process_ends_after_every_other)
{
    auto* guard = new guard_probe_t;
    auto* client = new probe_t("client", -100);
    tw_process_add(guard, 0);
    tw_process_add(client, 0);
    EXPECT_TRUE(tw_process_remove(guard));
    EXPECT_EQ(journal, std::vector<std::string>{});
    run_frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"client:handler"}));
    EXPECT_EQ((process_names()), (std::vector<std::string>{"client", "guard"}));
    journal.clear();
    // No frame is running, so the client ends before this call returns. It was the last ordinary
    // process, so the waiting guard ends within the same call.
    EXPECT_TRUE(tw_process_remove(client));
    const std::vector<std::string> expected = {
        "client:system1", "client:system2", "client:system3", "client:destroyed",
        "guard:system1", "guard:system2", "guard:system3", "guard:destroyed"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(host_process_count(), 0);
}

TEST_F(processes_t, termination_asked_in_a_handler_happens_at_the_end_of_the_frame)
{
    class quitter_t : public probe_t {
    public:
        quitter_t() : probe_t("quitter", 0) {}
        void handler() override
        {
            probe_t::handler();
            tw_process_terminate_all();
        }
    };
    tw_process_add(new quitter_t, 0);
    tw_process_add(new probe_t("late", 1), 0);
    // "late" has priority 1 and comes after the quitter, yet it still gets its handler in this
    // frame. The frame returns false, and no process is left afterwards.
    EXPECT_FALSE(host_process_frame());
    EXPECT_EQ(journal.front(), "quitter:handler");
    EXPECT_EQ(journal[1], "late:handler");
    EXPECT_EQ(host_process_count(), 0);
}

TEST_F(processes_t, removing_one_process_ends_only_that_one)
{
    auto* a = new probe_t("a", 0);
    tw_process_add(a, 0);
    tw_process_add(new probe_t("b", 0), 0);
    EXPECT_TRUE(tw_process_remove(a));
    EXPECT_EQ(journal, (std::vector<std::string>{"a:system1", "a:system2", "a:system3", "a:destroyed"}));
    EXPECT_EQ((process_names()), (std::vector<std::string>{"b"}));
    EXPECT_FALSE(tw_process_add(nullptr, 0));
}

// A shutdown that removes another process, or asks again for every process to end, while
// the host is already ending processes outside a frame: each process still gets each state
// once and is destroyed once.
TEST_F(processes_t, a_removal_asked_while_ending_ends_each_process_once)
{
    // At priority 0 it precedes "other" at 1 in each round of states, so its request arrives in
    // the middle of the ending. Both kinds of request must give the same journal.
    class remover_t : public probe_t {
    public:
        remover_t(vprocess_t* target, bool every) : probe_t("remover", 0), other(target), all(every) {}
        void shutdown() override
        {
            if (all) tw_process_terminate_all();
            else tw_process_remove(other);
        }
        vprocess_t* other;
        bool all;
    };
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "terminate_all" : "remove");
        journal.clear();
        auto* other = new probe_t("other", 1);
        tw_process_add(new remover_t(other, all), 0);
        tw_process_add(other, 0);
        tw_process_terminate_all();
        const std::vector<std::string> expected = {
            "remover:system1", "other:system1", "remover:system2", "other:system2", "remover:system3",
            "other:system3", "other:destroyed", "remover:destroyed"};
        EXPECT_EQ(journal, expected);
        EXPECT_EQ(host_process_count(), 0);
    }
}

TEST_F(processes_t, a_process_lives_while_a_reference_is_held)
{
    auto* p = new probe_t("p", 0);
    tw_process_add(p, 0);
    p->lock();
    tw_process_terminate_all();
    // A held reference does not delay the three states, only the destruction. The pointer stays
    // usable after the ending because of the lock.
    EXPECT_EQ(journal, (std::vector<std::string>{"p:system1", "p:system2", "p:system3"}));
    p->unlock();
    EXPECT_EQ(journal.back(), "p:destroyed");
}

TEST_F(processes_t, shutdown_runs_once_and_memory_locks_are_counted)
{
    class counting_t : public probe_t {
    public:
        counting_t(int* n) : probe_t("counting", 0), shutdowns(n) {}
        void shutdown() override { ++*shutdowns; }
        // Points at the test's own counter, because the process is destroyed before the count is
        // read.
        int* shutdowns;
    };
    int shutdowns = 0;
    tw_process_add(new counting_t(&shutdowns), 0);
    tw_process_mm_lock();
    tw_process_mm_lock();
    tw_process_mm_unlock();
    EXPECT_EQ(host_process_mm_locks(), 1);
    tw_process_terminate_all();
    EXPECT_EQ(shutdowns, 1);
}

TEST_F(processes_t, the_process_clock_follows_the_host_clock_scaled)
{
    const f32 deltas[] = {0.1f, 0.2f, 0.05f};
    host_time_use_script(deltas, 3);
    auto* p = new probe_t("p", 0);
    tw_process_add(p, 0);
    run_frames(1);
    p->timer.change_time_speed(0.5f);
    run_frames(2);
    // The new speed scales only later frames: 0.1 at full speed, then 0.2 * 0.5 = 0.1 and 0.05 *
    // 0.5 = 0.025, giving 0.225.
    EXPECT_NEAR(p->timer.get_time(), 0.1f + 0.1f + 0.025f, 1e-6);
    run_frames(1);   // the script repeats its last delta
    EXPECT_NEAR(p->timer.get_delta(), 0.025f, 1e-6);
}

}  // namespace

namespace {

TEST_F(processes_t, each_frame_advances_the_cache_stamp_and_the_clock)
{
    const u16 before = host_cache_manager()->frame;
    run_frames(3);
    // The subtraction is done in int, so the cast back to u16 keeps the difference right across a
    // wrap: from 65534 to 1 gives -65533, which becomes 3.
    EXPECT_EQ(static_cast<u16>(host_cache_manager()->frame - before), 3);
    EXPECT_NEAR(tw_sys_get_time(), 3.0 / 60.0, 1e-6);
}

}  // namespace
