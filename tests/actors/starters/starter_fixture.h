// A front-end world for the camera starters: the game-support script gives it an AI environment
// only, the loading splash has its text line (view 100) and the screens the starters open are
// one-handler layouts. Input comes from a table the test fills in place of the host's impulse
// functions, the host's random numbers from a value the test sets.
#pragma once

#include <map>
#include <string>

#include "actors/actors.h"
#include "ai/ai.h"
#include "module/module.h"
#include "tests/module/entry/client_fixture.h"

namespace starter_input {

inline std::map<i32, f32> held;   // impulse -> value
inline f32 random_value = 0.0f;   // what sys_rand answers

inline f32 fake_value(i32 impulse)
{
    const auto it = held.find(impulse);
    return it == held.end() ? 0.0f : it->second;
}
inline float fake_rand()
{
    return random_value;
}

}  // namespace starter_input

// An animal standing where the test puts it, of the kind and key the test gives.
class listed_animal_t : public object_e, public ai_listed_animal_t {
public:
    i32 kind = 1;
    i32 key = 0;
    vec3 listed_position() const override { return position; }
    u32 listed_state() const override { return ai_state_listed; }
    i32 listed_kind() const override { return kind; }
    i32 listed_key() const override { return key; }
    f32 listed_grass_radius() const override { return 0.0f; }
    void notify(i32, const void*) override {}
};

class starter_fixture_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        starter_input::held.clear();
        starter_input::random_value = 0.0f;
        write_file("/scripts/helpers/game_support.esc", "entity \"ai.environment\" { name \"ai\" }\n");
        write_file("/ui/sload.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n"
                                    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"100\" \"area\" : \"0 600 100 0\" } }\n");
        write_file("/ui/gflash.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        for (const char* path : {"/ui/mmain.esc", "/ui/manimaldb.esc", "/ui/gdemohud.esc", "/ui/mtroom.esc"})
            write_file(path, "entity \"ui.handler.ingame.demo_hud\" { }\n");
        write_file("/ui/emain.esc", "entity \"ui.handler.edit.main\" { }\n");
        write_file("/ui/xfader.esc", "entity \"ui.window\" { }\n"
                                     "entity \"ui.comp.text\" { evalues { \"id\" : \"1\" \"area\" : \"0 1024 768 0\" } }\n");
        w = running();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->bridge, nullptr);
        table.inp_impulse_value = &starter_input::fake_value;
        table.sys_rand = &starter_input::fake_rand;
    }

    // Spawns a script whose first entity is of class T into the world and initialises it.
    template <class T> T* spawn(const std::string& path, const std::string& text)
    {
        write_file(path, text);
        c_item_t* item = spawn_initialised(path.c_str());
        return item ? dynamic_cast<T*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }

    ai_environment_t* environment() const { return ai_environment_of(w->bridge); }

    // An animal in the AI environment's list; the animal outlives the world (it is the test's).
    c_item_t* list_animal(listed_animal_t* animal)
    {
        c_item_t* item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(animal));
        ai_environment_t* ai = environment();
        if (!item || !ai || !ai->add_animal(item)) return nullptr;
        host->ci_dec_refs(item);   // the list's reference is the one that stays
        return item;
    }

    game_world_proc* w = nullptr;
};
