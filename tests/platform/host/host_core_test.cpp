// The host's name table, messages, memory and time as modules rely on them.
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "testkit/testkit.h"

namespace {

class host_core_t : public host_fixture_t {};

// Under AddressSanitizer the heap is the sanitizer's own, not the C library's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizer_heap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitizer_heap = true;
#else
constexpr bool sanitizer_heap = false;
#endif
#else
constexpr bool sanitizer_heap = false;
#endif

TEST_F(host_core_t, every_host_name_resolves_and_plugin_names_do_not)
{
    size_t count = 0;
    const host_api_name_t* names = host_api_names(&count);
    ASSERT_EQ(count, 506u);
    const dl_module_t* m = host_module();
    std::set<std::string> seen;
    int host_names = 0;
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(names[i].name);
        EXPECT_TRUE(seen.insert(names[i].name).second);
        if (names[i].family <= 13) {
            ++host_names;
            EXPECT_NE(m->find(m, names[i].name), nullptr);
        } else {
            EXPECT_EQ(m->find(m, names[i].name), nullptr);
        }
    }
    EXPECT_EQ(host_names, 413);
    EXPECT_NE(m->find(m, "_cmd_execute_block"), nullptr);
    EXPECT_EQ(m->find(m, "cmd_execute_block"), nullptr);
}

// Each name finds its own function: the host's "tw_" symbol of the same name, as the dynamic
// linker finds it.
TEST_F(host_core_t, every_host_name_finds_its_own_function)
{
    size_t count = 0;
    const host_api_name_t* names = host_api_names(&count);
    const dl_module_t* m = host_module();
    int compared = 0;
    for (size_t i = 0; i < count; ++i) {
        if (names[i].family > 13) continue;
        SCOPED_TRACE(names[i].name);
        void* own = dlsym(RTLD_DEFAULT, (std::string("tw_") + names[i].name).c_str());
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(m->find(m, names[i].name), own);
        ++compared;
    }
    EXPECT_EQ(compared, 413);
}

TEST_F(host_core_t, a_hidden_name_is_not_found_until_cleared)
{
    const dl_module_t* m = host_module();
    host_hide_name("hw_revive");
    EXPECT_EQ(m->find(m, "hw_revive"), nullptr);
    EXPECT_NE(m->find(m, "hw_suspend"), nullptr);
    host_hide_name(nullptr);
    EXPECT_NE(m->find(m, "hw_revive"), nullptr);
}

TEST_F(host_core_t, binding_fills_each_pointer_by_its_own_name)
{
    host_api_t table{};
    host_hide_name("warning");
    int missing = 0;
    const size_t bound = host_api_bind(&table, host_module(), 1, 13, [](const char*, void* n) { ++*static_cast<int*>(n); },
                                       &missing);
    EXPECT_EQ(bound, 412u);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(table.warning, nullptr);
    EXPECT_EQ(table.error, &tw_error);
    EXPECT_EQ(table._vfs_open, &tw__vfs_open);
    EXPECT_EQ(table.mem_sys_free, &tw_mem_sys_free);
    EXPECT_EQ(table.psm_free, nullptr);
}

TEST_F(host_core_t, an_unimplemented_call_is_reported_once)
{
    host_api_t table{};
    host_api_bind(&table, host_module(), 1, 13, nullptr, nullptr);
    EXPECT_EQ(table.net_sock_alloc(1, 2), 0);
    EXPECT_EQ(table.net_sock_alloc(3), 0);
    EXPECT_EQ(log_count(msg_error, "unimplemented host call net_sock_alloc"), 1);
    host_unimplemented_reset();   // a reset host reports it again, whatever ran before
    EXPECT_EQ(table.net_sock_alloc(), 0);
    EXPECT_EQ(log_count(msg_error, "unimplemented host call net_sock_alloc"), 2);
}

TEST_F(host_core_t, messages_keep_text_verbatim_with_their_level)
{
    tw_message("\\r%s %d", "red", 5);
    tw_warning("[vid] %s", "warned");
    tw_error_proc("proc", "failed %d", 3);
    tw_verbose("quiet");
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "\\rred 5");
    EXPECT_EQ(lines[0].level, msg_message);
    EXPECT_EQ(lines[1].level, msg_warning);
    EXPECT_EQ(lines[2].text, "proc: failed 3");
    EXPECT_EQ(lines[2].level, msg_error);
    EXPECT_EQ(lines[3].level, msg_verbose);
    EXPECT_EQ(tw_message_history(4, nullptr), nullptr);
    EXPECT_EQ(tw_message_history(-1, nullptr), nullptr);
}

