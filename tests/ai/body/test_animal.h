// The concrete animal of the body tests and the drawing benchmark: the base's body with every
// command idle, dust shown when the test says so and its drops counted. Registered as
// "test.animal" while a test or benchmark runs, so that a script places it in a world.
#pragma once

#include <new>

#include "ai/body/animal.h"
#include "module/base/host_table.h"
#include "render/render.h"
#include "tolv/c_item.h"
#include "tolv/entity_reg.h"

class test_animal_t : public animal_t {
public:
    i32 drops = 0;          // calls of drop
    bool dust = true;       // what show_dust answers

    bool drop() override
    {
        ++drops;
        return animal_t::drop();
    }
    void on_pba_event(u32, intptr_t, u32) override {}
    void activated(i32) override {}
    void move_step() override {}
    bool show_dust() override { return dust; }
    i32 cmd_move(ai_command_t*) override { return 0; }
    i32 cmd_wander(ai_command_t*) override { return 0; }
    i32 cmd_feed(ai_command_t*) override { return 0; }
    i32 cmd_drink(ai_command_t*) override { return 0; }
    i32 cmd_appetite(ai_command_t*) override { return 0; }
    i32 cmd_scrape(ai_command_t*) override { return 0; }
    i32 cmd_rest(ai_command_t*) override { return 0; }
    i32 cmd_search_mate(ai_command_t*) override { return 0; }
    i32 cmd_flee_from_hunter(ai_command_t*) override { return 0; }
    i32 cmd_flee(ai_command_t*) override { return 0; }
    i32 cmd_attack_hunter(ai_command_t*) override { return 0; }
    i32 cmd_fight_animal(ai_command_t*) override { return 0; }
    i32 cmd_fight_tree(ai_command_t*) override { return 0; }
    i32 cmd_pursue_animal(ai_command_t*) override { return 0; }
    i32 cmd_hide(ai_command_t*) override { return 0; }
    i32 cmd_sex(ai_command_t*) override { return 0; }
    i32 cmd_serious_injury(ai_command_t*) override { return 0; }
    i32 cmd_play_behavior(ai_command_t*) override { return 0; }
    i32 cmd_restart_script(ai_command_t*) override { return 0; }

    // Stands the animal at a point, drawn there and facing forward; its body the size of a deer
    // of box (40, 100, 80) as the model parts' load gives it.
    void stand_at(const vec3& at)
    {
        position = at;
        draw_position = at;
        drawn_position = at;
        box_size = vec3(40.0f, 100.0f, 80.0f);
        front_length = 0.36f * box_size.z;
        back_length = 0.4f * box_size.z;
        blend = 0.4736842f;
        lying_height = 0.566f * box_size.y;
    }
    // Gives the animal a behaviour instance of a model (.pba path); false when it cannot be made.
    bool take_model(const char* pba)
    {
        model = pba_inst_create(pba, 0, item, &animal_t::sink_of, 5);
        return model != nullptr;
    }
};

inline entity_base_t* test_animal_create(void* place)
{
    void* memory = place ? place : host->mem_sys_alloc(sizeof(test_animal_t));
    return memory ? new (memory) test_animal_t() : nullptr;
}

inline void test_animal_destroy(entity_base_t* instance, i32 in_place)
{
    instance->~entity_base_t();
    if (!in_place) host->mem_sys_free(instance);
}

inline const entity_reg_t test_animal_reg = {"test.animal", 0, 0, nullptr, nullptr, sizeof(test_animal_t),
                                             &test_animal_create, &test_animal_destroy};
