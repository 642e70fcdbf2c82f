// The world of the mini-game targets' tests: the range world of the strip map with a range that
// keeps what the targets report (hits, misses, finished runs) in the bridge's range slot, the
// silent sounds and the particle definition the targets name, a shot handed over as a
// projectile's is, and a clock the test steps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/ballistics/shootables_manager.h"
#include "tests/rules/ranges/range_world.h"
#include "tools/ogg_writer.h"

// What one report of a target carried.
struct range_report_t {
    c_item_t* target;   // the reporting target's item
    f32 points;         // hits only
    f32 distance;       // hits only, world units
    vec3 position;      // hits only
};

// A range that records the targets' reports; it keeps no targets of its own.
class recording_range_t : public test_range_t {
public:
    std::vector<range_report_t> hits;
    std::vector<c_item_t*> misses;
    std::vector<c_item_t*> finished;
    c_item_t handle = {};

    recording_range_t()
    {
        handle.refs = 1;
        handle.flags = ci_resident | ci_held;   // held: never handed to the cache's list
        handle.data = static_cast<entity_base_t*>(this);
    }
    void on_minigame_hit(c_item_t* target, f32 points, f32 distance, const vec3* position) override
    {
        hits.push_back({target, points, distance, position ? *position : vec3()});
    }
    void on_target_missed(c_item_t* target) override { misses.push_back(target); }
    void on_target_finished(c_item_t* target) override { finished.push_back(target); }
    bool register_target(c_item_t*) override { return true; }
};

class mini_target_world_t : public range_world_t {
protected:
    void SetUp() override
    {
        range_world_t::SetUp();
        if (HasFatalFailure()) return;
        const std::string silence = ogg_of_silence(441);
        for (const char* name : {"pip", "final_pip", "boom", "drop", "hiss"})
            write_file(std::string("/sounds/targets/") + name + ".ogg", silence);
        write_file("/defs/particles/sparks.def", "particle { max_count = 8 live_time = 0.5 }\n");
        level()->game_type = game_type_minigame;
        recorder_box.emplace();
        saved_range = bridge()->slots[slot_test_range];
        bridge()->slots[slot_test_range] = &recorder_box->handle;
    }
    void TearDown() override
    {
        if (saved_range) bridge()->slots[slot_test_range] = saved_range;
        recorder_box.reset();   // while the host is still bound
        range_world_t::TearDown();
    }

    // Spawns the script text as "/scripts/mini_target.esc"; the entity of its first item, or null.
    template <typename T>
    T* spawn_target(const std::string& script)
    {
        write_file("/scripts/mini_target.esc", script);
        c_item_t* spawned = spawn_initialised("/scripts/mini_target.esc");
        target_item = spawned;
        return spawned ? dynamic_cast<T*>(static_cast<entity_base_t*>(spawned->data)) : nullptr;
    }

    // A shot from one point to another as the projectile makes it: the shootables manager finds
    // the nearest touch and hands it over. True when a target was touched.
    bool shoot(const vec3& from, const vec3& to)
    {
        auto* manager = dynamic_cast<shootables_manager_t*>(
            static_cast<entity_base_t*>(bridge()->get(slot_shootables_manager)->data));
        vec3 point;
        part_hit_t hit;
        const shootable_node_t* node = manager->trace(&from, &from, &to, &point, &hit);
        if (!node) return false;
        projectile_t shot;
        shot.pellet_count = 1;
        shot.origin = from;
        shootable_node_hit(node, &hit, &shot, &from, &to, &point);
        return true;
    }

    // Frames of the entity's own handler, each of the given game time.
    template <typename T>
    void frames(T* target, int n, f32 dt)
    {
        world()->world_timer()->delta = dt;
        for (int i = 0; i < n; ++i) target->handler();
    }

    // The range in the bridge's slot during the test.
    recording_range_t& recorder_of() { return *recorder_box; }
    std::optional<recording_range_t> recorder_box;
    c_item_t* saved_range = nullptr;
    c_item_t* target_item = nullptr;
};
