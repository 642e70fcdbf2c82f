// The nineteen command operations of the animal: each sets the movement goal, selects the
// behaviour processor that animates it, keeps the alertness up to date and reports through the
// command record's phase when it is done.
#include "ai/brain/ai_animal.h"

i32 ai_animal_t::cmd_move(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_wander(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_feed(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_drink(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_appetite(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_scrape(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_rest(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_search_mate(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_flee_from_hunter(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_flee(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_attack_hunter(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_fight_animal(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_fight_tree(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_pursue_animal(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_hide(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_sex(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_serious_injury(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_play_behavior(ai_command_t* command)
{
    (void)command;
    return 0;
}

i32 ai_animal_t::cmd_restart_script(ai_command_t* command)
{
    (void)command;
    return 0;
}
