// Test scaffolding of the bridge and the module data: a clean host bound to the module code, the
// script loader, a UI handler class for window layouts, and layouts for the windows the module
// opens. TearDown removes what a test left in the UI registry only after the host's own check
// that no cache item is left behind.
#pragma once

#include <gtest/gtest.h>

#include <new>

#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/entity.h"
#include "tolv/entity_item.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"
#include "tolv/ui_window.h"

// The handler of every test window.
class test_handler_t : public entity_t {
public:
    const char* get_default_name() const override { return "test_handler"; }
};

inline entity_base_t* test_handler_create(void* place)
{
    void* memory = place ? place : tw_mem_sys_alloc(sizeof(test_handler_t));
    return memory ? new (memory) test_handler_t() : nullptr;
}

inline void test_handler_destroy(entity_base_t* instance, i32 in_place)
{
    instance->~entity_base_t();
    if (!in_place) tw_mem_sys_free(instance);
}

inline const entity_reg_t test_handler_reg = {"ui.handler.test", 0, 0, nullptr, nullptr, sizeof(test_handler_t),
                                              &test_handler_create, &test_handler_destroy};

class bridge_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        esc_loader = esc_register_loader();
        ASSERT_NE(esc_loader, 0);
        ASSERT_TRUE(entity_register(&test_handler_reg));
        for (const char* path : {"/ui/msgbox.esc", "/ui/inpbox.esc", "/ui/ghud.esc", "/ui/gflash.esc",
                                 "/ui/sload.esc", "/ui/sstart.esc", "/ui/system/console.esc", "/ui/a.esc",
                                 "/ui/b.esc"})
            write_file(path, "entity \"ui.handler.test\" { }\n");
    }
    void TearDown() override
    {
        EXPECT_EQ(ui_window_count(), 0) << "windows left in the UI registry";
        ui_wremove_all();
        esc_unregister_loader(esc_loader);
        entity_unregister(&test_handler_reg);
        host_fixture_t::TearDown();
    }

    i32 esc_loader = 0;
};

// A fresh entity item holding one reference for the test.
inline c_item_t* test_entity()
{
    return entity_item_create_reg(&test_handler_reg);
}
