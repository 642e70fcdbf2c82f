// The command an animal's brain runs: which command (the codes "move" 0 to "restart script"
// 18), how far it has got, the activity it serves and whom it is about. The brain keeps one;
// the animal's notify may put another over it for a while and give the first one back.
#pragma once

#include "tolv/types.h"

struct c_item_t;

// Command codes the animal's notify gives.
constexpr i32 ai_cmd_pursue_animal = 4;   // "pursue animal"
constexpr i32 ai_cmd_sex = 8;             // "sex"
// Phases of a command.
constexpr i32 ai_phase_start = 0;         // the command begins
constexpr i32 ai_phase_finish = 3;        // the command is asked to end
constexpr i32 ai_phase_ended = 4;         // the command has ended
// Activity of a command given by another animal or the script.
constexpr i32 ai_activity_told = 8;

struct ai_command_t {
    i32 code = 0;                // command code 0-18
    i32 phase = ai_phase_start;  // ai_phase_*
    i32 activity = 0;            // the activity the command serves
    c_item_t* target = nullptr;  // the animal or the hunter it is about; counted, null for none
    u32 argument = 0;            // a script point index, the appetite kind (0 food, 1 sexual) or a
                                 //   model behaviour index, by command
};
