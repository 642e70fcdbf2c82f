// A deer; registered as "ai.deer". It walks, senses, bleeds and answers shots as the simple
// animal does; the brain's commands are not carried out by it.
#pragma once

#include "ai/simple/ai_simple.h"

// What a command operation answers when the animal does not carry it out.
constexpr i32 ai_command_refused = -1;

class ai_deer_t : public ai_simple_t {
public:
    ai_deer_t();

    const char* get_default_name() const override { return "ai_deer"; }
    i32 cmd_move(ai_command_t* c) override { return refuse(c); }
    i32 cmd_wander(ai_command_t* c) override { return refuse(c); }
    i32 cmd_feed(ai_command_t* c) override { return refuse(c); }
    i32 cmd_drink(ai_command_t* c) override { return refuse(c); }
    i32 cmd_appetite(ai_command_t* c) override { return refuse(c); }
    i32 cmd_scrape(ai_command_t* c) override { return refuse(c); }
    i32 cmd_rest(ai_command_t* c) override { return refuse(c); }
    i32 cmd_search_mate(ai_command_t* c) override { return refuse(c); }
    i32 cmd_flee_from_hunter(ai_command_t* c) override { return refuse(c); }
    i32 cmd_flee(ai_command_t* c) override { return refuse(c); }
    i32 cmd_attack_hunter(ai_command_t* c) override { return refuse(c); }
    i32 cmd_fight_animal(ai_command_t* c) override { return refuse(c); }
    i32 cmd_fight_tree(ai_command_t* c) override { return refuse(c); }
    i32 cmd_pursue_animal(ai_command_t* c) override { return refuse(c); }
    i32 cmd_hide(ai_command_t* c) override { return refuse(c); }
    i32 cmd_sex(ai_command_t* c) override { return refuse(c); }
    i32 cmd_serious_injury(ai_command_t* c) override { return refuse(c); }
    i32 cmd_play_behavior(ai_command_t* c) override { return refuse(c); }
    i32 cmd_restart_script(ai_command_t* c) override { return refuse(c); }

private:
    static i32 refuse(ai_command_t* c)
    {
        (void)c;
        return ai_command_refused;
    }
};
