// libFuzzer target of "/defs/player.def": the bytes take the place of the shipped player
// definitions, which the hunter reads as a hunt starts him (fuzz/fuzz_level.h; hunter_t's first
// initialisation: the footstep and touch sounds by matter, the wobble, the effects' sounds, the
// hunters' voices, body model and camouflages, the carcass) and keeps for his life, and which the
// menus read (fuzz/fuzz_screens.h): the hunter dialog counts the models and steps its preview
// through them (mnewhunterhdl_t, ui_hunter_t::set_hunter), the camouflage screen counts the hats
// of the hunter's model and steps through the patterns and hats (meq_camoshdl_t,
// ui_hunter_t::set_hat), and the hunter screen previews the hunter. The shipped file is the seed.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_level.h"
#include "fuzz/fuzz_screens.h"
#include "ui/menus/menus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)fuzz_level_input("/defs/player.def", data, size, {"avatar /scripts/profiles/player.esc cannot be spawned"});
    fuzz_screens_run({
        {"menu", "new_hunter", "/ui/mnewhunter.esc", {mnewhunter_next_view, mnewhunter_next_view, mnewhunter_previous_view}},
        {"menu", "eq_camos", "/ui/meq_camos.esc",
         {meq_camos_next_view, meq_camos_next_hat_view, meq_camos_next_hat_view, meq_camos_prev_view, meq_camos_prev_hat_view}},
        {"menu", "hunter", "/ui/mhunter.esc", {}},
    });
    fuzz_forget_messages();
    return 0;
}