TEST_F(host_core_t, the_history_is_bounded_and_drops_the_oldest)
{
    for (int i = 0; i < message_history_size + 10; ++i) tw_message("line %d", i);
    EXPECT_EQ(tw_message_history_count(), message_history_size);
    EXPECT_STREQ(tw_message_history(message_history_size - 1, nullptr), "line 10");   // the oldest kept
    EXPECT_STREQ(tw_message_history(0, nullptr), "line 4105");                        // the newest
}

TEST_F(host_core_t, the_nth_allocation_fails_once)
{
    host_memory_fail_nth(3);
    void* a = tw_mem_sys_alloc(8);
    void* b = tw_mem_sys_calloc(2, 8);
    void* c = tw_mem_sys_alloc(8);
    void* d = tw_mem_sys_realloc(nullptr, 8);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(d, nullptr);
    const i64 live = host_memory_live_blocks();
    for (void* p : {a, b, d}) tw_mem_sys_free(p);
    EXPECT_EQ(host_memory_live_blocks(), live - 3);
}

// A large block freed is handed out again for the next large request it fits (a tree built anew
// touches no fresh pages), counted live again; a request of less than half its size, or a small
// one, is not given it; a reset lets the kept blocks go.
TEST_F(host_core_t, a_large_block_freed_serves_the_next_large_request_it_fits)
{
    host_memory_keep_large(true);
    constexpr size_t large = size_t(4) << 20;
    const i64 live = host_memory_live_blocks();
    void* first = tw_mem_sys_alloc(large);
    ASSERT_NE(first, nullptr);
    tw_mem_sys_free(first);
    EXPECT_EQ(host_memory_live_blocks(), live);
    void* small = tw_mem_sys_alloc(64);
    void* half = tw_mem_sys_alloc(large / 2 - 4096);
    EXPECT_NE(small, first);
    EXPECT_NE(half, first);
    void* again = tw_mem_sys_alloc(large - 4096);
    EXPECT_EQ(again, first);
    EXPECT_EQ(host_memory_live_blocks(), live + 3);
    for (void* p : {small, half, again}) tw_mem_sys_free(p);
    EXPECT_EQ(host_memory_live_blocks(), live);
    host_memory_reset();   // the kept blocks go back to the C library
}

// The mapping of /proc/self/smaps that holds the address: its header line and its
// "THPeligible" value (-1 when the mapping or the field is not found).
int large_pages_eligible(const void* address, std::string* header)
{
    std::ifstream maps("/proc/self/smaps");
    const auto at = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        unsigned long from = 0, to = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) == 3) {   // a mapping's header
            inside = at >= from && at < to;
            if (inside) *header = line;
            continue;
        }
        if (inside && line.rfind("THPeligible:", 0) == 0) return std::atoi(line.c_str() + 12);
    }
    return -1;
}

// Blocks up to 32 MiB come from the C library's heap, whose stretches are marked for large pages
// as it grows, so that a level's first load does not fault in its memory 4 KiB at a time. (Under
// AddressSanitizer the heap is the sanitizer's own and is left as it is.)
TEST_F(host_core_t, large_blocks_come_from_the_heap_on_large_pages)
{
    if (sanitizer_heap) GTEST_SKIP() << "the sanitizer's allocator is not the C library's heap";
    std::string enabled;
    std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), enabled);
    if (enabled.find("[never]") != std::string::npos || enabled.empty()) GTEST_SKIP() << "no large pages here";
    host_memory_reset();
    constexpr size_t block = size_t(3) << 20;   // above the C library's own mapping threshold
    void* a = tw_mem_sys_alloc(block);
    void* b = tw_mem_sys_calloc(1, block);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (void* p : {a, b}) {
        // The block's end: its start may lie in the stretch the heap had before it grew for it.
        const u8* last = static_cast<const u8*>(p) + block - 1;
        std::string header;
        const int eligible = large_pages_eligible(last, &header);
        SCOPED_TRACE(header);
        EXPECT_LT(reinterpret_cast<uintptr_t>(last), reinterpret_cast<uintptr_t>(sbrk(0))) << "a mapping of its own";
        EXPECT_EQ(eligible, 1);
    }
    tw_mem_sys_free(a);
    tw_mem_sys_free(b);
    host_memory_reset();
}

