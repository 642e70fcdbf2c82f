// The range tests' world: the hunt on the strip map with its level controller and HUD, plus the
// level's shootables manager and a test range spawned from a script; and range targets that
// count what the range asks of them.
#pragma once

#include <vector>

#include "rules/level/level_ctrl.h"
#include "rules/ranges/test_range.h"
#include "rules/targets/target.h"
#include "tests/ai/simple/simple_world.h"
#include "tolv/c_item.h"
#include "ui/ingame/ingame.h"

// A target that keeps count of the range's calls, on a stack item of its own.
class counting_target_t : public target_t {
public:
    i32 cleared = 0;
    std::vector<u32> levels;
    c_item_t handle = {};

    counting_target_t()
    {
        handle.refs = 1;
        handle.flags = ci_resident | ci_held;   // held: never handed to the cache's list
        handle.data = static_cast<entity_base_t*>(this);
    }
    void clear_hits() override { ++cleared; }
    void set_level(u32 level) override { levels.push_back(level); }
};

class range_world_t : public simple_hunt_t {
protected:
    void SetUp() override
    {
        simple_hunt_t::SetUp();
        if (HasFatalFailure()) return;
        write_file("/scripts/range.esc", "entity \"helpers.shootables_manager\" { name \"shootables\" }\n"
                                         "entity \"test_ranges.test_range\" { name \"range\" }\n");
        ASSERT_NE(spawn_initialised("/scripts/range.esc"), nullptr);
        ASSERT_NE(range(), nullptr);
        ASSERT_NE(level(), nullptr);
        ASSERT_NE(hud(), nullptr);
        host_messages_reset();
    }

    test_range_t* range() const { return test_range_of(bridge()); }
    level_ctrl_t* level() const
    {
        c_item_t* item = bridge()->get(slot_level_ctrl);
        return item ? dynamic_cast<level_ctrl_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }
    ghudhdl_t* hud() const { return ghudhdl_of(bridge()); }
};
