// The world of the animal figures' tests: the simple animal's world (the testdeer, an impact bits
// server, the level's projectile targets and a test deer) with antler bones on the buck, the
// testkit's measured antler parts and the level's antler server; a figure drawn from a camera
// in front of it, with what the draw queued; and the bagging of "Shoot, kill and bag" that hands
// over a stag's trophy record as the level controller would keep it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/ai.h"
#include "ai/body/antler_source.h"
#include "ai/simple/hunt_referee.h"
#include "module/module.h"
#include "module/render_queues.h"
#include "testkit/antler_parts.h"
#include "tests/ai/simple/simple_world.h"
#include "tolv/def_obj.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"

// Beams of the long kind, every optional tine grown.
constexpr const char* figure_antler_pair =
    "left_antler { seed = 7 main_beam_index = 0 typicality = 1 atypicality = 0.5 scale = (1, 1, 1) }"
    " right_antler { seed = 9 main_beam_index = 0 typicality = 1 atypicality = 0.5 scale = (1, 1, 1) }";

// A bullet of a given energy as the animal meets it (the buck's scale has the length sqrt(3),
// by which the animal divides).
class figure_bullet_t : public hit_projectile_t {
public:
    explicit figure_bullet_t(f32 energy) : energy_(energy) {}
    vec3 launch_point() const override { return vec3(0.0f, 0.0f, 0.0f); }
    u32 shot_pellets() const override { return 1; }
    i32 stuck_model() const override { return -1; }
    f32 energy_at(const vec3&) const override { return energy_ * std::sqrt(3.0f); }
    f32 absorption_factor() const override { return 1.0f; }
    f32 damage_factor() const override { return 1.0f; }

private:
    f32 energy_;
};

// The level controller as far as bagging goes: it takes every carcass.
class figure_referee_t : public object_e, public hunt_referee_t {
public:
    void eval_hit(f32, f32, i32, u32, bool, const f32 (&)[hunt_part_count]) override {}
    void animal_died(i32, bool) override {}
    bool animal_bagged(i32) override { return true; }
    f32 hunt_clock() const override { return 12.0f; }
};

class figure_world_t : public simple_world_t {
protected:
    void SetUp() override
    {
        simple_world_t::SetUp();
        for (const testkit_file_t& f : antler_part_files()) write_file(f.path, f.bytes);
        write_file("/scripts/antlers.esc", "entity \"scoring.antler_server\" { name \"antlers\" }\n");
        ASSERT_NE(spawn_initialised("/scripts/antlers.esc"), nullptr);
        source = antler_source_of(bridge());
        ASSERT_NE(source, nullptr);
        host_messages_reset();
    }
    void TearDown() override
    {
        deer.destroy(0);
        if (deer_item) host->ci_dec_refs(deer_item);
        if (referee_item) host->ci_dec_refs(referee_item);
        simple_world_t::TearDown();
    }
    std::string game_def() const override
    {
        std::string def = testdeer_game_def();
        const std::string buck = "            name = \"Test buck\"\n";
        def.replace(def.find(buck), buck.size(),
                    buck + "            la_bone = \"l_antler\"\n            ra_bone = \"r_antler\"\n" +
                        antler_parts_object(antler_measured_set()) + "\n");
        return def;
    }

    // A figure of the class, spawned and initialised in the world; null when it cannot be.
    template <class T> T* spawn_figure(const char* class_name)
    {
        const std::string path = std::string("/scripts/") + class_name + ".esc";
        write_file(path, std::string("entity \"") + class_name + "\" { }\n");
        c_item_t* item = spawn_initialised(path.c_str());
        return item ? dynamic_cast<T*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }
    // A definition object named "animal" of the keys, kept in the fixture's pool.
    def_obj_t* definition(const std::string& keys)
    {
        const std::string text = "animal { " + keys + " }\n";
        figures.clear();
        if (!figures.read_from(text.c_str(), static_cast<i32>(text.size()), "figure")) return nullptr;
        return figures.find("animal");
    }
    // The test deer as a stag with both antlers, struck first by a bullet too weak to kill at the
    // body's middle, then killed through the spine, its death animation ended and bagged by the
    // hunter: its trophy record copied into record, with the pose the trophy room stands it in.
    void bag_stag(def_obj_t* record, i32 pose)
    {
        referee_item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&referee));
        ASSERT_NE(referee_item, nullptr);
        ASSERT_TRUE(bridge()->register_slot(slot_level_ctrl, referee_item));
        deer_item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&deer));
        ASSERT_NE(deer_item, nullptr);
        deer.item = deer_item;
        ASSERT_TRUE(load(std::string("position = (100, 0, 200) score = 0 weight = 80 ") + figure_antler_pair));
        deer.draw_position = deer.position;
        deer.draw_orientation = quat_t{};
        deer.start();
        shoot(0.001f, 41.0f, 0.0f);
        shoot(1000.0f, 64.5f, 0.0f);
        deer.ai_simple_t::on_pba_event(ai_pba_ended, 0, ai_channel_death);
        activatable_t& usable = deer;
        usable.activated(0);
        ASSERT_EQ(deer.state & ai_simple_bagged, ai_simple_bagged);
        ASSERT_NE(deer.trophy, nullptr);
        ASSERT_TRUE(record->clone(deer.trophy));
        ASSERT_TRUE(record->set_int("pose", pose));
    }
    // A bullet along x through the deer at the model's height y and depth z.
    void shoot(f32 energy, f32 y, f32 z)
    {
        const vec3 from = deer.position + vec3(-60.0f, y, z), to = deer.position + vec3(60.0f, y, z);
        part_hit_t hit;
        vec3 point = from;
        (void)deer.ray_test(&from, &to, &hit, &point);
        const figure_bullet_t bullet(energy);
        deer.take_hit(&bullet, from, to, point);
    }

    // The description keys an antler writes, as "name=value " in order.
    std::string description(const antler_t* antler)
    {
        def_obj_t out("antler");
        EXPECT_TRUE(source->write_antler_description(antler, &out));
        std::string text;
        for (const def_key_t& k : out.keys) text += std::string(k.name.c_str()) + "=" + k.value.c_str() + " ";
        return text;
    }

    antler_source_t* source = nullptr;
    def_pool_t figures;
    figure_referee_t referee;
    c_item_t* referee_item = nullptr;
    c_item_t* deer_item = nullptr;
};
