// The module's lifetime process: what each system state releases, in order, and a whole boot
// and shutdown of game.so that leaves no process, cache item, memory lock or class behind.
#include "module/entry/game_dlguard_proc.h"

#include <new>

#include "module/entry/entity_registry.h"
#include "module/entry/game_module.h"
#include "testkit/testkit.h"
#include "world/entities/entities.h"
#include "world/world.h"
#include "tests/support/module_host.h"
#include "tolv/entity_reg.h"
#include "tolv/lcl.h"
#include "tolv/pml.h"

namespace {

struct state_row_t {
    const char* name;
    i32 state;                // sent to the process, in this order
    bool text_held;           // the localisation text's item is still referenced
    bool pml_running;
    i32 lcl_users;
    i32 mm_locks;
    bool classes_registered;
};

// What is still held after each state, the process having been given everything start gives it.
const state_row_t state_rows[] = {
    {"run_releases_nothing", process_state_run, true, true, 1, 1, true},
    {"shutdown_releases_localisation_and_its_text", process_state_shutdown, false, false, 0, 1, true},
    {"purge_keeps_the_memory_lock_and_the_classes", process_state_purge, false, false, 0, 1, true},
    {"final_drops_the_memory_lock_and_the_classes", process_state_final, false, false, 0, 0, false},
};

// The module's code linked into the test; the process is driven by hand, outside the host's list.
class game_dlguard_proc_t_states : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
    void TearDown() override
    {
        entity_registry_unregister();
        game_stage = {stage_none, 0};
        host_fixture_t::TearDown();
    }
};

TEST_F(game_dlguard_proc_t_states, each_state_releases_its_share_in_order)
{
    write_file("/scripts/local.def", "translate { g_ok = \"OK\" }\n");
    const i32 classes_before = entity_class_count();
    // What start and stage 1 leave for the lifetime process to release.
    ASSERT_EQ(entity_registry_register(), game_entity_class_count);
    tw_process_mm_lock();
    lcl_api_request();
    ASSERT_TRUE(pml_init());
    pml_localized(true);
    game_load_local_text();
    ASSERT_NE(local_text_item, nullptr);
    ASSERT_NE(local_text_pool, nullptr);

    void* memory = tw_mem_sys_alloc(sizeof(game_dlguard_proc));
    ASSERT_NE(memory, nullptr);
    auto* guard = new (memory) game_dlguard_proc();
    guard->lock();
    for (const state_row_t& row : state_rows) {
        SCOPED_TRACE(row.name);
        guard->system(row.state);
        EXPECT_EQ(guard->state, row.state);
        EXPECT_EQ(local_text_item != nullptr, row.text_held);
        EXPECT_EQ(pml_is_running(), row.pml_running);
        EXPECT_EQ(lcl_api_users(), row.lcl_users);
        EXPECT_EQ(host_process_mm_locks(), row.mm_locks);
        EXPECT_EQ(entity_class_count(), classes_before + (row.classes_registered ? world_class_count() + game_entity_class_count : 0));
    }
    guard->unlock();
    EXPECT_EQ(log_count_containing(msg_error, ""), 0);
}

// Through game.so, as the program loads, runs and unloads it.
class game_dlguard_proc_t_loaded : public module_fixture_t {};

TEST_F(game_dlguard_proc_t_loaded, a_full_run_ends_with_nothing_left_and_the_module_unloaded)
{
    const i32 classes_before = entity_class_count();
    const i32 lcl_users_before = lcl_api_users();
    boot();
    EXPECT_EQ(entity_class_count(), classes_before + world_class_count() + game_entity_class_count);
    EXPECT_EQ(lcl_api_users(), lcl_users_before + 1);
    EXPECT_TRUE(pml_is_localized());
    run_frames(3);
    bool unloaded = false;
    host_process_on_all_ended(
        [](void* flag) {
            // The registry must hold nothing of the module by the time the host unloads it.
            *static_cast<bool*>(flag) = entity_find_class("actors.hunter") == nullptr;
        },
        &unloaded);
    tw_process_terminate_all();
    host_process_on_all_ended(nullptr, nullptr);   // the flag ends with this test
    EXPECT_TRUE(unloaded);
    EXPECT_EQ(host_process_count(), 0);
    EXPECT_EQ(host_process_mm_locks(), 0);
    EXPECT_EQ(entity_class_count(), classes_before);
    EXPECT_EQ(lcl_api_users(), lcl_users_before);
    EXPECT_FALSE(pml_is_running());
    EXPECT_EQ(log_count_containing(msg_warning, "live objects"), 0);
    EXPECT_EQ(log_count_containing(msg_error, "[lcl]"), 0);
    shutdown();
    EXPECT_EQ(module.handle, nullptr);
}

}  // namespace