// Behind the loading screen the host faults in the heap's free top ahead of play: the blocks a
// frame then carves (up to a large page of them) land on pages already mapped and fault none.
TEST_F(host_core_t, blocks_carved_after_touching_ahead_fault_no_page)
{
    if (sanitizer_heap) GTEST_SKIP() << "the sanitizer's allocator is not the C library's heap";
    host_memory_reset();
    // A large block first, so that the heap grows and its free top lies in a fresh stretch.
    void* grown = tw_mem_sys_alloc(size_t(24) << 20);
    ASSERT_NE(grown, nullptr);
    host_memory_touch_ahead();
    constexpr size_t block = size_t(64) << 10;
    constexpr int count = 31;   // just under a large page in all
    void* blocks[count] = {};
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    for (void*& b : blocks) {
        b = tw_mem_sys_alloc(block);
        ASSERT_NE(b, nullptr);
        std::memset(b, 1, block);
    }
    getrusage(RUSAGE_THREAD, &after);
    EXPECT_EQ(after.ru_minflt - before.ru_minflt, 0);
    for (void* b : blocks) tw_mem_sys_free(b);
    tw_mem_sys_free(grown);
    host_memory_reset();
}

TEST_F(host_core_t, fake_clocks_and_the_seeded_generator_repeat)
{
    host_time_use_fixed(0.25f);
    host_time_next_frame();
    host_time_next_frame();
    EXPECT_FLOAT_EQ(tw_sys_get_lastdelta(), 0.25f);
    EXPECT_DOUBLE_EQ(tw_sys_get_time(), 0.5);
    EXPECT_EQ(tw_tmr_get_cycles(), 500000u);
    EXPECT_DOUBLE_EQ(tw_tmr_cycles_to_usec(500000), 500000.0);
    float first[16];
    host_time_seed(42);
    for (float& f : first) f = tw_sys_rand();
    host_time_seed(42);
    for (float f : first) {
        const float g = tw_sys_rand();
        EXPECT_EQ(f, g);
        EXPECT_GE(g, 0.0f);
        EXPECT_LT(g, 1.0f);
    }
}

TEST_F(host_core_t, plugins_load_beside_the_program_and_refuse_other_paths)
{
    const i32 psm = tw_dll_register("lib/psm");
    ASSERT_GE(psm, 0);
    EXPECT_EQ(tw_dll_register("lib/psm"), psm);
    const dl_module_t* m = tw_dll_handle(psm);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->find(m, "psm_alloc_info"), nullptr);
    EXPECT_NE(m->find(m, "_psx_alloc"), nullptr);
    EXPECT_EQ(m->find(m, "game_get_dl_ops"), nullptr);
    EXPECT_LT(tw_dll_register("../lib/psm"), 0);
    EXPECT_LT(tw_dll_register("/usr/lib/x"), 0);
    EXPECT_LT(tw_dll_register("lib/none"), 0);
    EXPECT_EQ(tw_dll_handle(99), nullptr);
}

TEST_F(host_core_t, every_spelling_of_a_plugin_path_registers_it_once)
{
    const i32 psm = tw_dll_register("lib/psm");
    ASSERT_GE(psm, 0);
    for (const char* spelling : {"lib/./psm", "lib//psm", "./lib/psm", "lib\\psm", "lib/psm/."}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(tw_dll_register(spelling), psm);
    }
    EXPECT_EQ(tw_dll_handle(psm + 1), nullptr);   // no second registration of the same file
    EXPECT_LT(tw_dll_register("."), 0);
    EXPECT_LT(tw_dll_register("lib/../../psm"), 0);
}

TEST_F(host_core_t, registering_a_plugin_without_a_path_is_refused_with_a_message)
{
    for (const char* path : {"", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(path ? "empty path" : "null path");
        host_messages_reset();
        EXPECT_LT(tw_dll_register(path), 0);
        EXPECT_EQ(log_count(msg_error, "[dll] cannot register a library without a path"), 1);
    }
}

}  // namespace
