#include "module/game_entity_proc.h"

namespace {

i32 processor_counter = 0;   // processors made; the next one's serial

}  // namespace

game_entity_proc::game_entity_proc(i32 priority) : entity_proc_t(priority), serial(processor_counter++)
{
    ids.set_fifo(false);
}
